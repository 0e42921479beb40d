// The resumable downloader against a real HTTP(S) server on loopback: which part of a file it
// asks for, when the reply replaces or continues the destination, failures that must not look
// like success, cancel with and without resume, the progress alert and the login challenge.

#include "network/cloud/CloudRequest.h"
#include "network/cloud/DownloadCredentials.h"
#include "network/cloud/DownloadProgressBar.h"
#include "platform/foundation/FileManager.h"
#include "platform/security/Keychain.h"
#include "shell/PathTable.h"
#include "shell/UIStrings.h"
#include "tests/platform/foundation/HttpTestServer.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using foundation::URLError;
using httptest::HttpTestServer;
using testsupport::UiHarness;

namespace {

// The labels count in this unit: 2 * kMiB bytes show as "2.00 MB".
constexpr int64_t kMiB = 1048576;

// Plays the part of a browser: delegate of the download and of its alert; it cancels on the
// alert's button and lets go of the download as soon as it has ended.
struct Caller : DownloadProgressBarDelegate, ui::AlertViewDelegate {
    // The reference that keeps the download alive. Each ending below resets it from inside the
    // download's own callback, so the download has to survive losing its owner there.
    std::shared_ptr<DownloadProgressBar> progressBar;
    // One entry for each ending reported. The tests compare the whole list, so a second report
    // after the first would show up.
    std::vector<std::string> events;
    std::string path;
    foundation::Data data;
    std::optional<URLError> error;

    void downloadCompleteWithPath(DownloadProgressBar&, const std::string& p) override
    {
        events.push_back("path");
        // Copied before the reset, since the reference may point into the download that the reset
        // can destroy.
        path = p;
        progressBar.reset();
    }
    void downloadCompleteWithData(DownloadProgressBar&, const foundation::Data& d) override
    {
        events.push_back("data");
        data = d;
        progressBar.reset();
    }
    void downloadFailedWithError(DownloadProgressBar&, const URLError& e) override
    {
        events.push_back("fail");
        error = e;
        progressBar.reset();
    }
    void alertViewClickedButtonAtIndex(ui::AlertView&, int index) override
    {
        clicks.push_back(index);
        // A click on another button, or one that comes after the download has ended and been
        // released, is recorded and does nothing more.
        if (index != 0 || !progressBar)
            return;
        events.push_back("cancelled");
        progressBar->cancel();
        progressBar.reset();
    }
    void alertViewDidDismissWithButtonIndex(ui::AlertView&, int index) override { dismissals.push_back(index); }
    // Any ending counts, a cancel and a failure included. Which one it was is left for the test to
    // check.
    bool ended() const { return !events.empty(); }
    // Clicks and dismissals are kept apart because an alert closed from code reports a dismissal
    // without a click.
    std::vector<int> clicks;
    std::vector<int> dismissals;
};

ui::Point centre(ui::View* v)
{
    ui::Rect r = v->convertRectToView(v->bounds(), nullptr);
    return { r.midX(), r.midY() };
}

// Files of this process may not grow past `bytes` while it lives: a write beyond fails with
// EFBIG, as on a full disk.
struct FileSizeLimit {
    // The limit holds for the whole process and not just for the download, so the object should
    // live no longer than the transfer under test.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        // This comes before the limit is lowered: by default SIGXFSZ ends the process, and only
        // when it is ignored does the write return EFBIG.
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        // Only the soft limit changes. The hard limit stays where it was, so the destructor can
        // raise the soft one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The reverse of the constructor's order, so the signal is still ignored for as long as
        // the low limit holds.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    rlimit saved {};
    void (*previous)(int) = nullptr;
};

// Returns the range field of each logged request from index `from` on. Tests that run several
// cases against one server pass the count from before the case, so earlier requests are left out.
std::vector<std::string> rangesAsked(const HttpTestServer& server, size_t from = 0)
{
    std::vector<std::string> ranges;
    auto requests = server.requests();
    for (size_t i = from; i < requests.size(); ++i) {
        // The value lies between "|range=", which is 7 characters long, and "|auth=". A log line
        // with "|range=bytes=0-|auth=" gives "bytes=0-". Both fields have to be in the line, in
        // this order.
        auto at = requests[i].find("|range=");
        auto end = requests[i].find("|auth=");
        ranges.push_back(requests[i].substr(at + 7, end - at - 7));
    }
    return ranges;
}

// Each test starts a download into `files`, runs the UI loop until its Caller has an event, and
// then compares the server's log, the destination and the temporary folder. The server and both
// folders last for a whole test, so a loop over cases has to clear the destination itself.
class Download : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server.started())
            GTEST_SKIP() << server.error();
        // Temporary files go where the test can see what is left behind.
        setenv("TMPDIR", temp.path().c_str(), 1);
        // Stored passwords go to a keychain in memory, so the tests neither read nor change the
        // one of the user who runs them.
        security::Keychain::setShared(security::Keychain::makeMemoryKeychain());
        ASSERT_TRUE(fill_path_table());
        load_ui_strings(0);
    }
    // The variable belongs to the process, and the folder it names is deleted with the fixture.
    // Left set, it would send later tests to a folder that is gone.
    void TearDown() override { unsetenv("TMPDIR"); }

    // The download is already running when this returns. It is given the caller as a bare pointer,
    // so the caller has to outlive it or release it first.
    void start(Caller& caller, const std::string& url, const std::string& destination, bool resume = true)
    {
        caller.progressBar = DownloadProgressBar::createAndStartWithURLDelegateMessageFilenameResume(
            url, &caller, "Downloading \"file\"...", destination, resume);
    }

    // False means that nothing had ended in the time allowed. The tests assert on it, because
    // their later checks make sense only for a finished download.
    bool finish(Caller& caller, double seconds = 10)
    {
        bool ended = ui.runUntil([&] { return caller.ended(); }, seconds);
        // The alert is still closing when the ending is reported. Settling lets that finish before
        // a test looks at visible alerts or dismissals.
        ui.settle();
        return ended;
    }

    // Walks the temporary folder with its subfolders and returns full paths, so a failed
    // comparison names what was left behind.
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> names;
        for (auto& entry : std::filesystem::recursive_directory_iterator(temp.path()))
            names.push_back(entry.path().string());
        return names;
    }

    // A missing file gives nullopt and an empty one gives "", so a destination that was never
    // created is not taken for an empty one.
    std::optional<std::string> contents(const std::string& path) const
    {
        if (!std::filesystem::exists(path))
            return std::nullopt;
        return testsupport::readFile(path);
    }

    UiHarness ui;
    HttpTestServer server;
    testsupport::TempDir files;
    testsupport::TempDir temp;
};

} // namespace

