#pragma once
// The packet queues between the demux thread and the decoders.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include <cstdint>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
}

// NOPTS as a double: the library's "no timestamp".
constexpr double NOPTS_DOUBLE = static_cast<double>(AV_NOPTS_VALUE);

// What a flush packet tells its decoder: the seek it comes from (0: the start), and for a seek to
// an exact time that time, before which the decoder shows nothing.
struct SeekMark {
    int serial = 0;
    double target = NOPTS_DOUBLE;
};

// Bytes accounted per queued packet on top of its payload (one list node).
constexpr int PACKET_NODE_SIZE = 72;

// mutex guards packets and marks; the counters are atomic so the demux thread can poll them.
struct PacketQueue {
    std::deque<AVPacket*> packets; // nullptr stands for the flush packet
    std::deque<SeekMark> marks; // one per flush packet queued, in order
    std::atomic<int> nb_packets { 0 };
    std::atomic<int> size { 0 };
    // The packets' durations summed, in their stream's time base (0 when they tell none).
    std::atomic<int64_t> duration { 0 };
    std::atomic<int> abort_request { 0 };
    std::mutex mutex;
    std::condition_variable cond;
};

// The flush packet: a dequeued packet whose data is flush_packet_data tells the decoder to flush.
extern const uint8_t flush_packet_data[];
bool is_flush_packet(const AVPacket* packet);

// Empties the queue, clears the abort flag and puts the flush packet.
void pktq_init(PacketQueue* q, const SeekMark& mark = {});
// Queues `packet` (its references move into the queue); the flush packet when null.
// Returns false when it could not be queued.
bool pktq_put(PacketQueue* q, AVPacket* packet);
bool pktq_put_flush(PacketQueue* q, const SeekMark& mark = {});
// Blocks until a packet or the abort: 1 with the packet moved into `out` (and for the flush
// packet its mark into `mark`, when given), -1 when aborted.
int pktq_get(PacketQueue* q, AVPacket* out, SeekMark* mark = nullptr);
void pktq_abort(PacketQueue* q);
void pktq_flush(PacketQueue* q);
