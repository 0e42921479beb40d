#include "platform/foundation/SystemLog.h"

#include <gtest/gtest.h>

#include <unistd.h>

using foundation::NSLog;
using foundation::setSystemLogSink;

namespace {

TEST(SystemLog, SinkReceivesFormattedLinesWithoutPrefixOrNewline)
{
    std::vector<std::string> lines;
    setSystemLogSink([&](const std::string& line) { lines.push_back(line); });
    NSLog("Error: Description:%s Reason:%s Suggestion:%s", "d", "r", "s");
    NSLog("%d%% done\n", 50);
    const std::string longText(3000, 'z');
    NSLog("long %s end", longText.c_str());
    NSLog("%s", "");
    setSystemLogSink({});

    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Error: Description:d Reason:r Suggestion:s");
    EXPECT_EQ(lines[1], "50% done");
    EXPECT_EQ(lines[2], "long " + longText + " end");
    EXPECT_EQ(lines[3], "");
}

TEST(SystemLog, WithoutSinkWritesToStandardErrorWithNameAndPid)
{
    ::testing::internal::CaptureStderr();
    NSLog("hello %s", "log");
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "zvplayer[" + std::to_string(getpid()) + "]: hello log\n");
}

TEST(SystemLog, ASinkMayLogInTurn)
{
    std::vector<std::string> lines;
    setSystemLogSink([&](const std::string& line) {
        lines.push_back(line);
        if (line == "outer") {
            // Replacing the sink from inside one must not deadlock either.
            setSystemLogSink([&](const std::string& inner) { lines.push_back("new:" + inner); });
            NSLog("inner");
        }
    });
    NSLog("outer");
    setSystemLogSink({});
    EXPECT_EQ(lines, (std::vector<std::string> { "outer", "new:inner" }));
}

} // namespace
