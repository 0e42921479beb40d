// Clients that try to fill the disk through the upload page, on a small file system of the
// test's own: an upload that would leave less than the reserve free gets the page's failure
// message and leaves nothing behind, refused before its body when it announces its size.

#include "HttpTestServer.h"

#include "network/UI/DiskReserve.h"
#include "tests/support/SmallFileSystem.h"

namespace {

using namespace httptest;

constexpr uint64_t kDiskBytes = 32 << 20;
constexpr uint64_t kMargin = 256 << 10;
constexpr const char* kBoundary = "zvBoundaryFullDisk";

class HttpFullDiskTest : public ServerFixture {
protected:
    void SetUp() override
    {
        // The server's threads must not exist yet when the file system is mounted.
        const std::string folder = home_.path() + "/Documents/Media";
        fs::create_directories(folder);
        disk_ = std::make_unique<testsupport::SmallFileSystem>(folder, kDiskBytes);
        if (!disk_->mounted())
            GTEST_SKIP() << "no small file system for the test: " << disk_->error();
        ServerFixture::SetUp();
        ASSERT_EQ(media, folder);
    }
    void TearDown() override
    {
        ServerFixture::TearDown();
        disk_.reset();
    }
    uint64_t room() const { return disk_->freeBytes() - diskreserve::reserveFor(disk_->totalBytes()); }
    // The media folder's names but the thumbnails folder the page needs.
    std::vector<std::string> uploadedNames() const
    {
        std::vector<std::string> names = mediaNames();
        std::erase(names, ".Thumbnails");
        return names;
    }
    // The multipart framing before and after the content of one file.
    static std::pair<std::string, std::string> framing()
    {
        const std::string body = multipartBody(kBoundary, { { "big.bin", "" } });
        const size_t content = body.find("\r\n\r\n") + 4;
        return { body.substr(0, content), body.substr(content) };
    }

    std::unique_ptr<testsupport::SmallFileSystem> disk_;
};

TEST_F(HttpFullDiskTest, AnnouncedBodiesThatWouldEatIntoTheReserveAreRefusedUnread)
{
    const struct {
        const char* name;
        uint64_t size;
        int status;
        const char* message;
    } cases[] = {
        { "leaves the reserve", room() - kMargin, 200, "Upload OK!" },
        { "runs into the reserve", room() + kMargin, 507, "Upload failed!" },
        { "is larger than the disk", disk_->totalBytes() + kMargin, 507, "Upload failed!" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t before = disk_->freeBytes();
        const auto [opening, closing] = framing();
        // The client waits for the server's word before it sends the body, as browsers and
        // curl do for a large one.
        const int fd = connectLoopback(server.listeningPort());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(sendAll(fd,
            "POST /upload.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nExpect: 100-continue\r\n"
            "Content-Type: multipart/form-data; boundary="
                + std::string(kBoundary)
                + "\r\nContent-Length: " + std::to_string(opening.size() + c.size + closing.size()) + "\r\n\r\n"));
        std::string data;
        char buffer[65536];
        ssize_t n;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
            data.append(buffer, static_cast<size_t>(n));
            if (data == "HTTP/1.1 100 Continue\r\n\r\n") {
                data.clear();
                ASSERT_TRUE(sendAll(fd, opening + std::string(c.size, 'x') + closing));
            }
        }
        ::close(fd);
        const Reply reply = parseReply(data);
        EXPECT_EQ(reply.status, c.status) << reply.headers;
        EXPECT_NE(reply.body.find(c.message), std::string::npos) << reply.body;
        if (c.status == 200) {
            EXPECT_EQ(fs::file_size(media + "/big.bin"), c.size);
            fs::remove(media + "/big.bin");
        } else {
            EXPECT_TRUE(uploadedNames().empty());
            EXPECT_EQ(disk_->freeBytes(), before);
        }
    }
}

TEST_F(HttpFullDiskTest, ABodyOfUnknownSizeIsStoppedAtTheReserve)
{
    const uint64_t before = disk_->freeBytes();
    const auto [opening, closing] = framing();
    const std::string content(room() + kMargin, 'x');
    const std::string body = opening + content + closing;
    std::string chunked;
    constexpr size_t kChunk = 1 << 20;
    for (size_t at = 0; at < body.size(); at += kChunk) {
        const std::string piece = body.substr(at, kChunk);
        char size[32];
        snprintf(size, sizeof size, "%zx\r\n", piece.size());
        chunked += size + piece + "\r\n";
    }
    chunked += "0\r\n\r\n";
    const Reply reply = exchange(server.listeningPort(),
        "POST /upload.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n"
        "Content-Type: multipart/form-data; boundary="
            + std::string(kBoundary) + "\r\n\r\n" + chunked);
    EXPECT_NE(reply.body.find("Upload failed!"), std::string::npos) << reply.status << "\n" << reply.body;
    EXPECT_EQ(reply.body.find("Upload OK!"), std::string::npos);
    EXPECT_TRUE(uploadedNames().empty());
    EXPECT_EQ(disk_->freeBytes(), before);
}

} // namespace
