// Hostile clients on the Wi-Fi against the FTP server: connections that never log in,
// password guessing, uploads that race or break off, commands without a name, and requests
// whose file work takes long. Each case holds while a normal client keeps being served.

#include "FtpTestServer.h"

#include "network/UI/LoginThrottle.h"

#include <filesystem>
#include <sys/resource.h>
#include <thread>

namespace {

using namespace ftptest;
using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Polls until `condition` holds, at most 30 s.
template <typename Condition> bool eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The steady clock is used because a change of the system time during the wait must not
    // stretch or cut the 30 s.
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(milliseconds(5));
    }
    // One last check after the deadline, so that a condition that came true during the final sleep
    // still counts.
    return condition();
}

// Each test starts from the server the fixture set up, or swaps it with restartWith for one whose
// limits are small enough to reach quickly. The other helpers play the silent client and look at
// what uploads left on disk.
class FtpHostileTest : public ServerFixture {
protected:
    void restartWith(const FtpLimits& limits)
    {
        // The old server goes before the new one starts, so clients must be made after this call.
        // Port 0 lets the system pick a free port, which is why tests ask portNumber() again
        // instead of keeping an earlier value.
        server.reset();
        std::string error;
        server = FtpServer::initWithPortWithDirNotifyObject(
            0, environment.media(), &delegate, &error, "127.0.0.1", limits);
        ASSERT_TRUE(server) << error;
    }
    // A connection from `from` (another loopback address) that is greeted and then says nothing.
    Socket idleConnection(const char* from) const
    {
        // Binding the near end to another 127.x.x.x address makes one machine look like many
        // clients, which matters where the server counts by address. The greeting is left unread,
        // so a later readAll() returns it together with whatever followed.
        Socket socket = Socket::connectTo(server->portNumber(), "127.0.0.1", from);
        return socket;
    }
    // The names in the media folder, hidden ones included.
    std::vector<std::string> mediaNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(media()))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives no fixed order, so the names are sorted before they are
        // compared with a list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(FtpHostileTest, AThousandSilentConnectionsDoNotLockOutANormalClient)
{
    // The server runs in this process, so a connection can cost two descriptors, one for each end:
    // 1000 connections may need about 2000, plus those of the test itself.
    if (!testsupport::raiseDescriptorLimit(4096))
        GTEST_SKIP() << "this process may not open 4096 descriptors";
    // Both cases open 1000 connections (10 x 100 and 250 x 4), so only their spread over addresses
    // differs. A limit per address alone would help in the first case and hardly in the second.
    const struct {
        const char* name;
        int addresses;
        int perAddress;
    } cases[] = {
        { "few addresses, many connections each", 10, 100 },
        { "many addresses, few connections each", 250, 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, so that connections left from the first do not count in the
        // second.
        restartWith(FtpLimits());
        std::vector<Socket> hostile;
        for (int a = 0; a < c.addresses; ++a) {
            const std::string from = "127.0.1." + std::to_string(a + 1);
            for (int i = 0; i < c.perAddress; ++i)
                hostile.push_back(idleConnection(from.c_str()));
        }
        Client client(server->portNumber());
        EXPECT_EQ(client.readReply(), "220 Tarnwell server ready.");
        EXPECT_TRUE(client.login());
        EXPECT_EQ(client.command("PWD"), "257 \"/\" is the current directory.");
        // The server's own count is checked, since the hostile side may still hold sockets that
        // the server has closed already.
        EXPECT_LE(server->connectionCount(), FtpLimits::kMaxConnections);
    }
}

TEST_F(FtpHostileTest, RoomIsMadeFromConnectionsThatHaveNotLoggedIn)
{
    FtpLimits limits;
    // Two places: the logged-in client takes one and the silent connection the other, so the next
    // to arrive finds the server full.
    limits.maxConnections = 2;
    restartWith(limits);
    Client first(server->portNumber());
    ASSERT_EQ(first.readReply(), "220 Tarnwell server ready.");
    ASSERT_TRUE(first.login());
    Socket silent = idleConnection("127.0.0.2");

    // Full: the newcomer takes the silent connection's place.
    Client second(server->portNumber());
    ASSERT_EQ(second.readReply(), "220 Tarnwell server ready.");
    ASSERT_TRUE(second.login());
    // readAll() returns once the server has closed the connection. The exact text shows that the
    // silent client got its greeting and was then dropped without a 421.
    EXPECT_EQ(silent.readAll(), "220 Tarnwell server ready.\r\n");

    // Logged-in clients are never closed to make room.
    Socket refused = idleConnection("127.0.0.3");
    EXPECT_EQ(refused.readAll(), "421 Too many connections, try again later.\r\n");
    EXPECT_EQ(first.command("NOOP"), "200 NOOP command successful.");
    EXPECT_EQ(second.command("NOOP"), "200 NOOP command successful.");
}

TEST_F(FtpHostileTest, AConnectionThatDoesNotLogInInTimeIsClosed)
{
    FtpLimits limits;
    // Short enough to wait out in a test, yet the normal client below has to finish its login
    // within it.
    limits.loginTimeout = milliseconds(200);
    restartWith(limits);
    Client client(server->portNumber());
    ASSERT_EQ(client.readReply(), "220 Tarnwell server ready.");
    ASSERT_TRUE(client.login());
    Socket silent = idleConnection("127.0.0.2");
    // No sleep is needed: readAll() blocks until the server closes the connection, which is when
    // the time limit has run out.
    EXPECT_EQ(silent.readAll(), "220 Tarnwell server ready.\r\n421 Login timed out.\r\n");
    // The logged-in client's time has passed as well: it stays.
    EXPECT_EQ(client.command("NOOP"), "200 NOOP command successful.");
}

TEST_F(FtpHostileTest, PasswordGuessingIsSlowedAndCutOff)
{
    FtpLimits limits;
    limits.firstLoginDelay = milliseconds(20);
    limits.longestLoginDelay = milliseconds(80);
    restartWith(limits);
    Client guesser(server->portNumber());
    ASSERT_EQ(guesser.readReply(), "220 Tarnwell server ready.");
    // Many guesses at once: only a few are answered before the connection is closed.
    std::string burst;
    // Sends 20 USER and PASS pairs without waiting for replies, so the limit has to hold for
    // commands that are already queued.
    for (int i = 0; i < 20; ++i)
        burst += "USER " + std::string(kUser) + "\r\nPASS guess" + std::to_string(i) + "\r\n";
    guesser.socket().sendAll(burst);
    int refusals = 0;
    std::string last;
    // The loop relies on readLine() giving an empty string once the connection has closed. The
    // last line seen is kept, because the farewell must come after the refusals.
    for (std::string line = guesser.readLine(); !line.empty(); line = guesser.readLine()) {
        // The comparison adds 1 for a 530 reply and 0 for others, so the answers to USER are read
        // but not counted.
        refusals += line.rfind("530 ", 0) == 0;
        last = line;
    }
    EXPECT_EQ(refusals, FtpLimits::kMaxLoginFailures);
    EXPECT_EQ(last, "421 Too many failed logins.");

    // The right password still gets in, after the wait its address has earned.
    Client user(server->portNumber());
    ASSERT_EQ(user.readReply(), "220 Tarnwell server ready.");
    EXPECT_TRUE(user.login());
}

TEST(LoginThrottleTest, TheWaitDoublesPerFailureUpToACeilingAndIsForgotten)
{
    using namespace std::chrono;
    // The first wait is 1000 ms and the ceiling 5000 ms, so the fourth failure, which doubling
    // would put at 8000, gives 5000.
    LoginThrottle throttle(milliseconds(1000), milliseconds(5000));
    // The throttle is handed the time instead of reading a clock, so minutes can pass here without
    // any sleeping. Only differences from this start matter.
    const LoginThrottle::Clock::time_point start;
    const long expected[] = { 1000, 2000, 4000, 5000, 5000 };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(throttle.failed("10.0.0.2", start + seconds(i)).count(), expected[i]);
    }
    EXPECT_EQ(throttle.failed("10.0.0.3", start).count(), 1000) << "another address starts afresh";
    throttle.succeeded("10.0.0.2");
    EXPECT_EQ(throttle.failed("10.0.0.2", start + seconds(10)).count(), 1000) << "a success forgets";
    // This is the second failure of 10.0.0.3. The next comes kMemory plus one second after it,
    // just past the memory, so the wait is back at 1000 ms where a third failure in a row would
    // give 4000.
    throttle.failed("10.0.0.3", start + seconds(1));
    EXPECT_EQ(throttle.failed("10.0.0.3", start + seconds(2) + LoginThrottle::kMemory).count(), 1000)
        << "old failures are forgotten";
}