TEST_F(Download, AsksForTheRestAndReplacesOrContinuesTheFile)
{
    // Shorter resources are prefixes of longer ones. The first 1000 bytes followed by the server's
    // bytes from 1000 on must therefore equal all 1500.
    const std::string full = HttpTestServer::resource(1500);
    const std::string partial = HttpTestServer::resource(1000);
    struct Case {
        const char* name;
        std::optional<std::string> existing;
        std::string path;
        std::vector<std::string> ranges;
        std::optional<std::string> result; // the destination afterwards
        int error; // 0: success
    };
    // shift moves the start of the 206 away from the offset asked for. After 1000 bytes, -1000
    // gives a reply from 0, which replaces the file. With -100 the reply starts at 900 and fits
    // nowhere, so the download asks again from 0. With 100 the reply to that second request is out
    // of place too, so it fails with code 206 and the partial file stays. HTTP failures carry the
    // status as their error code.
    const Case cases[] = {
        { "no file, the whole reply becomes it", std::nullopt, "/file?size=1500", { "bytes=0-" }, full, 0 },
        { "a 206 of 500 continues 1000 bytes", partial, "/file?size=1500", { "bytes=1000-" }, full, 0 },
        { "a 200 replaces the partial file", partial, "/file?size=1500&mode=full", { "bytes=1000-" }, full, 0 },
        { "a 206 from 0 replaces the partial file", partial, "/file?size=1500&shift=-1000", { "bytes=1000-" }, full,
            0 },
        { "a 206 at another offset starts over", partial, "/file?size=1500&shift=-100", { "bytes=1000-", "bytes=0-" },
            full, 0 },
        { "a 206 never at the offset fails", partial, "/file?size=1500&shift=100", { "bytes=1000-", "bytes=0-" },
            partial, 206 },
        { "no length announced", std::nullopt, "/file?size=1500&mode=nolength", { "bytes=0-" }, full, 0 },
        { "404 is a failure", partial, "/status?code=404", { "bytes=1000-" }, partial, 404 },
        // "bytes */1500" for a file of 1500 bytes: nothing was missing.
        { "416 for a file already whole completes", full, "/file?size=1500", { "bytes=1500-" }, full, 0 },
        { "416 for a file longer than the server's starts over", HttpTestServer::resource(2000), "/file?size=1500",
            { "bytes=2000-", "bytes=0-" }, full, 0 },
        { "a dropped connection", std::nullopt, "/file?size=100000&mode=drop", { "bytes=0-" }, std::nullopt,
            foundation::URLErrorNetworkConnectionLost },
        { "a redirect to ftp is refused", partial, "/redirect?to=ftp://127.0.0.1:1/x", { "bytes=1000-" }, partial,
            foundation::URLErrorUnsupportedURL },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string destination = files / "movie.avi";
        // All the cases share one destination, so what the case before left there must go first.
        std::filesystem::remove(destination);
        if (c.existing)
            testsupport::writeFile(destination, *c.existing);
        // The server's log grows through all the cases. This count marks where the requests of
        // this one begin.
        size_t before = server.requests().size();
        Caller caller;
        start(caller, server.url(c.path), destination);
        ASSERT_TRUE(finish(caller));

        EXPECT_EQ(rangesAsked(server, before), c.ranges);
        // Exactly one report is expected, even in the cases that need two requests.
        EXPECT_EQ(caller.events, std::vector<std::string> { c.error ? "fail" : "path" });
        if (c.error) {
            ASSERT_TRUE(caller.error);
            EXPECT_EQ(caller.error->code, c.error);
        } else {
            EXPECT_EQ(caller.path, destination);
        }
        auto result = contents(destination);
        EXPECT_EQ(result.has_value(), c.result.has_value());
        if (result && c.result) {
            // Compared inside EXPECT_TRUE so that a mismatch prints the size and not the whole
            // content of both files.
            EXPECT_TRUE(*result == *c.result) << "destination of " << result->size() << " bytes";
        }
        // Closed from code as if button 0 were chosen: no cancel reaches the handler. (After a
        // failure the fade outlives the download the caller let go of, so only a success is
        // sure to report the dismissal.)
        EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
        EXPECT_TRUE(caller.clicks.empty());
        if (!c.error) {
            EXPECT_EQ(caller.dismissals, std::vector<int> { 0 });
        }
        EXPECT_EQ(leftovers(), std::vector<std::string> {});
    }
}

