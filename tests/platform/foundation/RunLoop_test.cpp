#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using foundation::RunLoop;
using foundation::Timer;

TEST(RunLoop, PostsFromManyThreadsRunOnMainInOrderPerThread)
{
    auto& loop = RunLoop::main();
    constexpr int threads = 8, perThread = 200;
    std::vector<std::vector<int>> seen(threads);
    std::atomic<int> ran { 0 };
    std::atomic<bool> offMain { false };
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i)
                loop.post([&, t, i] {
                    if (!RunLoop::isMainThread())
                        offMain = true;
                    seen[t].push_back(i);
                    ++ran;
                });
        });
    EXPECT_TRUE(loop.runUntil([&] { return ran == threads * perThread; }, 10));
    for (auto& w : workers)
        w.join();
    EXPECT_FALSE(offMain);
    for (auto& list : seen) {
        ASSERT_EQ(list.size(), size_t(perThread));
        for (int i = 0; i < perThread; ++i)
            EXPECT_EQ(list[i], i);
    }
}

TEST(RunLoop, SyncPostFromWorkerWhileMainWaitsForThatWorker)
{
    auto& loop = RunLoop::main();
    std::atomic<bool> workerDone { false };
    int valueSeenByWorker = 0;
    int mainValue = 0;
    std::thread worker([&] {
        // Blocks until the main thread has run it; the main thread is itself waiting for us.
        loop.postSync([&] { mainValue = 42; });
        valueSeenByWorker = mainValue;
        workerDone = true;
    });
    EXPECT_TRUE(loop.runUntil([&] { return workerDone.load(); }, 5));
    worker.join();
    EXPECT_EQ(valueSeenByWorker, 42);
}

TEST(RunLoop, SyncPostOnMainRunsAtOnce)
{
    auto& loop = RunLoop::main();
    bool ran = false;
    loop.postSync([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(RunLoop, NestedWaitsServeTheQueue)
{
    auto& loop = RunLoop::main();
    bool inner = false, outer = false;
    loop.post([&] {
        loop.post([&] { inner = true; });
        EXPECT_TRUE(loop.runUntil([&] { return inner; }, 2));
        outer = true;
    });
    EXPECT_TRUE(loop.runUntil([&] { return outer; }, 2));
}

TEST(Timer, OneShotFiresOnceAndRepeatingUntilInvalidated)
{
    auto& loop = RunLoop::main();
    int once = 0, repeated = 0;
    auto oneShot = Timer::scheduledTimer(0.01, false, [&](Timer&) { ++once; });
    auto repeating = Timer::scheduledTimer(0.01, true, [&](Timer& t) {
        if (++repeated == 3)
            t.invalidate();
    });
    loop.runUntil([] { return false; }, 0.2);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(oneShot->isValid());
    EXPECT_EQ(repeated, 3);
    EXPECT_FALSE(repeating->isValid());
}

TEST(Timer, InvalidatedBeforeDueNeverFires)
{
    int fired = 0;
    auto timer = Timer::scheduledTimer(0.02, false, [&](Timer&) { ++fired; });
    timer->invalidate();
    RunLoop::main().runUntil([] { return false; }, 0.1);
    EXPECT_EQ(fired, 0);
}

TEST(Timer, DelayedPerformCanBeCancelledPerTargetAndKey)
{
    int a = 0, b = 0, c = 0;
    int targetA, targetB;
    foundation::performAfterDelay(&targetA, "hide", 0.02, [&] { ++a; });
    foundation::performAfterDelay(&targetA, "poll", 0.02, [&] { ++b; });
    foundation::performAfterDelay(&targetB, "hide", 0.02, [&] { ++c; });
    foundation::cancelPreviousPerformRequests(&targetA, "hide");
    RunLoop::main().runUntil([] { return false; }, 0.1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 1);

    foundation::performAfterDelay(&targetA, "hide", 0.02, [&] { ++a; });
    foundation::performAfterDelay(&targetA, "poll", 0.02, [&] { ++b; });
    foundation::cancelPreviousPerformRequests(&targetA);
    RunLoop::main().runUntil([] { return false; }, 0.1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
}

TEST(NotificationCenter, DeliversByNameAndObjectAndStopsAfterRemoval)
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    int sender1, sender2, observerA, observerB;
    std::vector<std::string> log;
    center.addObserver(&observerA, "Started", [&](const foundation::Notification& n) {
        log.push_back("A:" + n.name + ":"
            + (n.userInfo.count("audioOnly") && n.userInfo.at("audioOnly").boolValue() ? "audio" : ""));
    });
    center.addObserver(
        &observerB, "Started", [&](const foundation::Notification&) { log.push_back("B"); }, &sender1);

    center.postNotification("Started", &sender2, { { "audioOnly", foundation::Value(true) } });
    center.postNotification("Stopped", &sender1);
    center.postNotification("Started", &sender1);
    center.removeObserver(&observerA);
    center.postNotification("Started", &sender1);
    EXPECT_EQ(log, (std::vector<std::string> { "A:Started:audio", "A:Started:", "B", "B" }));
    center.removeObserver(&observerB);
}

TEST(NotificationCenter, ObserverRemovedDuringDeliveryIsNotCalled)
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    int first, second;
    int secondCalls = 0;
    center.addObserver(&first, "Gone", [&](const foundation::Notification&) { center.removeObserver(&second); });
    center.addObserver(&second, "Gone", [&](const foundation::Notification&) { ++secondCalls; });
    center.postNotification("Gone");
    EXPECT_EQ(secondCalls, 0);
    center.removeObserver(&first);
}