TEST_F(FtpHostileTest, OverlappingUploadsOfOneNameLeaveOneWholeFile)
{
    // Different letters and lengths, so that a mixture of the two uploads would show in the
    // content or in the size.
    const std::string first = std::string(300000, 'a'), second = std::string(200000, 'b');
    Client a = loggedInClient();
    Client b = loggedInClient();
    Socket dataA = a.passive();
    Socket dataB = b.passive();
    ASSERT_TRUE(dataA.valid() && dataB.valid());
    ASSERT_EQ(a.command("STOR same.bin"), "150 Opening BINARY mode data connection for 'same.bin'.");
    ASSERT_EQ(b.command("STOR same.bin"), "150 Opening BINARY mode data connection for 'same.bin'.");
    // The uploads are interleaved: part of the first, all of the second, then the rest of the
    // first. Writing both straight into one file would mix them.
    dataA.sendAll(first.substr(0, 100000));
    dataB.sendAll(second);
    dataA.sendAll(first.substr(100000));
    dataB.close();
    // This reply is read before the first upload's data connection closes, so the first is certain
    // to complete last and its content is the one to expect.
    EXPECT_EQ(b.readReply(), "226 Transfer complete.");
    dataA.close();
    EXPECT_EQ(a.readReply(), "226 Transfer complete.");
    // Compared inside EXPECT_TRUE so that a mismatch does not print hundreds of thousands of
    // bytes.
    EXPECT_TRUE(readFile(media("same.bin")) == first) << "the last complete upload, whole";
    // mediaNames() includes hidden files, so a temporary file left over from either upload would
    // show up here.
    EXPECT_EQ(mediaNames(), (std::vector<std::string> { "same.bin" }));

    // A replacement broken off by the client leaves the old file.
    Socket data = a.passive();
    ASSERT_EQ(a.command("STOR same.bin"), "150 Opening BINARY mode data connection for 'same.bin'.");
    data.sendAll(std::string(50000, 'c'));
    // An orderly close is how FTP marks the end of a file, and close() above does end in a 226.
    // Only an abortive end lets the server tell a broken upload from a complete one.
    data.reset();
    EXPECT_EQ(a.readReply(), "426 Connection closed; transfer aborted.");
    EXPECT_TRUE(readFile(media("same.bin")) == first);
    EXPECT_EQ(mediaNames(), (std::vector<std::string> { "same.bin" }));
    EXPECT_EQ(a.command("NOOP"), "200 NOOP command successful.");
}

