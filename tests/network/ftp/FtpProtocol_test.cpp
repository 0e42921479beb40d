// The control protocol over raw sockets: greeting, dispatch, login, replies, confinement,
// passive and active data connections, transfers and their failures.

#include "FtpTestServer.h"

#include "network/UI/FtpConnection.h"
#include "platform/foundation/PropertyList.h"

#include <filesystem>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace ftptest;
using testsupport::readFile;
using testsupport::writeFile;

// Binds the shared fixture to this suite's name. GoogleTest builds a new fixture for each test, so
// files, login and server state do not carry over from one test to the next.
class FtpProtocolTest : public ServerFixture { };

// Waits up to two seconds for `condition`.
template <typename Condition> bool eventually(Condition condition)
{
    // 200 rounds with a pause of 10 ms make up the two seconds; a condition that already holds
    // returns without sleeping.
    for (int i = 0; i < 200; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look, so that a change during the final pause still counts.
    return condition();
}

TEST_F(FtpProtocolTest, GreetsAndDispatchesCommandWordsWhateverTheirCase)
{
    Client client(server->portNumber());
    ASSERT_TRUE(client.connected());
    // The greeting has to be taken off the connection first. Otherwise the first command() would
    // return the 220, and each later reply would be compared with the wrong line.
    EXPECT_EQ(client.readReply(), "220 Tarnwell server ready.");

    // The rows run in order on one connection. Known words answer 530 before the login and unknown
    // ones 500, so the word is looked up before the login is checked. The word ends at the first
    // space, which makes it empty for " NOOP". Invalid UTF-8 is refused earlier still: RETR with a
    // cut-off sequence gets 501, not 530. "PASS wrong" relies on the "user test" row just above
    // it.
    const struct {
        const char* line;
        const char* reply;
    } cases[] = {
        { "XYZ", "500 'XYZ': command not understood." },
        { "xyz arg", "500 'xyz': command not understood." },
        { "SITE CHMOD 777 a", "500 'SITE': command not understood." },
        { "", "500 '': command not understood." },
        { "   ", "500 '': command not understood." },
        { " NOOP", "500 '': command not understood." },
        { "list", "530 Please login with USER and PASS." },
        { "LIST", "530 Please login with USER and PASS." },
        { "LiSt -la", "530 Please login with USER and PASS." },
        { "bad\xff\xfe bytes", "501 Command line is not valid UTF-8." },
        { "RETR a\xc3", "501 Command line is not valid UTF-8." },
        { "USER", "501 Syntax error in parameters or arguments." },
        { "user test", "331 Password required for test" },
        { "PASS wrong", "530 Login incorrect." },
        { "noop", "530 Please login with USER and PASS." },
    };
    for (const auto& c : cases)
        EXPECT_EQ(client.command(c.line), c.reply) << "line '" << c.line << "'";

    // The explicit length keeps the embedded NUL: 6 bytes for "RETR a", 1 for the NUL and 11 for
    // "/etc/passwd" make 18. Built from the literal alone, the string would end after "RETR a".
    EXPECT_EQ(client.command(std::string("RETR a\0/etc/passwd", 18)), "501 Command line is not valid UTF-8.");

    // A line far over the limit is answered once, and the connection goes on serving.
    client.send(std::string(3 * FtpConnection::kMaxLineLength, 'A'));
    EXPECT_EQ(client.readReply(), "500 Command line too long.");
    // Also shows that the long line got just one answer: a second 500 would be read as the reply
    // to USER, and the login would then look at the 331 instead of the 230.
    EXPECT_TRUE(client.login());
    EXPECT_EQ(client.command("NOOP"), "200 NOOP command successful.");
}

TEST_F(FtpProtocolTest, LogsInOnlyWithTheConfiguredUserAndPassword)
{
    // A row differs from the valid login in one respect: the password, the case of the name, the
    // name itself, or a trailing space, which counts as part of the password.
    const struct {
        const char* user;
        const char* password;
        const char* reply;
    } cases[] = {
        { kUser, kPassword, "230 User test logged in." },
        { kUser, "wrong", "530 Login incorrect." },
        { kUser, "", "530 Login incorrect." },
        { "Test", kPassword, "530 Login incorrect." },
        { "other", kPassword, "530 Login incorrect." },
        { kUser, "s3cret pass ", "530 Login incorrect." },
    };
    for (const auto& c : cases) {
        // A connection of its own for each row, so that no row starts with the user name or login
        // of the one before.
        Client client(server->portNumber());
        client.readReply();
        // The reply is dropped because USER asks for a password whatever the name; a wrong name
        // shows only in the answer to PASS.
        client.command(std::string("USER ") + c.user);
        EXPECT_EQ(client.command(std::string("PASS ") + c.password), c.reply) << c.user << "/" << c.password;
    }

    // PASS without USER, and a new USER logs the connection out again.
    Client client(server->portNumber());
    client.readReply();
    EXPECT_EQ(client.command(std::string("PASS ") + kPassword), "530 Login incorrect.");
    ASSERT_TRUE(client.login());
    EXPECT_EQ(client.command("USER other"), "331 Password required for other");
    EXPECT_EQ(client.command("PWD"), "530 Please login with USER and PASS.");

    // Finding the login line first gives the second check its meaning, since an empty log would
    // also contain no password. "s3cret" is the start of both the right password and the variant
    // with the trailing space, so one search covers the two.
    std::string log = logText();
    EXPECT_NE(log.find("test logged in"), std::string::npos) << "the log was not watched";
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << "the password reached the log";
}

TEST_F(FtpProtocolTest, RefusesEveryLoginWhileNoPasswordIsConfigured)
{
    // The login is read from the settings at each PASS.
    FtpLoginSettings::clearLogin();
    // The empty password must not match the missing one, and the password that was valid when the
    // server started must have stopped working.
    for (const char* password : { "", kPassword }) {
        Client client(server->portNumber());
        client.readReply();
        client.command(std::string("USER ") + kUser);
        EXPECT_EQ(client.command(std::string("PASS ") + password), "530 Login incorrect.");
    }
    // Storing an empty login succeeds, yet an empty PASS must still not match it.
    ASSERT_TRUE(FtpLoginSettings::setLogin("", ""));
    Client client(server->portNumber());
    client.readReply();
    EXPECT_EQ(client.command("USER x"), "331 Password required for x");
    EXPECT_EQ(client.command("PASS "), "530 Login incorrect.");

    ASSERT_TRUE(FtpLoginSettings::setLogin("anna", "new one"));
    // Same connection as the refused attempt above: a failed login leaves it usable, and the new
    // settings apply without a restart.
    EXPECT_TRUE(client.login("anna", "new one"));
}

TEST_F(FtpProtocolTest, NothingRunsBeforeTheLogin)
{
    // A real file, so that RETR and DELE would have something to work on if they were let through.
    writeFile(media("a.txt"), "secret bytes");
    Client client(server->portNumber());
    client.readReply();
    EXPECT_EQ(client.command("PASV"), "530 Please login with USER and PASS.");
    EXPECT_EQ(client.command("RETR a.txt"), "530 Please login with USER and PASS.");
    EXPECT_EQ(client.command("DELE a.txt"), "530 Please login with USER and PASS.");
    EXPECT_EQ(client.command("MKD d"), "530 Please login with USER and PASS.");
    // The 530 alone does not prove that nothing happened, so the disk is checked for the effects
    // of DELE and MKD.
    EXPECT_TRUE(fs::exists(media("a.txt")));
    EXPECT_FALSE(fs::exists(media("d")));
}

TEST_F(FtpProtocolTest, AnswersTheCommandsOfTheTable)
{
    fs::create_directories(media("Movies"));
    writeFile(media("small.txt"), std::string(10239, 'x'));
    writeFile(media("limit.txt"), std::string(10240, 'x'));
    // A sparse file larger than 32 bits can count.
    writeFile(media("big.bin"), "");
    // Extends the file without writing its contents. Cut to 32 bits, the size would come out as
    // 5000000000 - 4294967296 = 705032704, which the SIZE row would expose.
    fs::resize_file(media("big.bin"), 5000000000ULL);
    Client client = loggedInClient();

    // A script rather than independent rows: current folder, pending rename and files carry over.
    // A failed CWD leaves the folder as it was, which the next PWD confirms. A failed RNTO keeps
    // the RNFR source: "RNTO limit.txt" is refused because the target exists, and "RNTO
    // a/b/renamed.txt" then works without a new RNFR. MKD creates missing parents, and DELE
    // removes a folder together with its contents. Inserting or moving a row can change the
    // replies of those below it.
    const struct {
        const char* line;
        // A reply of several lines is written with "\n" between them, as readReply() joins it.
        const char* reply;
    } cases[] = {
        { "SYST", "215 UNIX Type: L8 Version: Tarnwell 20080912" },
        { "TYPE I", "200 Type set to  I." },
        { "TYPE A", "200 Type set to  A." },
        { "TYPE", "501 Syntax error in parameters or arguments." },
        { "OPTS UTF8 ON", "502 Unknown command 'UTF8'" },
        { "OPTS", "501 Syntax error in parameters or arguments." },
        { "NOOP", "200 NOOP command successful." },
        { "STAT", "211-localhost FTP server status:\n211 End of Status" },
        { "FEAT", "211-Features supported\n UTF8\n211 End" },
        { "PWD", "257 \"/\" is the current directory." },
        { "CDUP", "550 CDUP command failed." },
        { "CWD ../..", "550 CWD failed." },
        { "PWD", "257 \"/\" is the current directory." },
        { "CWD Movies", "250 CWD command successful." },
        { "PWD", "257 \"/Movies/\" is the current directory." },
        { "XPWD", "500 'XPWD': command not understood." },
        { "CWD missing", "550 CWD failed." },
        { "CWD /small.txt", "550 CWD failed." },
        { "CDUP", "250 CDUP command successful." },
        { "PWD", "257 \"/\" is the current directory." },
        { "CWD Movies", "250 CWD command successful." },
        { "CWD /", "250 CWD command successful." },
        { "PWD", "257 \"/\" is the current directory." },
        { "SIZE small.txt", "213 10239" },
        { "SIZE limit.txt", "213 10240" },
        { "SIZE /Movies/../big.bin", "213 5000000000" },
        { "SIZE nothing", "550 nothing No such file or directory." },
        { "RETR missing.avi", "550 missing.avi No such file or directory." },
        { "RETR Movies", "550 Movies: Not a plain file." },
        { "MKD a/b/c", "250 MKD command successful." },
        { "MKD a", "550 Error a exists" },
        { "MKD small.txt/x", "550 MKD command failed." },
        { "RNFR nothing", "550 RNFR command failed." },
        { "RNTO x", "550 RNTO command failed." },
        { "RNFR small.txt", "350 RNFR command successful." },
        { "RNTO limit.txt", "550 RNTO command failed." },
        { "RNTO a/b/renamed.txt", "250 RNTO command successful." },
        { "DELE a/b/renamed.txt", "250 DELE command successful." },
        { "DELE a/b/renamed.txt", "550 a/b/renamed.txt No such file or directory." },
        { "DELE a", "250 DELE command successful." },
        { "MLST limit.txt", "502 MLST not implemented for 'limit.txt'." },
        { "LIST", "425 Use PORT or PASV first." },
        { "RETR limit.txt", "425 Use PORT or PASV first." },
        { "STOR new.txt", "425 Use PORT or PASV first." },
    };
    for (const auto& c : cases)
        EXPECT_EQ(client.command(c.line), c.reply) << "line '" << c.line << "'";

    EXPECT_TRUE(fs::is_directory(media("Movies")));
    // MKD had built a/b/c, so this shows that DELE took the whole tree and not just an empty
    // folder.
    EXPECT_FALSE(fs::exists(media("a")));
    EXPECT_FALSE(fs::exists(media("small.txt")));
    EXPECT_EQ(fs::file_size(media("limit.txt")), 10240u) << "a rename never replaces a file";
    EXPECT_FALSE(fs::exists(media("new.txt"))) << "STOR without a data connection must not touch the file";
    // Four commands changed the folder: MKD a/b/c, the successful RNTO and two successful DELEs.
    // It is a lower bound, so extra notices do no harm.
    EXPECT_GE(delegate.changes.load(), 4);
}

TEST_F(FtpProtocolTest, KeepsClientsInsideTheMediaFolder)
{
    // Sits next to Documents in the temporary home, so "../../outside" from the media folder
    // really leads to an existing file.
    std::string outside = environment.home() + "/outside";
    fs::create_directories(outside);
    writeFile(outside + "/secret.txt", "secret");
    // A sibling whose path starts with the same characters as the media folder's. A plain prefix
    // comparison would take "Documents/Media2" for something inside "Documents/Media".
    fs::create_directories(environment.home() + "/Documents/Media2");
    // A way out without any "..": the path looks local, and only following the link shows that it
    // leaves the folder.
    fs::create_directory_symlink(outside, media("out"));
    fs::create_directories(media("Movies"));
    writeFile(media("keep.txt"), "keep");

    Client client = loggedInClient();
    // Tries "..", absolute paths, the link and percent signs, which are taken as a literal name.
    // Existing files outside get the same "No such file" as missing ones. "/", "." and "Movies/.."
    // all resolve to the media folder itself, which may be neither deleted nor renamed. The
    // refused RNTO rows need the RNFR of keep.txt before them, and "DELE out" comes last because
    // earlier rows go through the link.
    const struct {
        const char* line;
        const char* reply;
    } cases[] = {
        { "CWD ../..", "550 CWD failed." },
        { "CWD ..", "550 CWD failed." },
        { "CWD /../Media2", "550 CWD failed." },
        { "CWD out", "550 CWD failed." },
        { "RETR ../../outside/secret.txt", "550 ../../outside/secret.txt No such file or directory." },
        { "RETR /../../../etc/passwd", "550 /../../../etc/passwd No such file or directory." },
        { "RETR out/secret.txt", "550 out/secret.txt No such file or directory." },
        { "RETR %2e%2e/%2e%2e/outside/secret.txt", "550 %2e%2e/%2e%2e/outside/secret.txt No such file or directory." },
        { "SIZE out/secret.txt", "550 out/secret.txt No such file or directory." },
        { "MKD ../escape", "550 ../escape No such file or directory." },
        { "MKD out/escape", "550 out/escape No such file or directory." },
        { "RNFR out/secret.txt", "550 RNFR command failed." },
        { "RNFR keep.txt", "350 RNFR command successful." },
        { "RNTO ../stolen.txt", "550 RNTO command failed." },
        { "RNTO out/stolen.txt", "550 RNTO command failed." },
        { "RNTO /", "550 RNTO command failed." },
        { "DELE /", "550 DELE command unsuccessful." },
        { "DELE .", "550 DELE command unsuccessful." },
        { "DELE Movies/..", "550 DELE command unsuccessful." },
        { "DELE ../Media2", "550 ../Media2 No such file or directory." },
        { "RNFR /", "550 RNFR command failed." },
        { "RNFR Movies/..", "550 RNFR command failed." },
        { "PWD", "257 \"/\" is the current directory." },
        // The link itself may go; what it points at stays.
        { "DELE out", "250 DELE command successful." },
    };
    for (const auto& c : cases)
        EXPECT_EQ(client.command(c.line), c.reply) << "line '" << c.line << "'";

    // Without a data channel STOR answers 425 and the path would not be what refuses it. The
    // refusals leave the channel in place, so one serves all three commands.
    Socket data = client.passive();
    EXPECT_EQ(client.command("STOR ../escape.txt"), "553 ../escape.txt: Permission denied.");
    EXPECT_EQ(client.command("STOR /"), "553 /: Permission denied.");
    EXPECT_EQ(client.command("STOR Movies"), "553 Movies: Permission denied.");

    EXPECT_TRUE(fs::is_directory(media()));
    // Still under its old name after three refused RNTOs.
    EXPECT_TRUE(fs::exists(media("keep.txt")));
    EXPECT_TRUE(fs::is_directory(media("Movies")));
    // Read after "DELE out": removing the link must not reach through to the folder behind it.
    EXPECT_EQ(readFile(outside + "/secret.txt"), "secret");
    // The places where the refused MKD, STOR and RNTO would have written, had ".." been followed.
    EXPECT_FALSE(fs::exists(environment.home() + "/Documents/escape"));
    EXPECT_FALSE(fs::exists(environment.home() + "/Documents/escape.txt"));
    EXPECT_FALSE(fs::exists(environment.home() + "/Documents/stolen.txt"));
    EXPECT_FALSE(fs::exists(outside + "/escape"));
    // is_symlink looks at the link itself and does not follow it, so this tells whether the entry
    // has gone, not whether its target exists.
    EXPECT_FALSE(fs::is_symlink(media("out")));
}

TEST_F(FtpProtocolTest, PassiveModesNameAPortOnTheControlAddressAndList)
{
    fs::create_directories(media("Movies"));
    writeFile(media("Movies/a.mkv"), "12345");
    Client client = loggedInClient();

    // Ports are drawn afresh for each PASV: a few in a row are not all the same one (the
    // generator gives some 63 different ports within one second, so two may meet).
    std::set<uint16_t> ports;
    for (int i = 0; i < 4; ++i) {
        std::string reply = client.command("PASV");
        unsigned p1, p2;
        // The literal 127,0,0,1 in the format pins the address: sscanf returns 2 only if
        // everything up to the second number matched.
        ASSERT_EQ(sscanf(reply.c_str(), "227 Entering Passive Mode (127,0,0,1,%u,%u)", &p1, &p2), 2) << reply;
        // The reply gives the port as high and low byte: 19,137 means 19 * 256 + 137 = 5001.
        uint16_t port = static_cast<uint16_t>(p1 * 256 + p2);
        // Ports below 1024 are reserved for privileged programs.
        EXPECT_GE(port, 1024);
        ports.insert(port);
    }
    EXPECT_GT(ports.size(), 1u);

    std::string reply = client.command("EPSV");
    unsigned port;
    ASSERT_EQ(sscanf(reply.c_str(), "229 Entering Extended Passive Mode (|||%u|)", &port), 1) << reply;
    Socket data = Socket::connectTo(static_cast<uint16_t>(port));
    ASSERT_TRUE(data.valid());
    // The leading "-la" is skipped as an option, and the rest of the line is the path.
    EXPECT_EQ(client.command("LIST -la Movies"), "150 Opening ASCII mode data connection for '/bin/ls'.");
    // readAll() returns when the server closes the data connection, so the whole listing is in
    // hand before the 226 is read.
    std::string listing = data.readAll();
    EXPECT_EQ(client.readReply(), "226 Transfer complete.");
    // rfind with position 0 can match only at the very start, which makes it a "starts with" test.
    // The total line ends in CR LF, while the entry checked next ends in a bare LF.
    EXPECT_EQ(listing.rfind("total 1\r\n", 0), 0u) << listing;
    EXPECT_NE(listing.find(" a.mkv\n"), std::string::npos) << listing;

    // NLST gives the same long lines; a refused folder lists as empty.
    const struct {
        const char* line;
        const char* start;
    } listings[] = {
        { "NLST Movies", "total 1\r\n-rw" },
        { "LIST -la", "total 1\r\nd" },
        { "LIST ../..", "total 0\r\n" },
    };
    // A new channel for each listing, because the server closes the old one to mark the end of the
    // data.
    for (const auto& c : listings) {
        Socket channel = client.passive();
        ASSERT_TRUE(channel.valid());
        EXPECT_EQ(client.command(c.line), "150 Opening ASCII mode data connection for '/bin/ls'.");
        EXPECT_EQ(channel.readAll().rfind(c.start, 0), 0u) << c.line;
        EXPECT_EQ(client.readReply(), "226 Transfer complete.");
    }
}

TEST_F(FtpProtocolTest, NamesListedComposedCanBeFetchedByThatName)
{
    // On disk the name holds a plain "e" followed by the combining accent U+0301 (bytes CC 81).
    // The listing must show the single character U+00E9 (bytes C3 A9) instead.
    writeFile(media("Cafe\xCC\x81.mkv"), "decomposed on disk");
    Client client = loggedInClient();
    Socket listing = client.passive();
    EXPECT_EQ(client.command("LIST"), "150 Opening ASCII mode data connection for '/bin/ls'.");
    EXPECT_NE(listing.readAll().find(" Caf\xC3\xA9.mkv\n"), std::string::npos);
    EXPECT_EQ(client.readReply(), "226 Transfer complete.");

    Socket data = client.passive();
    // Asks with the composed bytes, which differ from those on disk, so the server has to find its
    // way back to the stored name.
    EXPECT_EQ(client.command("RETR Caf\xC3\xA9.mkv"), "150 Opening BINARY mode data connection for 'Caf\xC3\xA9.mkv'.");
    EXPECT_EQ(data.readAll(), "decomposed on disk");
    EXPECT_EQ(client.readReply(), "226 Transfer complete.");
}

TEST_F(FtpProtocolTest, ListingWaitsForTheDataConnectionThatComesLater)
{
    writeFile(media("a.mkv"), "12345");
    Client client = loggedInClient();
    // The port is read by hand because client.passive() would connect at once, and the wait is
    // what this test is about.
    std::string reply = client.command("PASV");
    unsigned p1, p2;
    ASSERT_EQ(sscanf(reply.c_str(), "227 Entering Passive Mode (127,0,0,1,%u,%u)", &p1, &p2), 2);

    // The 150 goes out at once; the listing and the 226 only once the client connects.
    EXPECT_EQ(client.command("LIST"), "150 Opening ASCII mode data connection for '/bin/ls'.");
    // Leaves the server time to act on the LIST while nobody is connected; a server that did not
    // wait would fail or finish here.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Socket data = Socket::connectTo(static_cast<uint16_t>(p1 * 256 + p2));
    ASSERT_TRUE(data.valid());
    std::string listing = data.readAll();
    EXPECT_EQ(listing.rfind("total 1\r\n", 0), 0u);
    EXPECT_NE(listing.find(" a.mkv\n"), std::string::npos);
    EXPECT_EQ(client.readReply(), "226 Transfer complete.");

    // Same for a file: RETR before the connection exists.
    Socket second;
    reply = client.command("EPSV");
    unsigned port;
    ASSERT_EQ(sscanf(reply.c_str(), "229 Entering Extended Passive Mode (|||%u|)", &port), 1);
    EXPECT_EQ(client.command("RETR a.mkv"), "150 Opening BINARY mode data connection for 'a.mkv'.");
    // Connects only after the 150 has been read, so the transfer must have been accepted while it
    // had no channel.
    second = Socket::connectTo(static_cast<uint16_t>(port));
    EXPECT_EQ(second.readAll(), "12345");
    EXPECT_EQ(client.readReply(), "226 Transfer complete.");
}

TEST_F(FtpProtocolTest, PassiveListenerTakesOneConnectionFromTheClientOnly)
{
    writeFile(media("a.txt"), "payload");
    Client client = loggedInClient();
    uint16_t port = client.passivePort();
    ASSERT_NE(port, 0);

    // Another address than the control connection's: turned away, the listener keeps waiting.
    Socket stranger = Socket::connectTo(port, "127.0.0.1", "127.0.0.2");
    if (stranger.valid()) {
        // The connect itself may succeed, since the system completes it before the server has seen
        // who is calling. Being turned away therefore shows as an end without data.
        EXPECT_EQ(stranger.readAll(), "") << "a stranger got data";
    }
    Socket data = Socket::connectTo(port);
    ASSERT_TRUE(data.valid());
    // One connection only: the listener is gone once the client is in.
    EXPECT_TRUE(eventually([&] { return !Socket::connectTo(port).valid(); }));

    // The channel taken earlier must still work after the stranger and the probes.
    EXPECT_EQ(client.command("RETR a.txt"), "150 Opening BINARY mode data connection for 'a.txt'.");
    EXPECT_EQ(data.readAll(), "payload");
    EXPECT_EQ(client.readReply(), "226 Transfer complete.");
}

TEST_F(FtpProtocolTest, ActiveModesConnectToTheClientsOwnAddress)
{
    writeFile(media("a.bin"), std::string(300000, 'z'));
    Client client = loggedInClient();

    const struct {
        const char* format; // %u %u: the port's bytes, or %u: the port
        // Chooses the snprintf call below: port 5001 becomes "19,137" with two bytes and "5001"
        // without.
        bool twoBytes;
        const char* reply;
    } cases[] = {
        // The address fields are not where the connection goes: always the control peer.
        { "PORT 192,168,1,20,%u,%u", true, "200 PORT command successful." },
        { "PORT 127,0,0,1,%u,%u", true, "200 PORT command successful." },
        { "EPRT |1|127.0.0.1|%u|", false, "200 EPRT command successful." },
        { "EPRT |1|10.1.2.3|%u|", false, "200 EPRT command successful." },
        { "LPRT 4,4,127,0,0,1,2,%u,%u", true,
            "228 Entering Long Passive Mode \t(af, hal, h1, h2, h3,..., pal, p1, p2...)" },
        { "LPRT 6,16,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,2,%u,%u", true,
            "228 Entering Long Passive Mode \t(af, hal, h1, h2, h3,..., pal, p1, p2...)" },
    };
    for (const auto& c : cases) {
        // A new port for each row, so a connection to the previous row's port cannot pass for the
        // right one.
        Listener listener;
        char line[128];
        if (c.twoBytes)
            snprintf(line, sizeof line, c.format, listener.port() >> 8, listener.port() & 0xff);
        else
            snprintf(line, sizeof line, c.format, listener.port());
        SCOPED_TRACE(line);
        // Sent without waiting for the reply: the connection is accepted first, which shows that
        // the server connects on this command and not on the later RETR.
        client.send(line);
        Socket data = listener.accept();
        ASSERT_TRUE(data.valid());
        EXPECT_EQ(client.readReply(), c.reply);
        EXPECT_EQ(client.command("RETR a.bin"), "150 Opening BINARY mode data connection for 'a.bin'.");
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings of 300000 bytes
        // on a mismatch.
        EXPECT_TRUE(data.readAll() == std::string(300000, 'z'));
        EXPECT_EQ(client.readReply(), "226 Transfer complete.");
    }
}

TEST_F(FtpProtocolTest, RefusesMalformedAddressesAndReportsRefusedConnections)
{
    Client client = loggedInClient();
    // Covers too few and too many fields, a byte over 255, a negative number, letters, a trailing
    // comma, port 0 and port 70000, which is over the limit of 65535. EPRT adds an unknown
    // protocol number and missing delimiters; LPRT adds address and port lengths that do not fit,
    // such as family 6 with 4 address bytes. Each line must be refused before any connection is
    // tried, hence 501 and not 425.
    for (const char* line : { "PORT", "PORT 127,0,0,1,19", "PORT 127,0,0,1,19,137,1", "PORT 127,0,0,1,300,1",
             "PORT 127,0,0,1,0,0", "PORT 127,0,0,1,-1,5", "PORT a,b,c,d,e,f", "PORT 127,0,0,1,19,", "EPRT",
             "EPRT |1|127.0.0.1|", "EPRT |1|127.0.0.1|70000|", "EPRT |1|127.0.0.1|0|", "EPRT |3|127.0.0.1|5000|",
             "EPRT 1|127.0.0.1|5000", "EPRT |1|127.0.0.1|50x0|", "LPRT", "LPRT 4,4,127,0,0,1,2,19",
             "LPRT 6,4,127,0,0,1,2,19,137", "LPRT 4,4,127,0,0,1,3,19,137,1", "LPRT 4,4,127,0,0,1,2,0,0" })
        EXPECT_EQ(client.command(line), "501 Syntax error in parameters or arguments.") << line;

    // Nobody listens on the port: the client hears of it, and the next transfer has no channel.
    uint16_t closedPort;
    {
        // Binding finds a free port, and the end of the block closes it again. The number is kept
        // outside the block, so the EPRT below names a port with no listener.
        Listener listener;
        closedPort = listener.port();
    }
    EXPECT_EQ(
        client.command("EPRT |1|127.0.0.1|" + std::to_string(closedPort) + "|"), "425 Can't open data connection.");
    EXPECT_EQ(client.command("LIST"), "425 Use PORT or PASV first.");
    EXPECT_EQ(client.command("NOOP"), "200 NOOP command successful.");
}

TEST_F(FtpProtocolTest, StoresAndFetchesByteExact)
{
    std::string payload;
    // Byte i is bits 3 to 10 of i * 7919: 0 for i = 0, 989 mod 256 = 221 for i = 1, 187 for i = 2.
    // As 7919 is odd, any 2048 consecutive steps yield each byte value eight times, so NUL, CR and
    // LF all occur and a text conversion would show. The product outgrows 32 bits on the way;
    // unsigned arithmetic wraps there, where signed overflow would be undefined.
    for (int i = 0; i < 3000000; ++i)
        payload += static_cast<char>((static_cast<unsigned>(i) * 7919u) >> 3);
    Client client = loggedInClient();
    // Taken before the upload, so that the later comparison sees only what the STOR caused.
    int changesBefore = delegate.changes;

    {
        Socket data = client.passive();
        EXPECT_EQ(client.command("STOR up.bin"), "150 Opening BINARY mode data connection for 'up.bin'.");
        data.sendAll(payload);
        // Closing the data connection is what marks the end of the upload. Without it the server
        // would wait for more, and readReply() would run into its time-out.
        data.close();
        EXPECT_EQ(client.readReply(), "226 Transfer complete.");
    }
    // Read right after the 226, so the file has to be complete under its final name before that
    // reply goes out. The delegate check below relies on the same order.
    EXPECT_TRUE(readFile(media("up.bin")) == payload);
    EXPECT_GT(delegate.changes.load(), changesBefore);

    // STOR first, connection afterwards; and an existing file is replaced.
    {
        uint16_t port = client.passivePort();
        EXPECT_EQ(client.command("STOR up.bin"), "150 Opening BINARY mode data connection for 'up.bin'.");
        Socket data = Socket::connectTo(port);
        data.sendAll("short");
        data.close();
        EXPECT_EQ(client.readReply(), "226 Transfer complete.");
        // The old file had 3000000 bytes. Writing over it without cutting it would leave its tail
        // behind "short".
        EXPECT_EQ(readFile(media("up.bin")), "short");
    }
    {
        // Written straight to the disk, so the download is tested independently of the upload
        // code.
        writeFile(media("down.bin"), payload);
        Socket data = client.passive();
        EXPECT_EQ(client.command("RETR down.bin"), "150 Opening BINARY mode data connection for 'down.bin'.");
        EXPECT_TRUE(data.readAll() == payload);
        EXPECT_EQ(client.readReply(), "226 Transfer complete.");
    }
    {
        writeFile(media("empty.bin"), "");
        Socket data = client.passive();
        EXPECT_EQ(client.command("RETR empty.bin"), "150 Opening BINARY mode data connection for 'empty.bin'.");
        // No bytes, but the same sequence as for other files: 150, a data connection that opens
        // and closes, 226.
        EXPECT_EQ(data.readAll(), "");
        EXPECT_EQ(client.readReply(), "226 Transfer complete.");
    }
    // A second transfer on the same channel while one waits is refused, not mixed in.
    {
        // No connection is made yet, so the RETR is certain to be still waiting when the LIST
        // arrives, whatever the timing.
        uint16_t port = client.passivePort();
        EXPECT_EQ(client.command("RETR down.bin"), "150 Opening BINARY mode data connection for 'down.bin'.");
        EXPECT_EQ(client.command("LIST"), "425 A transfer is already under way.");
        Socket data = Socket::connectTo(port);
        // The refused LIST must not have cancelled or altered the waiting download.
        EXPECT_TRUE(data.readAll() == payload);
        EXPECT_EQ(client.readReply(), "226 Transfer complete.");
    }
}

TEST_F(FtpProtocolTest, AnAbortedTransferIsNeverReportedAsComplete)
{
    // 32 << 20 is 33554432 bytes, meant to exceed what the socket buffers can take, so that the
    // server is still sending when the reset arrives.
    writeFile(media("big.bin"), std::string(32 << 20, 'b'));
    Client client = loggedInClient();

    // The client resets the data connection in the middle of a download.
    {
        Socket data = client.passive();
        EXPECT_EQ(client.command("RETR big.bin"), "150 Opening BINARY mode data connection for 'big.bin'.");
        char some[1000];
        // Waits for the first bytes, so the transfer is known to have started before it is broken
        // off.
        ASSERT_GT(recv(data.fd(), some, sizeof some, 0), 0);
        data.reset();
        EXPECT_EQ(client.readReply(), "426 Connection closed; transfer aborted.");
    }
    // An upload reset by the client: the reply says so, and no partial file is left.
    {
        Socket data = client.passive();
        EXPECT_EQ(client.command("STOR part.bin"), "150 Opening BINARY mode data connection for 'part.bin'.");
        data.sendAll(std::string(100000, 'p'));
        // An orderly close would count as the end of the upload and give a 226. Only the reset
        // lets the server tell an aborted upload from a finished one.
        data.reset();
        EXPECT_EQ(client.readReply(), "426 Connection closed; transfer aborted.");
        EXPECT_FALSE(fs::exists(media("part.bin")));
    }
    // The file shrinks under a download: the client hears of a local error, not of success.
    {
        writeFile(media("shrinking.bin"), "");
        // 64 << 20 is 67108864 bytes, all zeros, made by extending the empty file.
        fs::resize_file(media("shrinking.bin"), 64 << 20);
        Socket data = client.passive();
        EXPECT_EQ(client.command("RETR shrinking.bin"), "150 Opening BINARY mode data connection for 'shrinking.bin'.");
        char some[1000];
        ASSERT_GT(recv(data.fd(), some, sizeof some, 0), 0);
        // Cut while the download is running, so the server reaches the end of the file before it
        // has sent the size it started with.
        fs::resize_file(media("shrinking.bin"), 1000);
        EXPECT_LT(data.readAll().size(), size_t { 64 << 20 });
        EXPECT_EQ(client.readReply(), "451 Requested action aborted: local error in processing.");
    }
    // A new PASV while a transfer waits drops it with a reply of its own.
    {
        // Only the port is asked for and nobody connects, so the RETR that follows stays waiting.
        ASSERT_NE(client.passivePort(), 0);
        EXPECT_EQ(client.command("RETR big.bin"), "150 Opening BINARY mode data connection for 'big.bin'.");
        // This PASV brings two replies, the 426 for the dropped transfer and then its own 227.
        // passivePort() expects the 227 first and would return 0 here, so the replies are read one
        // by one.
        EXPECT_EQ(client.command("PASV").substr(0, 4), "426 ");
        std::string reply = client.readReply();
        EXPECT_EQ(reply.rfind("227 ", 0), 0u) << reply;
    }
    EXPECT_EQ(client.command("NOOP"), "200 NOOP command successful.");
}

TEST_F(FtpProtocolTest, AClientThatVanishesLeavesNoPartialFile)
{
    {
        Client client = loggedInClient();
        Socket data = client.passive();
        EXPECT_EQ(client.command("STOR gone.bin"), "150 Opening BINARY mode data connection for 'gone.bin'.");
        data.sendAll(std::string(50000, 'g'));
        // Gives the server time to receive the first bytes, so that there is an unfinished upload
        // to clean up when the client goes.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        client.close(); // the control connection goes first; the data socket is left open
        EXPECT_TRUE(eventually([&] { return server->connectionCount() == 0; }));
        // The server may already have closed its end. sendAll() gives up quietly on the error, and
        // no signal ends the test program.
        data.sendAll(std::string(50000, 'h'));
    }
    EXPECT_FALSE(fs::exists(media("gone.bin")));
    // The media folder started out empty, so this also catches leftovers under names other than
    // gone.bin.
    EXPECT_TRUE(fs::is_empty(media())) << "no temporary file is left either";

    // The server goes on serving others.
    Client other = loggedInClient();
    EXPECT_EQ(other.command("NOOP"), "200 NOOP command successful.");
}

TEST_F(FtpProtocolTest, QuitSaysGoodbyeAndCloses)
{
    Client client = loggedInClient();
    EXPECT_EQ(server->connectionCount(), 1u);
    EXPECT_EQ(client.command("QUIT"),
        "221- Data traffic for this session was 0 bytes in 0 files\n"
        "221 Thank you for using the FTP service on localhost.");
    // An empty result means either the end of the connection or the time-out; the connection count
    // checked next tells the two apart.
    EXPECT_EQ(client.readLine(), "") << "the connection stays open after QUIT";
    EXPECT_TRUE(eventually([&] { return server->connectionCount() == 0; }));

    // A client that stops sending right after its last commands still gets every reply.
    Client closing = loggedInClient();
    closing.send("NOOP");
    closing.send("QUIT");
    // Ends only the sending direction. The server sees the end of input, perhaps with both
    // commands still unanswered, while the replies can still be read.
    shutdown(closing.socket().fd(), SHUT_WR);
    EXPECT_EQ(closing.readReply(), "200 NOOP command successful.");
    EXPECT_EQ(closing.readReply().substr(0, 4), "221-");
    EXPECT_TRUE(eventually([&] { return server->connectionCount() == 0; }));
}

TEST_F(FtpProtocolTest, ServesEveryCommandOfAClientThatReadsLate)
{
    // More replies than the socket buffers hold: the server stops reading until they go out,
    // and no command is lost or answered out of order.
    Client client = loggedInClient();
    // The replies take 30 and 21 bytes with their CR LF, so 30000 of them come to 15000 * 51 =
    // 765000 bytes that pile up while the client is not reading.
    constexpr int kCommands = 30000;
    std::string burst;
    // The two commands alternate and have different replies, so a lost, doubled or swapped answer
    // shifts the pattern and shows in the count.
    for (int i = 0; i < kCommands; ++i)
        burst += i % 2 ? "NOOP\r\n" : "TYPE I\r\n";
    // Sending needs a thread of its own. Once the server stops reading, sendAll() blocks until
    // replies are taken off, and a single thread would wait for itself. The two threads share only
    // the descriptor: this one sends, while the main thread receives and alone touches the
    // client's line buffer.
    std::thread sender([&] { client.socket().sendAll(burst); });
    int inOrder = 0;
    for (int i = 0; i < kCommands; ++i) {
        std::string reply = client.readReply();
        // Going on would cost a time-out for each of the remaining replies; the count then falls
        // short and fails the test.
        if (reply.empty())
            break; // the server stopped answering
        inOrder += reply == (i % 2 ? "200 NOOP command successful." : "200 Type set to  I.");
    }
    // The thread refers to the burst and the client, so it must end before they go out of scope.
    sender.join();
    EXPECT_EQ(inOrder, kCommands);
}

TEST_F(FtpProtocolTest, StoppingClosesEveryConnection)
{
    Client first = loggedInClient();
    Client second = loggedInClient();
    // Leaves a passive listener open that nobody has connected to, so stopping has that to deal
    // with as well.
    ASSERT_NE(first.passivePort(), 0);
    // Noted before the stop, to check afterwards that the port no longer accepts connections.
    uint16_t port = server->portNumber();
    server->stopFtpServer();
    EXPECT_EQ(first.readLine(), "");
    EXPECT_EQ(second.readLine(), "");
    EXPECT_FALSE(Socket::connectTo(port).valid());
    server->stopFtpServer(); // a second stop is harmless
}

TEST(FtpServerStart, ReportsWhatKeepsItFromServing)
{
    // Created directly instead of through the fixture, whose SetUp already starts a server and
    // treats a failed start as an error.
    Environment environment;
    std::string error;
    // Port 0 lets the system choose a free port; portNumber() gives the real one, which the first
    // row below then asks for again.
    auto first = FtpServer::initWithPortWithDirNotifyObject(0, environment.media(), nullptr, &error, "127.0.0.1");
    ASSERT_TRUE(first) << error;

    // One obstacle per row. In the third, "Media/../.." climbs back to the home, so the path means
    // Library/Preferences/x there and not something under the media folder.
    const struct {
        uint16_t port;
        std::string dir;
        const char* address;
    } cases[] = {
        { first->portNumber(), environment.media(), "127.0.0.1" }, // the port is taken
        { 0, environment.media() + "/missing", "127.0.0.1" },
        { 0, environment.home() + "/Documents/Media/../../Library/Preferences/x", "127.0.0.1" },
        { 0, environment.media(), "not an address" },
    };
    for (const auto& c : cases) {
        // Emptied for each row, so that the message of an earlier failure cannot satisfy the check
        // below.
        error.clear();
        EXPECT_FALSE(FtpServer::initWithPortWithDirNotifyObject(c.port, c.dir, nullptr, &error, c.address)) << c.dir;
        EXPECT_FALSE(error.empty());
    }
}

TEST(FtpServerStart, DispatchesThroughTheBundlesCommandTable)
{
    testsupport::TempDir bundle;
    // Maps lower-case command words to handler names. "hello" leads to an existing handler under a
    // word of its own, which shows that the words come from this table and not from the code.
    foundation::Dictionary table {
        { "user", "doUser:" }, { "pass", "doPass:" }, { "hello", "doNoop:" }, { "site", "doSite:" }, // no such handler
        { "syst", 42 }, // not a handler name
    };
    // The table has to be on disk before the server is started from this bundle folder.
    ASSERT_TRUE(foundation::PropertyList::writeFile(bundle / "ftp_commands.plist", foundation::Value(table)));
    Environment environment(true, bundle.path());
    std::string error;
    auto server = FtpServer::initWithPortWithDirNotifyObject(0, environment.media(), nullptr, &error, "127.0.0.1");
    ASSERT_TRUE(server) << error;

    Client client(server->portNumber());
    EXPECT_EQ(client.readReply(), "220 Tarnwell server ready.");
    // HELLO needs a login just like the NOOP it stands for, and its reply still says NOOP because
    // the handler writes the text. NOOP itself is not in the table and so is unknown, although its
    // handler exists. An entry with an unknown handler or a value that is not a string counts as
    // absent and does not spoil the others.
    const struct {
        const char* line;
        const char* reply;
    } cases[] = {
        { "HELLO", "530 Please login with USER and PASS." },
        { "USER test", "331 Password required for test" },
        { "PASS s3cret pass", "230 User test logged in." },
        { "Hello", "200 NOOP command successful." },
        { "NOOP", "500 'NOOP': command not understood." },
        { "SITE x", "500 'SITE': command not understood." },
        { "SYST", "500 'SYST': command not understood." },
    };
    for (const auto& c : cases)
        EXPECT_EQ(client.command(c.line), c.reply) << c.line;
}

TEST(FtpServerStart, AnswersEveryWordWithoutACommandTable)
{
    // An empty folder, so there is no ftp_commands.plist to load.
    testsupport::TempDir emptyBundle;
    Environment environment(true, emptyBundle.path());
    std::string error;
    auto server = FtpServer::initWithPortWithDirNotifyObject(0, environment.media(), nullptr, &error, "127.0.0.1");
    ASSERT_TRUE(server) << error;
    // A missing table does not stop the start. The server runs with no commands, and as USER is
    // among the unknown words, nobody can log in.
    EXPECT_TRUE(server->commands().empty());
    Client client(server->portNumber());
    EXPECT_EQ(client.readReply(), "220 Tarnwell server ready.");
    EXPECT_EQ(client.command("USER test"), "500 'USER': command not understood.");
    EXPECT_EQ(client.command("QUIT"), "500 'QUIT': command not understood.");
}

} // namespace
