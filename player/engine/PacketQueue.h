#pragma once
// The packet queues between the demux thread and the decoders.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include <cstdint>

extern "C" {
#include <libavcodec/packet.h>
}

// Bytes accounted per queued packet on top of its payload (one list node).
constexpr int PACKET_NODE_SIZE = 72;

// mutex guards packets; the counters are atomic so the demux thread can poll them.
struct PacketQueue {
    std::deque<AVPacket*> packets; // nullptr stands for the flush packet
    std::atomic<int> nb_packets { 0 };
    std::atomic<int> size { 0 };
    std::atomic<int> abort_request { 0 };
    std::mutex mutex;
    std::condition_variable cond;
};

// The flush packet: a dequeued packet whose data is flush_packet_data tells the decoder to flush.
extern const uint8_t flush_packet_data[];
bool is_flush_packet(const AVPacket* packet);

// Empties the queue, clears the abort flag and puts the flush packet.
void pktq_init(PacketQueue* q);
// Queues `packet` (its references move into the queue); the flush packet when null.
// Returns false when it could not be queued.
bool pktq_put(PacketQueue* q, AVPacket* packet);
bool pktq_put_flush(PacketQueue* q);
// Blocks until a packet or the abort: 1 with the packet moved into `out`, -1 when aborted.
int pktq_get(PacketQueue* q, AVPacket* out);
void pktq_abort(PacketQueue* q);
void pktq_flush(PacketQueue* q);
