// Real FTP clients against the server on loopback: lftp, curl and Python's ftplib.

#include "FtpTestServer.h"
#include "tests/network/LargeFolder.h"

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace ftptest;
using testsupport::readFile;
using testsupport::writeFile;

constexpr const char* kClientPassword = "client-secret";

class FtpClientsTest : public ServerFixture {
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        // Clients take the password from a URL or a command line: no blanks.
        ASSERT_TRUE(FtpLoginSettings::setLogin(kUser, kClientPassword));
        payload.reserve(3 << 20);
        for (unsigned i = 0; i < (3u << 20); ++i)
            payload += static_cast<char>((i * 2654435761u) >> 24);
        writeFile(work / "up.bin", payload);
    }
    std::string url(const std::string& path = "/") const
    {
        return "ftp://" + std::string(kUser) + ":" + kClientPassword
            + "@127.0.0.1:" + std::to_string(server->portNumber()) + path;
    }
    // Runs a command in the work folder; its output (both streams) in `output`.
    int shell(const std::string& command, std::string* output = nullptr)
    {
        std::string all;
        int status = testsupport::run("cd '" + work.path() + "' && " + command + " 2>&1", &all);
        if (output)
            *output = all;
        return status;
    }

    testsupport::TempDir work;
    std::string payload;
};

TEST_F(FtpClientsTest, LftpWorksInEveryDataMode)
{
    if (!testsupport::haveTool("lftp"))
        GTEST_SKIP() << "lftp is not installed";
    const struct {
        const char* name;
        const char* settings;
    } modes[] = {
        { "PASV", "set ftp:passive-mode on; set ftp:prefer-epsv no" },
        { "EPSV", "set ftp:passive-mode on; set ftp:prefer-epsv yes" },
        { "PORT", "set ftp:passive-mode off; set ftp:port-ipv4 127.0.0.1" },
    };
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.name);
        fs::remove(work / "got.bin");
        std::string output;
        int status = shell(std::string("timeout 60 lftp -c \"set cmd:fail-exit yes; set net:timeout 10; "
                                       "set net:max-retries 1; set ftp:ssl-allow no; ")
                + mode.settings + "; open -u " + kUser + "," + kClientPassword
                + " ftp://127.0.0.1:" + std::to_string(server->portNumber())
                + "; mkdir d; put up.bin -o d/up.bin; get d/up.bin -o got.bin; mv d/up.bin d/moved.bin; "
                  "cls -1 d; ls d\"",
            &output);
        EXPECT_EQ(status, 0) << output;
        EXPECT_TRUE(readFile(work / "got.bin") == payload) << "download differs";
        EXPECT_TRUE(readFile(media("d/moved.bin")) == payload) << "upload differs";
        EXPECT_NE(output.find("d/moved.bin"), std::string::npos) << output;
        EXPECT_NE(output.find(std::to_string(payload.size()) + " "), std::string::npos) << output;

        status = shell(std::string("timeout 60 lftp -c \"set cmd:fail-exit yes; set net:timeout 10; "
                                   "set net:max-retries 1; set ftp:ssl-allow no; ")
                + mode.settings + "; open -u " + kUser + "," + kClientPassword
                + " ftp://127.0.0.1:" + std::to_string(server->portNumber()) + "; rm d/moved.bin; rm d\"",
            &output);
        EXPECT_EQ(status, 0) << output;
        EXPECT_FALSE(fs::exists(media("d")));
    }
}

TEST_F(FtpClientsTest, LftpIsRefusedWithAWrongPassword)
{
    if (!testsupport::haveTool("lftp"))
        GTEST_SKIP() << "lftp is not installed";
    std::string output;
    int status = shell("timeout 60 lftp -c \"set cmd:fail-exit yes; set net:timeout 5; set net:max-retries 1; "
                       "set ftp:ssl-allow no; open -u test,wrong ftp://127.0.0.1:"
            + std::to_string(server->portNumber()) + "; ls\"",
        &output);
    EXPECT_NE(status, 0) << output;
    EXPECT_NE(output.find("530"), std::string::npos) << output;
}

TEST_F(FtpClientsTest, CurlWorksInEveryDataMode)
{
    if (!testsupport::haveTool("curl"))
        GTEST_SKIP() << "curl is not installed";
    const struct {
        const char* name;
        const char* options;
    } modes[] = {
        { "EPSV", "" },
        { "PASV", "--disable-epsv" },
        { "EPRT", "--ftp-port 127.0.0.1" },
        { "PORT", "--ftp-port 127.0.0.1 --disable-eprt" },
    };
    const std::string curl = "curl -sS --connect-timeout 5 --max-time 30 ";
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.name);
        const std::string c = curl + mode.options + " ";
        fs::remove(work / "got.bin");
        std::string output;
        EXPECT_EQ(shell(c + "--ftp-create-dirs -T up.bin '" + url("/c/up%20load.bin") + "'", &output), 0) << output;
        EXPECT_TRUE(readFile(media("c/up load.bin")) == payload) << "upload differs";
        EXPECT_EQ(shell(c + "-o got.bin '" + url("/c/up%20load.bin") + "'", &output), 0) << output;
        EXPECT_TRUE(readFile(work / "got.bin") == payload) << "download differs";

        EXPECT_EQ(shell(c + "'" + url("/c/") + "'", &output), 0) << output;
        EXPECT_EQ(output.rfind("total 1", 0), 0u) << output;
        EXPECT_NE(output.find("\n-rw-r--r-- "), std::string::npos) << output;
        EXPECT_NE(output.find(" " + std::to_string(payload.size()) + " "), std::string::npos) << output;

        EXPECT_EQ(shell(c + "-o /dev/null -Q 'RNFR c/up load.bin' -Q 'RNTO c/moved.bin' '" + url() + "'", &output), 0)
            << output;
        EXPECT_TRUE(fs::exists(media("c/moved.bin")));
        EXPECT_EQ(shell(c + "-o /dev/null -Q 'DELE c/moved.bin' -Q 'DELE c' '" + url() + "'", &output), 0) << output;
        EXPECT_FALSE(fs::exists(media("c")));
    }
}

