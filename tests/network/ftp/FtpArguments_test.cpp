#include "network/UI/FtpArguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The data port each active-mode argument asks for, and the malformed ones that ask for none.
TEST(FtpDataPortArgument, ReadsWellFormedArgumentsOnly)
{
    using PortOf = std::optional<uint16_t> (*)(const std::vector<std::string>&);
    const struct {
        PortOf portOf;
        std::string argument;
        std::optional<uint16_t> port;
    } cases[] = {
        { ftp::portOfPortArgument, "127,0,0,1,7,208", 2000 },
        { ftp::portOfPortArgument, "127,0,0,1,255,255", 65535 },
        { ftp::portOfPortArgument, "127,0,0,1,0,0", std::nullopt },
        { ftp::portOfPortArgument, "127,0,0,1,256,1", std::nullopt },
        { ftp::portOfPortArgument, "127,0,0,1,7", std::nullopt },
        { ftp::portOfPortArgument, "127,0,0,1,7,208,1", std::nullopt },
        { ftp::portOfPortArgument, "127,0,0,1,7,+8", std::nullopt },
        { ftp::portOfPortArgument, "127,0,,1,7,208", std::nullopt },
        { ftp::portOfEprtArgument, "|1|127.0.0.1|2001|", 2001 },
        { ftp::portOfEprtArgument, "|2|::1|65535|", 65535 },
        { ftp::portOfEprtArgument, "|2|::1|65536|", std::nullopt },
        { ftp::portOfEprtArgument, "|3|::1|2001|", std::nullopt },
        { ftp::portOfEprtArgument, "|1||2001|", std::nullopt },
        { ftp::portOfEprtArgument, "|1|127.0.0.1|0|", std::nullopt },
        { ftp::portOfEprtArgument, "|1|127.0.0.1|2001", std::nullopt },
        { ftp::portOfLprtArgument, "4,4,127,0,0,1,2,7,208", 2000 },
        { ftp::portOfLprtArgument, "6,16,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,2,0,21", 21 },
        { ftp::portOfLprtArgument, "4,16,127,0,0,1,2,7,208", std::nullopt },
        { ftp::portOfLprtArgument, "4,4,127,0,0,1,3,7,208,1", std::nullopt },
        { ftp::portOfLprtArgument, "4,4,127,0,0,1,2,0,0", std::nullopt },
        { ftp::portOfLprtArgument, "4,4", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.portOf({ "CMD", c.argument }), c.port) << c.argument;
    EXPECT_EQ(ftp::portOfPortArgument({ "PORT" }), std::nullopt);
    EXPECT_EQ(ftp::portOfEprtArgument({ "EPRT" }), std::nullopt);
    EXPECT_EQ(ftp::portOfLprtArgument({ "LPRT" }), std::nullopt);
}

TEST(FtpCommandWords, SplitsOnSingleBlanksAndRefusesWhatIsNotUtf8)
{
    const struct {
        std::string line;
        std::optional<std::vector<std::string>> words;
    } cases[] = {
        { "STOR my  file.txt", std::vector<std::string> { "STOR", "my", "", "file.txt" } },
        { "\r\nNOOP\n", std::vector<std::string> { "NOOP" } },
        { "", std::vector<std::string> { "" } },
        { "RETR caf\xC3\xA9", std::vector<std::string> { "RETR", "caf\xC3\xA9" } },
        { "RETR caf\xE9", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ftp::commandWords(c.line), c.words) << c.line;
}

} // namespace
