// Clients that try to fill the disk over FTP, on a small file system of the test's own: an
// upload that would leave less than the reserve free is refused (452) and leaves nothing behind,
// whether it runs past the reserve while it is written or the disk is already that full.

#include "FtpTestServer.h"

#include "network/UI/DiskReserve.h"
#include "tests/support/SmallFileSystem.h"

#include <filesystem>

namespace {

using namespace ftptest;
using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

constexpr uint64_t kDiskBytes = 32 << 20;
constexpr uint64_t kMargin = 256 << 10;
constexpr const char* kStorageRanOut = "452 Insufficient storage space; transfer aborted.";

class FtpFullDiskTest : public ServerFixture {
protected:
    void SetUp() override
    {
        // The server's threads must not exist yet when the file system is mounted.
        disk_ = std::make_unique<testsupport::SmallFileSystem>(environment.media(), kDiskBytes);
        if (!disk_->mounted())
            GTEST_SKIP() << "no small file system for the test: " << disk_->error();
        ServerFixture::SetUp();
    }
    void TearDown() override
    {
        ServerFixture::TearDown();
        disk_.reset();
    }
    // What uploads may still take.
    uint64_t room() const { return disk_->freeBytes() - diskreserve::reserveFor(disk_->totalBytes()); }
    std::vector<std::string> mediaNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(media()))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // STOR of `size` bytes through a passive connection; the replies after the 150.
    std::string store(Client& client, const std::string& name, uint64_t size)
    {
        Socket data = client.passive();
        if (!data.valid())
            return "no data connection";
        const std::string opening = client.command("STOR " + name);
        if (opening.rfind("150 ", 0) != 0)
            return opening;
        // The server may stop reading part of the way: the rest is not sent.
        data.sendAll(std::string(size, 'x'));
        data.close();
        return client.readReply();
    }

    std::unique_ptr<testsupport::SmallFileSystem> disk_;
};

TEST_F(FtpFullDiskTest, AnUploadMayNotEatIntoTheReserve)
{
    Client client = loggedInClient();
    const uint64_t total = disk_->totalBytes();
    const struct {
        const char* name;
        uint64_t size;
        const char* reply;
    } cases[] = {
        { "leaves the reserve", room() - kMargin, "226 Transfer complete." },
        { "runs into the reserve", room() + kMargin, kStorageRanOut },
        { "is larger than the disk", total + kMargin, kStorageRanOut },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t before = disk_->freeBytes();
        EXPECT_EQ(store(client, "up.bin", c.size), c.reply);
        if (std::string(c.reply) == kStorageRanOut) {
            EXPECT_TRUE(mediaNames().empty());
            EXPECT_EQ(disk_->freeBytes(), before) << "the refused upload's bytes were kept";
        } else {
            EXPECT_EQ(fs::file_size(media("up.bin")), c.size);
            fs::remove(media("up.bin"));
        }
        EXPECT_EQ(client.command("NOOP"), "200 NOOP command successful.");
    }
}

TEST_F(FtpFullDiskTest, ADiskAlreadyAtItsReserveTakesNoUpload)
{
    writeFile(media("filler.bin"), std::string(room() + kMargin, 'f'));
    Client client = loggedInClient();
    Socket data = client.passive();
    ASSERT_TRUE(data.valid());
    EXPECT_EQ(client.command("STOR tiny.txt"), "452 Insufficient storage space.") << "refused before the transfer";
    EXPECT_EQ(mediaNames(), std::vector<std::string> { "filler.bin" });
    // Making room lets uploads in again.
    fs::remove(media("filler.bin"));
    EXPECT_EQ(store(client, "tiny.txt", 10), "226 Transfer complete.");
    EXPECT_EQ(readFile(media("tiny.txt")), std::string(10, 'x'));
}

} // namespace