TEST_F(Download, ATemporaryFolderOnAnotherFileSystemStillBecomesTheFile)
{
    // Memory-backed /dev/shm against the disk of the test's folders.
    struct stat shm, disk;
    // A file cannot be renamed from one file system to another, so a temporary file there has to
    // reach its destination by another way. If both folders were on the same device, the rename
    // would succeed and that way would not be tried, hence the skip.
    if (stat("/dev/shm", &shm) != 0 || stat(files.path().c_str(), &disk) != 0 || shm.st_dev == disk.st_dev
        || access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second file system for temporary files";
    std::string other = "/dev/shm/zvtest-XXXXXX";
    // mkdtemp writes the name it chose over the X's, so `other` holds the real path from here on.
    ASSERT_NE(mkdtemp(other.data()), nullptr);
    // Replaces the folder that SetUp chose. TearDown unsets the variable again.
    setenv("TMPDIR", other.c_str(), 1);
    const std::string full = HttpTestServer::resource(1500);
    struct Case {
        const char* name;
        std::optional<std::string> existing;
        std::string path;
    };
    // The three ways a finished reply reaches the destination: as a new file, in place of an old
    // one, and appended to one. Each has to work when the temporary file is on another device.
    const Case cases[] = {
        { "no file", std::nullopt, "/file?size=1500" },
        { "a 200 over a partial file", HttpTestServer::resource(1000), "/file?size=1500&mode=full" },
        { "a 206 after a partial file", HttpTestServer::resource(1000), "/file?size=1500" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string destination = files / "movie.avi";
        std::filesystem::remove(destination);
        if (c.existing) {
            testsupport::writeFile(destination, *c.existing);
        }
        Caller caller;
        start(caller, server.url(c.path), destination);
        ASSERT_TRUE(finish(caller));
        EXPECT_EQ(caller.events, std::vector<std::string> { "path" });
        EXPECT_TRUE(testsupport::readFile(destination) == full);
        // Nothing left beside the destination or in the temporary folder.
        EXPECT_EQ(*foundation::FileManager::defaultManager().contentsOfDirectoryAtPath(files.path()),
            std::vector<std::string> { "movie.avi" });
        EXPECT_EQ(
            *foundation::FileManager::defaultManager().contentsOfDirectoryAtPath(other), std::vector<std::string> {});
    }
    // This folder is outside the fixture's own temporary folders, so the test has to remove it.
    std::filesystem::remove_all(other);
}

TEST_F(Download, APartialFileOf2GiBOrMoreIsAskedForFromItsWholeSize)
{
    // A sparse file takes no room on disk.
    std::string destination = files / "big.mkv";
    // 2147483648 + 1000 = 2147484648, which is more than a signed 32-bit number can hold. Such a
    // number would turn negative and spoil the range header.
    const int64_t size = (int64_t(1) << 31) + 1000;
    // truncate needs a file that exists, so an empty one is made first and then stretched.
    testsupport::writeFile(destination, "");
    ASSERT_EQ(truncate(destination.c_str(), size), 0);
    Caller caller;
    // The 404 ends the download without any content. What matters here is the range that was asked
    // for, and that the big file is left alone.
    start(caller, server.url("/status?code=404"), destination);
    ASSERT_TRUE(finish(caller));
    EXPECT_EQ(rangesAsked(server), std::vector<std::string> { "bytes=2147484648-" });
    // The offset is also kept in this global, which must be as wide as the one in the header.
    EXPECT_EQ(download_resume_offset, size);
    EXPECT_EQ(caller.events, std::vector<std::string> { "fail" });
    EXPECT_EQ(std::filesystem::file_size(destination), uint64_t(size));
}

TEST_F(Download, FilesThatCannotBeWrittenAreFailures)
{
    const std::string partial = HttpTestServer::resource(1000);
    struct Case {
        const char* name;
        std::string destination;
        const char* tmpdir; // empty: the test's own
        rlim_t fileSizeLimit;
        int error;
    };
    // Each row fails at a different point: creating the temporary file, reaching the destination,
    // and writing in the middle of the reply. In the last one 300000 bytes are sent and the file
    // may hold 100000. The code expected is the errno of the failed operation.
    const Case cases[] = {
        { "no temporary folder", files / "movie.avi", "/nonexistent/tmp", RLIM_INFINITY, ENOENT },
        { "destination folder missing", files / "gone/movie.avi", "", RLIM_INFINITY, ENOENT },
        { "the temporary file cannot grow mid-reply", files / "movie.avi", "", 100000, EFBIG },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.tmpdir)
            setenv("TMPDIR", c.tmpdir, 1);
        else
            setenv("TMPDIR", temp.path().c_str(), 1);
        // A partial file is there in every case, even where the destination is a different path,
        // and no failure may change it.
        std::string other = files / "movie.avi";
        testsupport::writeFile(other, partial);
        Caller caller;
        {
            // The inner block ends the limit before the checks and before the next case writes its
            // own files.
            FileSizeLimit limit(c.fileSizeLimit);
            start(caller, server.url("/file?size=300000"), c.destination);
            ASSERT_TRUE(finish(caller));
        }
        EXPECT_EQ(caller.events, std::vector<std::string> { "fail" });
        ASSERT_TRUE(caller.error);
        EXPECT_EQ(caller.error->domain, DownloadProgressBar::kFileErrorDomain);
        EXPECT_EQ(caller.error->code, c.error);
        // The missing folder is not created for the download: it stays missing and the failure is
        // reported.
        EXPECT_FALSE(std::filesystem::exists(files / "gone"));
        EXPECT_EQ(testsupport::readFile(other), partial);
        EXPECT_EQ(leftovers(), std::vector<std::string> {});
    }
}

TEST_F(Download, WithoutADestinationTheReplyStaysInMemory)
{
    struct Case {
        std::string path;
        std::string data;
        int error;
    };
    const Case cases[] = {
        { "/file?size=1500", HttpTestServer::resource(1500), 0 },
        { "/status?code=500", "", 500 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        size_t before = server.requests().size();
        Caller caller;
        start(caller, server.url(c.path), "");
        // A second reference, because the caller lets go of its own when the download ends and the
        // progress view is examined after that.
        auto download = caller.progressBar;
        ASSERT_TRUE(finish(caller));
        // The range header is sent even when nothing can be resumed, and then it asks for
        // everything from 0.
        EXPECT_EQ(rangesAsked(server, before), std::vector<std::string> { "bytes=0-" });
        EXPECT_EQ(caller.events, std::vector<std::string> { c.error ? "fail" : "data" });
        EXPECT_EQ(std::string(caller.data.begin(), caller.data.end()), c.data);
        if (c.error) {
            ASSERT_TRUE(caller.error);
            EXPECT_EQ(caller.error->domain, DownloadProgressBar::kHTTPErrorDomain);
            EXPECT_EQ(caller.error->code, c.error);
        }
        // The bar follows what is written to a file, so for a reply held in memory it does not
        // move, not even on success.
        EXPECT_EQ(download->progressView()->progress(), 0.0f);
        EXPECT_EQ(leftovers(), std::vector<std::string> {});
    }
}

TEST_F(Download, InMemoryAReplyLongerThanTheCapFailsBeforeItIsHeld)
{
    const size_t cap = DownloadProgressBar::kMaxDataBytes;
    const std::string size = "/file?size=" + std::to_string(cap + 1);
    struct Case {
        std::string path;
        bool fits;
    };
    // A reply of exactly the cap is still accepted and one byte more is not. The last row leaves
    // out the length, so the limit must hold for the bytes that arrive as well as for the size
    // announced.
    const Case cases[] = {
        { "/file?size=" + std::to_string(cap), true }, { size, false }, // refused at its announced length
        { size + "&mode=nolength", false }, // refused once past the cap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Caller caller;
        start(caller, server.url(c.path), "");
        // These replies are far larger than the others, so they get 60 seconds in place of the
        // usual 10.
        ASSERT_TRUE(finish(caller, 60));
        EXPECT_EQ(caller.events, std::vector<std::string> { c.fits ? "data" : "fail" });
        EXPECT_EQ(caller.data.size(), c.fits ? cap : 0u);
        if (c.fits)
            EXPECT_TRUE(std::string(caller.data.begin(), caller.data.end()) == HttpTestServer::resource(cap));
        else {
            ASSERT_TRUE(caller.error);
            // The size limit is reported in the URL error domain with the code that CloudRequest
            // uses, and not as a file or HTTP error.
            EXPECT_EQ(caller.error->domain, foundation::URLErrorDomain);
            EXPECT_EQ(caller.error->code, CloudRequest::kReplyTooLarge);
            EXPECT_NE(caller.error->description.find("16 MB"), std::string::npos) << caller.error->description;
        }
        EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
        EXPECT_EQ(leftovers(), std::vector<std::string> {});
    }
}

TEST_F(Download, CancelKeepsTheReceivedPartOnlyWhenResumable)
{
    // Much larger than the part that is sent before the stall, so the download cannot finish
    // before the cancel.
    constexpr size_t kSize = 100000;
    // The server pauses after this many bytes of the body, which makes the amount received at the
    // moment of the cancel a known number.
    constexpr size_t kStall = 1000;
    struct Case {
        const char* name;
        std::optional<size_t> existing;
        const char* mode;
        bool resume;
        std::optional<size_t> kept; // the prefix of the file left after the cancel
    };
    // With resume the longer content wins. After a 206 the 1000 bytes received are added to the
    // 1000 on disk, which makes 2000. A 200 starts from the beginning, so its 1000 bytes replace a
    // file of 500 but not one of 1500, where replacing would lose progress. Without resume the
    // received part is thrown away and the destination stays as it was.
    const Case cases[] = {
        { "resume, no file: the part becomes the file", std::nullopt, "range", true, kStall },
        { "resume, after a 206: the part is appended", 1000, "range", true, 1000 + kStall },
        { "resume, a 200 longer than the file replaces it", 500, "full", true, kStall },
        { "resume, a 200 shorter than the file leaves it", 1500, "full", true, 1500 },
        { "no resume, file present: untouched", 1000, "range", false, 1000 },
        { "no resume, no file: none", std::nullopt, "range", false, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string destination = files / "movie.avi";
        std::filesystem::remove(destination);
        if (c.existing)
            testsupport::writeFile(destination, HttpTestServer::resource(*c.existing));
        std::string query = "/file?size=" + std::to_string(kSize) + "&mode=" + c.mode;
        Caller caller;
        start(caller, server.url(query + "&stall=" + std::to_string(kStall)), destination, c.resume);
        // Cancelling makes the caller drop its reference, and the alert of this download is still
        // needed afterwards.
        auto download = caller.progressBar;
        // The cancel must not come before the whole part has arrived, or the size kept would vary
        // from run to run.
        ASSERT_TRUE(ui.runUntil([&] { return download->bytesDownloaded() >= int64_t(kStall); }, 10));
        ui.settle();
        // A real tap on Cancel, so the cancel takes the path through Caller's click handler. The
        // settle before it lets the alert come to rest, so that the button is where its frame
        // says.
        ui.tap(centre(download->progressAlert()->buttonAtIndex(0)));
        // A write or a report after the cancel would come from the connection's thread, on real
        // time: the shortest wait that lets one through.
        ui.runFor(0.3);
        ui.settle();
        // Caller itself adds "cancelled". The download must add nothing to it: a cancel is
        // reported neither as a failure nor as a completion.
        EXPECT_EQ(caller.events, std::vector<std::string> { "cancelled" });
        EXPECT_FALSE(download->progressAlert()->isVisible());
        auto kept = contents(destination);
        EXPECT_EQ(kept.has_value(), c.kept.has_value());
        if (kept && c.kept) {
            EXPECT_TRUE(*kept == HttpTestServer::resource(*c.kept)) << "kept " << kept->size() << " bytes";
        }
        EXPECT_EQ(leftovers(), std::vector<std::string> {});
        // The last reference goes here, so nothing of the first download is alive when the second
        // one starts on the same file.
        download.reset();

        // The next download of that destination asks for what is missing and completes it.
        size_t before = server.requests().size();
        Caller again;
        start(again, server.url(query), destination, c.resume);
        ASSERT_TRUE(finish(again));
        EXPECT_EQ(again.events, std::vector<std::string> { "path" });
        // The range starts at the size of what was kept, for example "bytes=2000-" after the 206
        // case. Without resume an existing file of 1000 bytes still gives "bytes=1000-": the flag
        // decides what a cancel keeps and not where a download begins.
        EXPECT_EQ(rangesAsked(server, before),
            std::vector<std::string> { "bytes=" + std::to_string(c.kept.value_or(0)) + "-" });
        EXPECT_TRUE(testsupport::readFile(destination) == HttpTestServer::resource(kSize));
    }
}

// Letting go of the last reference is not the same as cancel(). Even with resume on, the 1000
// bytes received are dropped and the destination keeps its old content.
TEST_F(Download, ReleasingARunningDownloadAbandonsItQuietly)
{
    std::string destination = files / "movie.avi";
    const std::string partial = HttpTestServer::resource(1000);
    testsupport::writeFile(destination, partial);
    Caller caller;
    start(caller, server.url("/file?size=100000&stall=1000"), destination, true);
    // A weak reference, so that the test does not keep the alert alive itself and hide a failure
    // to clean it up.
    std::weak_ptr<ui::AlertView> alert = caller.progressBar->progressAlert();
    ASSERT_TRUE(ui.runUntil([&] { return caller.progressBar->bytesDownloaded() >= 1000; }, 10));
    caller.progressBar.reset();
    // A report after the release would come from the connection's thread, on real time: the
    // shortest wait that lets one through.
    ui.runFor(0.3);
    ui.settle();
    EXPECT_TRUE(caller.events.empty());
    EXPECT_TRUE(caller.dismissals.empty());
    // The alert may be destroyed already or may merely be hidden. Either will do, so long as it is
    // no longer on screen.
    EXPECT_TRUE(alert.expired() || !alert.lock()->isVisible());
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    // The bytes received were headed for this file, so unchanged content shows that none of them
    // was appended on the way out.
    EXPECT_EQ(testsupport::readFile(destination), partial);
    EXPECT_EQ(leftovers(), std::vector<std::string> {});
}

TEST_F(Download, TheAlertShowsTheBarAndTheMegabytes)
{
    struct Case {
        const char* name;
        std::optional<int64_t> existing;
        bool toFile;
        std::string path;
        const char* label;
        float bar;
        // The length of this reply and not of the complete file: after a 206 that continues 1 MiB
        // of a 3 MiB file it is 2 MiB, and -1 when no length was announced.
        int64_t total;
    };
    // The server pauses after 1 MiB, so the label and the bar come to rest at values that can be
    // compared.
    const std::string stall = "&stall=" + std::to_string(kMiB);
    // For the 206 the part on disk is added to both figures: 1 + 1 of 1 + 2 MiB gives "2.00 MB of
    // 3.00 MB" and a bar at 2/3. For a 200 the old file counts for nothing, which gives 1 of 3. In
    // memory the total is known but the count shown stays at 0.
    const Case cases[] = {
        { "a 206 counts from the partial file", kMiB, true, "/file?size=3145728" + stall, "2.00 MB of 3.00 MB",
            2.0f / 3.0f, 2 * kMiB },
        { "a 200 counts from 0", kMiB, true, "/file?size=3145728&mode=full" + stall, "1.00 MB of 3.00 MB", 1.0f / 3.0f,
            3 * kMiB },
        { "no length: the count alone", std::nullopt, true, "/file?size=3145728&mode=nolength" + stall, "1.00 MB", 0.0f,
            -1 },
        { "in memory the bar stays at 0", std::nullopt, false, "/file?size=3145728" + stall, "0.00 MB of 3.00 MB", 0.0f,
            3 * kMiB },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string destination = files / "movie.avi";
        std::filesystem::remove(destination);
        if (c.existing)
            testsupport::writeFile(destination, HttpTestServer::resource(*c.existing));
        Caller caller;
        start(caller, server.url(c.path), c.toFile ? destination : "");
        auto download = caller.progressBar;
        auto alert = download->progressAlert();
        // Bytes bound for a file are counted in bytesDownloaded, and those held in memory are seen
        // in the size of fileData. The sum serves both kinds of case.
        ASSERT_TRUE(ui.runUntil(
            [&] { return download->bytesDownloaded() + int64_t(download->fileData().size()) >= kMiB; }, 10));
        ui.settle();

        EXPECT_TRUE(alert->isVisible());
        EXPECT_EQ(alert->title(), "Downloading \"file\"...");
        EXPECT_EQ(alert->message(), "\n \n \n");
        EXPECT_EQ(alert->tag(), 1);
        EXPECT_EQ(alert->delegate(), &caller);
        ASSERT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "Cancel");
        EXPECT_EQ(alert->cancelButtonIndex(), 0);
        EXPECT_EQ(download->progressView()->progressViewStyle(), ui::ProgressViewStyle::bar);
        EXPECT_EQ(download->progressView()->frame(), ui::Rect(30, 80, 225, 20));
        // The label is looked up by its tag, so the number 2 has to stay the same in the alert and
        // here.
        auto* label = dynamic_cast<ui::Label*>(alert->viewWithTag(2));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->frame(), ui::Rect(90, 90, 225, 40));
        EXPECT_EQ(label->font().pointSize(), 12);
        // Redrawn with the latest count shortly after the bytes came (not for every piece).
        EXPECT_TRUE(ui.runUntil([&] { return label->text() == c.label; }, 5)) << label->text();
        EXPECT_NEAR(download->progressView()->progress(), c.bar, 1e-6);
        EXPECT_EQ(download->totalFileSize(), c.total);

        // Cancelled from code, the alert goes too, and the caller's handler is not run.
        download->cancel();
        ui.settle();
        EXPECT_FALSE(alert->isVisible());
        // Caller adds "cancelled" only when the alert's button is clicked. An empty list therefore
        // shows that neither the click handler nor a completion callback ran.
        EXPECT_TRUE(caller.events.empty());
    }
}

TEST_F(Download, ChallengesOverHttpAreNotAnswered)
{
    // The stored host, user and password are all the right ones for this server, so plain http is
    // the one reason left not to send them.
    ASSERT_TRUE(DownloadCredentials::setCredentials("127.0.0.1", "zv", "pw"));
    Caller caller;
    start(caller, server.url("/auth?user=zv&pass=pw&size=10"), files / "doc.pdf");
    ASSERT_TRUE(finish(caller));
    EXPECT_EQ(caller.events, std::vector<std::string> { "fail" });
    ASSERT_TRUE(caller.error);
    EXPECT_EQ(caller.error->code, foundation::URLErrorUserCancelledAuthentication);
    // Looks through the whole log, because the password must not have gone out with any request,
    // not just the last.
    for (auto& request : server.requests())
        EXPECT_EQ(request.find("auth=Basic"), std::string::npos) << request;
    EXPECT_FALSE(std::filesystem::exists(files / "doc.pdf"));
}

TEST_F(Download, ChallengesOverHttpsGetTheStoredPasswordOnceAndOnlyForTheConfiguredServer)
{
    testsupport::TempDir certificates;
    std::string certificate, key;
    if (!HttpTestServer::makeCertificate(certificates.path(), &certificate, &key))
        GTEST_SKIP() << "the openssl tool could not make a certificate";
    HttpTestServer::Options options;
    options.certificate = certificate;
    options.key = key;
    HttpTestServer secure(options);
    if (!secure.started())
        GTEST_SKIP() << secure.error();
    // The certificate was made a moment ago and no system store knows it. Without this the
    // connection would fail before any login challenge came.
    foundation::URLConnection::setCertificateAuthorityFile(certificate);
    struct Case {
        const char* name;
        const char* server; // empty: nothing configured
        const char* password;
        bool succeeds;
        int attempts; // requests that carried the password
    };
    // The password goes out when the host matches the configured one, and then once: the wrong one
    // gives a single attempt and a failure, not a loop of challenges. For another host, or with
    // nothing stored, no request carries it.
    const Case cases[] = {
        { "the configured server", "127.0.0.1", "pw", true, 1 },
        { "another server", "files.example", "pw", false, 0 },
        { "a refused password is not tried again", "127.0.0.1", "wrong", false, 1 },
        { "nothing configured", "", "", false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the login of the case before, which the row with nothing configured would
        // otherwise still find.
        DownloadCredentials::clear();
        if (*c.server) {
            ASSERT_TRUE(DownloadCredentials::setCredentials(c.server, "zv", c.password));
        }
        std::string destination = files / "doc.pdf";
        std::filesystem::remove(destination);
        // The log of this server also runs through all the cases, so the attempts are counted from
        // here.
        size_t before = secure.requests().size();
        Caller caller;
        start(caller, secure.url("/auth?user=zv&pass=pw&size=1500"), destination);
        ASSERT_TRUE(finish(caller));
        EXPECT_EQ(caller.events, std::vector<std::string> { c.succeeds ? "path" : "fail" });
        if (c.succeeds) {
            EXPECT_TRUE(testsupport::readFile(destination) == HttpTestServer::resource(1500));
        } else {
            EXPECT_FALSE(std::filesystem::exists(destination));
        }
        auto requests = secure.requests();
        // Counts the requests that carried a Basic login. The ones sent without it, such as the
        // first that draws the challenge, do not count.
        int attempts = 0;
        for (size_t i = before; i < requests.size(); ++i)
            attempts += requests[i].find("auth=Basic ") != std::string::npos;
        EXPECT_EQ(attempts, c.attempts);
    }
    // The setting holds for all URL connections in the process, and the certificate file
    // disappears with its folder when the test ends.
    foundation::URLConnection::setCertificateAuthorityFile("");
}