TEST_F(FtpHostileTest, CommandsWithoutANameChangeNothing)
{
    fs::create_directories(media("folder/inner"));
    writeFile(media("folder/keep.txt"), "keep");
    Client client = loggedInClient();
    // The client stands inside the folder on purpose: if a missing name were taken to mean the
    // current folder, DELE would remove this folder and the file in it.
    ASSERT_EQ(client.command("CWD folder"), "250 CWD command successful.");
    // Words that are only options or blanks count as no name at all, so "DELE -r -f" must be
    // refused just like a bare "DELE".
    for (const char* command : { "DELE", "DELE -r", "DELE  ", "DELE -r -f", "RNFR", "RNTO", "MKD", "SIZE", "RETR" }) {
        SCOPED_TRACE(command);
        EXPECT_EQ(client.command(command), "501 Syntax error in parameters or arguments.");
        EXPECT_EQ(readFile(media("folder/keep.txt")), "keep");
        EXPECT_TRUE(fs::is_directory(media("folder/inner")));
    }
    EXPECT_EQ(client.command("PWD"), "257 \"/folder/\" is the current directory.");
}

TEST_F(FtpHostileTest, AHugeListingOrDeletionDoesNotHoldUpOtherClients)
{
    // Enough entries that listing or removing them takes far longer than one command.
    constexpr int kEntries = 100000;
    fs::create_directories(media("huge"));
    std::string output;
    // The path is passed as an argument, not pasted into the script. The line break inside the
    // quotes is needed, because Python does not allow a for statement after a semicolon.
    ASSERT_EQ(testsupport::run("python3 -c 'import os,sys\nfor i in range(" + std::to_string(kEntries)
                      + "): os.close(os.open(sys.argv[1] + \"/f%06d\" % i, os.O_CREAT | os.O_WRONLY))' '"
                      + media("huge") + "' 2>&1",
                  &output),
        0)
        << output;
    Client busy = loggedInClient();
    Client other = loggedInClient();
    const struct {
        const char* command;
        const char* started; // logged when the work begins
    } cases[] = { { "LIST huge", "FTP: listing " }, { "DELE huge", "FTP: removing " } };
    for (const auto& c : cases) {
        const char* command = c.command;
        SCOPED_TRACE(command);
        Socket data = busy.passive();
        ASSERT_TRUE(data.valid());
        // send() and not command(), which would wait for the reply and so for the work this test
        // wants to overlap.
        busy.send(command);
        // Waiting for the log line proves that the work has begun. Without it the NOOP below could
        // be answered before the server had even read the long command.
        ASSERT_TRUE(eventually([&] { return logText().find(c.started) != std::string::npos; }));
        // The other client is answered while the long command still runs: its reply has
        // not been sent yet when the other's comes.
        EXPECT_EQ(other.command("NOOP"), "200 NOOP command successful.");
        char peek[1];
        // MSG_PEEK leaves a byte that has arrived for readReply() below, and MSG_DONTWAIT makes
        // recv return -1 when there is none. A result of 1 means that the long command has already
        // replied.
        const ssize_t waiting = ::recv(busy.socket().fd(), peek, 1, MSG_DONTWAIT | MSG_PEEK);
        EXPECT_LT(waiting, 1) << "the long command finished before another client was served";
        if (std::string(command) == "LIST huge") {
            // The peek above also covers this 150: it must not come before the slow part of LIST
            // is over.
            EXPECT_EQ(busy.readReply(), "150 Opening ASCII mode data connection for '/bin/ls'.");
            const std::string listing = data.readAll();
            EXPECT_EQ(listing.rfind("total " + std::to_string(kEntries) + "\r\n", 0), 0u);
            EXPECT_EQ(busy.readReply(), "226 Transfer complete.");
        } else {
            EXPECT_EQ(busy.readReply(), "250 DELE command successful.");
            EXPECT_FALSE(fs::exists(media("huge")));
        }
    }
}

} // namespace