TEST_F(FtpClientsTest, CurlReportsRefusals)
{
    if (!testsupport::haveTool("curl"))
        GTEST_SKIP() << "curl is not installed";
    writeFile(environment.home() + "/Documents/secret.txt", "beside the media folder");
    std::string output;
    const std::string port = std::to_string(server->portNumber());
    const struct {
        std::string arguments;
        int status;
    } cases[] = {
        { "'ftp://test:wrong@127.0.0.1:" + port + "/'", 67 }, // login denied
        { "-o got.bin '" + url("/missing.bin") + "'", 78 }, // no such file
        { "--path-as-is -o got.bin '" + url("/../secret.txt") + "'", 9 }, // CWD .. refused
        { "-o /dev/null -Q 'DELE /' '" + url() + "'", 21 }, // quote command failed
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell("curl -sS --connect-timeout 5 --max-time 15 " + c.arguments, &output), c.status)
            << c.arguments << "\n"
            << output;
    EXPECT_TRUE(fs::is_directory(media()));
    EXPECT_FALSE(fs::exists(work / "got.bin") && fs::file_size(work / "got.bin") > 0);
}

TEST_F(FtpClientsTest, FtplibStoresAndFetchesAHundredMebibytesByteExact)
{
    if (!testsupport::haveTool("python3"))
        GTEST_SKIP() << "python3 is not installed";
    const char* modes[] = { "pasv", "port", "eprt" };
    for (const char* mode : modes) {
        SCOPED_TRACE(mode);
        // The large transfer once; the other modes run the same session with a smaller file.
        std::string size = std::string(mode) == "pasv" ? "100" : "4";
        std::string output;
        int status = shell("timeout 120 python3 '" + Environment::testsDir() + "/ftplib_session.py' "
                + std::to_string(server->portNumber()) + " " + kUser + " " + kClientPassword + " '" + work.path() + "' "
                + mode + " " + size,
            &output);
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output.find("FAIL"), std::string::npos) << output;
        EXPECT_NE(output.find("ok   retr byte-exact"), std::string::npos) << output;
        EXPECT_FALSE(fs::exists(media("Movies/renamed.mkv")));
        fs::remove_all(media("Movies"));
    }
}

TEST_F(FtpClientsTest, AListingOfTwentyThousandEntriesReachesClientsWhole)
{
    if (!testsupport::haveTool("curl") || !testsupport::haveTool("python3"))
        GTEST_SKIP() << "curl or python3 is not installed";
    fs::create_directories(media("big"));
    ASSERT_TRUE(testsupport::fillLargeFolder(media("big")));
    const std::string expected = FtpServer::createList(media("big"));
    ASSERT_EQ(expected.rfind("total " + std::to_string(testsupport::kLargeFolderEntries) + "\r\n", 0), 0u);

    // curl reads listings as text and turns the first line's CR LF into LF.
    std::string withLineFeeds = expected;
    withLineFeeds.erase(withLineFeeds.find('\r'), 1);

    const std::string port = std::to_string(server->portNumber());
    const struct {
        const char* name;
        std::string command;
        const std::string& expected;
    } clients[] = {
        { "curl LIST", "curl -sS --max-time 60 -o got.txt '" + url("/big/") + "'", withLineFeeds },
        { "curl NLST", "curl -sS --max-time 60 --list-only -o got.txt '" + url("/big/") + "'", withLineFeeds },
        { "ftplib LIST",
            "python3 -c 'import ftplib, sys; f = ftplib.FTP(); f.connect(\"127.0.0.1\", " + port
                + ", timeout=60); f.login(sys.argv[1], sys.argv[2]); out = open(\"got.txt\", \"wb\"); "
                  "f.retrbinary(\"LIST big\", out.write); out.close(); f.quit()' "
                + kUser + " " + kClientPassword,
            expected },
    };
    for (const auto& client : clients) {
        SCOPED_TRACE(client.name);
        fs::remove(work / "got.txt");
        std::string output;
        ASSERT_EQ(shell(client.command, &output), 0) << output;
        const std::string got = readFile(work / "got.txt");
        EXPECT_EQ(got.size(), client.expected.size());
        EXPECT_TRUE(got == client.expected) << "the listing differs";
    }
}

} // namespace
