/*
 * Checks the engine's packet queue: its accounting, its order, and how a blocked reader is woken.
 * A newly initialised queue already holds one flush packet, so the tests that need an empty queue
 * call pktq_flush first. The threaded tests pass their result back through an atomic and join the
 * reader before the final check.
 */
#include "player/engine/PacketQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The caller owns the packet and frees it, also after pktq_put. Size 0 gives a packet without any
// payload.
AVPacket* packetOfSize(int size)
{
    AVPacket* p = av_packet_alloc();
    if (size > 0) {
        EXPECT_EQ(av_new_packet(p, size), 0);
    }
    return p;
}

struct QueueCase {
    const char* name;
    // Elements left out of the initialiser become 0, which would count as an empty packet, so a
    // list shorter than three needs its -1.
    int payloads[3]; // -1 ends the list
    int expectPackets;
    int expectSize;
};

void PrintTo(const QueueCase& c, std::ostream* os)
{
    *os << c.name;
}

class PacketQueueAccounting : public ::testing::TestWithParam<QueueCase> { };

TEST_P(PacketQueueAccounting, CountsPacketsAndBytesWithNodeOverhead)
{
    const QueueCase& c = GetParam();
    PacketQueue q;
    pktq_init(&q);
    for (int payload : c.payloads) {
        if (payload < 0)
            break;
        AVPacket* p = packetOfSize(payload);
        ASSERT_TRUE(pktq_put(&q, p));
        av_packet_free(&p);
    }
    EXPECT_EQ(q.nb_packets, c.expectPackets);
    // Each packet adds 72 bytes to its payload, the initial flush packet included: payloads of 100
    // and 1000 give 72 + 172 + 1072 = 1316 bytes in three packets.
    EXPECT_EQ(q.size, c.expectSize);
    pktq_abort(&q);
    pktq_flush(&q);
}

INSTANTIATE_TEST_SUITE_P(Table, PacketQueueAccounting,
    ::testing::Values(QueueCase { "fresh", { -1 }, 1, 72 }, QueueCase { "empty_packet", { 0, -1 }, 2, 144 },
        QueueCase { "payloads", { 100, 1000, -1 }, 3, 72 + 172 + 1072 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PacketQueue, FirstPacketIsFlushThenPayloadsInOrder)
{
    PacketQueue q;
    pktq_init(&q);
    for (int size : { 10, 20 }) {
        AVPacket* p = packetOfSize(size);
        pktq_put(&q, p);
        av_packet_free(&p);
    }
    AVPacket* out = av_packet_alloc();
    ASSERT_EQ(pktq_get(&q, out), 1);
    EXPECT_TRUE(is_flush_packet(out));
    ASSERT_EQ(pktq_get(&q, out), 1);
    EXPECT_FALSE(is_flush_packet(out));
    EXPECT_EQ(out->size, 10);
    ASSERT_EQ(pktq_get(&q, out), 1);
    EXPECT_EQ(out->size, 20);
    EXPECT_EQ(q.size, 0);
    EXPECT_EQ(q.nb_packets, 0);
    av_packet_free(&out);
}

TEST(PacketQueue, AbortedQueueReturnsAtOnceEvenWithPackets)
{
    PacketQueue q;
    pktq_init(&q);
    pktq_abort(&q);
    AVPacket* out = av_packet_alloc();
    EXPECT_EQ(pktq_get(&q, out), -1);
    // The abort wins over the waiting flush packet, which stays queued until pktq_flush removes
    // it.
    EXPECT_EQ(q.nb_packets, 1);
    pktq_flush(&q);
    av_packet_free(&out);
}

TEST(PacketQueue, FlushEmptiesAndBlockedGetterWaitsUntilAbort)
{
    PacketQueue q;
    pktq_init(&q);
    // This removes the initial flush packet, which would otherwise satisfy the getter at once.
    pktq_flush(&q);
    EXPECT_EQ(q.size, 0);
    EXPECT_EQ(q.nb_packets, 0);
    // 0 stands for "still waiting", because pktq_get gives 1 for a packet and -1 after an abort.
    std::atomic<int> result { 0 };
    std::thread getter([&] {
        AVPacket* out = av_packet_alloc();
        result = pktq_get(&q, out);
        av_packet_free(&out);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(result, 0) << "a getter on an empty queue must block";
    pktq_abort(&q);
    getter.join();
    EXPECT_EQ(result, -1);
}

TEST(PacketQueue, PutWakesBlockedGetter)
{
    PacketQueue q;
    pktq_init(&q);
    pktq_flush(&q);
    std::atomic<int> size { -1 };
    std::thread getter([&] {
        AVPacket* out = av_packet_alloc();
        if (pktq_get(&q, out) == 1)
            size = out->size;
        av_packet_free(&out);
    });
    // The put may come before or after the getter starts to wait; the getter must receive the 33
    // bytes either way.
    AVPacket* p = packetOfSize(33);
    pktq_put(&q, p);
    av_packet_free(&p);
    getter.join();
    EXPECT_EQ(size, 33);
}

} // namespace
