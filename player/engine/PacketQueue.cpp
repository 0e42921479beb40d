/*
 * Passes packets between threads through a deque under a mutex, with counters updated alongside
 * it. A null entry stands for a flush, and its SeekMark is queued under the same lock, so the
 * front mark belongs to the first flush still waiting. After pktq_abort() readers get -1 even if
 * packets remain, until pktq_init() clears the flag.
 */
#include "player/engine/PacketQueue.h"

// The address is the signal, not the text: a payload with the same bytes is not taken for a flush.
const uint8_t flush_packet_data[] = "FLUSH";

bool is_flush_packet(const AVPacket* packet)
{
    return packet && packet->data == flush_packet_data;
}

static void unlocked_flush(PacketQueue* q)
{
    // av_packet_free() accepts the null flush entries. It clears only the loop's copy, so the
    // deque must be emptied straight after.
    for (AVPacket* p : q->packets)
        av_packet_free(&p);
    q->packets.clear();
    q->marks.clear();
    q->nb_packets = 0;
    q->size = 0;
    q->duration = 0;
}

void pktq_init(PacketQueue* q, const SeekMark& mark)
{
    {
        std::lock_guard lock(q->mutex);
        unlocked_flush(q);
        q->abort_request = 0;
    }
    // Called with the lock released, because append() takes the same non-recursive mutex.
    pktq_put_flush(q, mark);
}

static bool append(PacketQueue* q, AVPacket* owned, int payload, const SeekMark* mark = nullptr)
{
    std::lock_guard lock(q->mutex);
    if (mark)
        q->marks.push_back(*mark);
    q->packets.push_back(owned);
    q->nb_packets += 1;
    // A 1000-byte packet counts 1072 and a flush 72. pktq_get() must subtract the same amounts or
    // the total drifts.
    q->size += payload + PACKET_NODE_SIZE;
    q->duration += owned ? owned->duration : 0;
    q->cond.notify_one();
    return true;
}

bool pktq_put(PacketQueue* q, AVPacket* packet)
{
    if (!packet)
        return pktq_put_flush(q);
    AVPacket* owned = av_packet_alloc();
    if (!owned)
        return false;
    // The queue holds its own reference to the payload.
    if (packet->data && !packet->buf) {
        // Data without a buf is not reference-counted, so av_packet_ref() copies it. On failure
        // the caller's packet is left as it was.
        if (av_packet_ref(owned, packet) < 0) {
            av_packet_free(&owned);
            return false;
        }
        av_packet_unref(packet);
    } else {
        av_packet_move_ref(owned, packet);
    }
    return append(q, owned, owned->size);
}

bool pktq_put_flush(PacketQueue* q, const SeekMark& mark)
{
    return append(q, nullptr, 0, &mark);
}

int pktq_get(PacketQueue* q, AVPacket* out, SeekMark* mark)
{
    std::unique_lock lock(q->mutex);
    for (;;) {
        if (q->abort_request)
            return -1;
        if (!q->packets.empty()) {
            AVPacket* p = q->packets.front();
            q->packets.pop_front();
            q->nb_packets -= 1;
            q->size -= (p ? p->size : 0) + PACKET_NODE_SIZE;
            q->duration -= p ? p->duration : 0;
            av_packet_unref(out);
            if (p) {
                av_packet_move_ref(out, p);
                av_packet_free(&p);
            } else {
                // No buf is set, so a later unref of this packet does not try to free the static
                // array.
                out->data = const_cast<uint8_t*>(flush_packet_data);
                out->size = 0;
                if (!q->marks.empty()) {
                    if (mark)
                        *mark = q->marks.front();
                    q->marks.pop_front();
                }
            }
            return 1;
        }
        // The loop tests everything again after waking, as a wait can end without a reason.
        q->cond.wait(lock);
    }
}

void pktq_abort(PacketQueue* q)
{
    std::lock_guard lock(q->mutex);
    q->abort_request = 1;
    q->cond.notify_all();
}

// Leaves the abort flag alone and queues no flush packet, unlike pktq_init().
void pktq_flush(PacketQueue* q)
{
    std::lock_guard lock(q->mutex);
    unlocked_flush(q);
}
