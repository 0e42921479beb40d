// The FTP server listening on every IPv6 and IPv4 address at once: an IPv4 client then reaches
// it through an IPv6 socket, and must still get a passive port it can use and a data
// connection taken as its own.

#include "FtpTestServer.h"

namespace {

using namespace ftptest;

class FtpDualStackTest : public ServerFixture {
protected:
    // The server again, on "::".
    bool restartDualStack()
    {
        server.reset();
        std::string error;
        server = FtpServer::initWithPortWithDirNotifyObject(
            0, environment.media(), &delegate, &error, "::", quickLimits());
        return server != nullptr;
    }
};

TEST_F(FtpDualStackTest, AnIPv4ClientGetsAPassivePortAndItsListing)
{
    if (!restartDualStack())
        GTEST_SKIP() << "no IPv6 on this machine";
    testsupport::writeFile(media("seen.txt"), "x");
    Client client = loggedInClient();

    // The reply of PASV can name only an IPv4 address: the control connection's own.
    std::string reply = client.command("PASV");
    ASSERT_EQ(reply.rfind("227 Entering Passive Mode (127,0,0,1,", 0), 0u) << reply;
    unsigned p1 = 0, p2 = 0;
    ASSERT_EQ(sscanf(reply.c_str() + reply.find('(') + 1, "127,0,0,1,%u,%u)", &p1, &p2), 2) << reply;
    Socket data = Socket::connectTo(static_cast<uint16_t>(p1 * 256 + p2));
    ASSERT_TRUE(data.valid());

    // The data connection comes from the same client, whichever socket family brought each.
    client.send("NLST");
    EXPECT_EQ(client.readReply(), "150 Opening ASCII mode data connection for '/bin/ls'.");
    EXPECT_NE(data.readAll().find("seen.txt"), std::string::npos);
    EXPECT_EQ(client.readReply(), "226 Transfer complete.");
}

} // namespace
