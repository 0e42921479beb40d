// Network inputs whose server accepts and never answers: a stop ends the playback at once, and an
// opening that waits too long ends it by itself with the reason in the log. Either way the
// playback ends with its Stopped.

#include "tests/player/engine/EngineTestSupport.h"

#include "player/engine/EngineGlobals.h"
#include "player/engine/PlayerCommands.h"
#include "tests/support/EngineClock.h"

using namespace enginetest;

namespace {

class StoppableInputs : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        savedLimit = engine_settings.network_open_limit_us;
        ASSERT_GT(server.port(), 0);
    }
    void TearDown() override
    {
        EngineTest::TearDown();
        engine_settings.network_open_limit_us = savedLimit;
    }
    std::vector<std::string> urls() const
    {
        std::string hostPort = "127.0.0.1:" + std::to_string(server.port());
        return { "http://" + hostPort + "/live.ts", "mms://" + hostPort + "/live" };
    }

    testsupport::SilentListener server;
    int64_t savedLimit = 0;
};

TEST_F(StoppableInputs, AStopWhileTheServerNeverAnswersEndsThePlayback)
{
    // Only the stop can end these playbacks within the test.
    engine_settings.network_open_limit_us = int64_t(3600) * 1000000;
    for (const std::string& url : urls()) {
        notifications.clear();
        failures.clear();
        int before = server.accepted();
        start(url);
        ASSERT_TRUE(waitFor([&] { return server.accepted() > before; })) << url;
        player_request_quit();
        ASSERT_TRUE(waitStopped(60)) << url << ": the stop did not end the opening";
        EXPECT_EQ(notifications, (std::vector<std::string> { ZvPlayOpenedNotification, ZvPlaylayStoppedNotification }))
            << url;
        EXPECT_EQ(failures, std::vector<PlaybackFailure> { PlaybackFailure::none }) << url << ": a stop is no failure";
        EXPECT_TRUE(waitFor([&] { return !controller->isPlaying(); })) << url;
    }
}

TEST_F(StoppableInputs, AnOpeningGivesUpAtItsTimeLimitWithTheReason)
{
    testsupport::EngineClock clock;
    for (const std::string& url : urls()) {
        notifications.clear();
        failures.clear();
        CapturedOutput output(*home / "output.log");
        int before = server.accepted();
        start(url);
        ASSERT_TRUE(waitFor([&] { return server.accepted() > before; })) << url;
        clock.advance(engine_settings.network_open_limit_us);
        ASSERT_TRUE(waitStopped(60)) << url;
        std::string log = output.text();
        EXPECT_EQ(notifications, (std::vector<std::string> { ZvPlayOpenedNotification, ZvPlaylayStoppedNotification }))
            << url;
        EXPECT_EQ(failures, std::vector<PlaybackFailure> { PlaybackFailure::noAnswer }) << url;
        EXPECT_NE(log.find("no answer from the server within 15 s"), std::string::npos) << url << ": " << log;
    }
}

} // namespace
