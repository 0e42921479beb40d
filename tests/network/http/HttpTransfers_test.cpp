// Downloads and uploads through the server with real clients: curl, Python's http.client,
// and raw requests for names no client would send.

#include "HttpTestServer.h"

#include "network/UI/UploadConnection.h"

#include <csignal>
#include <sstream>
#include <sys/resource.h>
#include <thread>

namespace {

using namespace httptest;
using testsupport::readFile;
using testsupport::writeFile;

// Each test sends requests to the fixture's server over loopback, then compares three results: the
// reply's status and text, the files left in the media folder, and the captured log. The fixture
// starts every test with a fresh folder tree whose media folder holds just `.Thumbnails`, so the
// full listings below also reveal stray temporary files. The two strings here are the result texts
// looked for in the reply page, which joins them in the order of the file parts. Log lines about
// events the client doesn't see finish are waited for before the folder is examined.
constexpr const char* kOK = "Upload OK!";
constexpr const char* kFailed = "Upload failed!";

class HttpTransfersTest : public ServerFixture {
protected:
    // Run from the source tree with the port, a file name and a total size. It prints the digest
    // of what it sent on the first line and the reply's status on the second; given a fourth
    // number, below the total size, it breaks the upload off and reports "aborted".
    std::string script() const { return testsupport::sourceDir() + "/tests/network/http/stream_upload.py"; }
    void requirePython() const
    {
        if (!testsupport::haveTool("python3"))
            GTEST_SKIP() << "python3 is not installed";
    }
    void requireCurl() const
    {
        if (!testsupport::haveTool("curl"))
            GTEST_SKIP() << "curl is not installed";
    }
};

TEST_F(HttpTransfersTest, DownloadsAreByteExactWholeAndInRanges)
{
    requireCurl();
    const std::string payload = patternBytes(5 << 20);
    // The name mixes a blank, two-byte UTF-8 letters and a `#`. The `t` after `\xa9` is no hex
    // digit, so the escape ends there without splitting the literal.
    const std::string name = "clip \xc3\xa9t\xc3\xa9 #1.mkv";
    writeFile(media + "/" + name, payload);
    // The same name percent-encoded byte by byte. The `#` has to be `%23`, or curl would take the
    // rest as a fragment and not send it.
    const std::string path = url("/Media/clip%20%C3%A9t%C3%A9%20%231.mkv");

    std::string output;
    ASSERT_EQ(shell("curl -sS --fail -o whole.bin '" + path + "'", &output), 0) << output;
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print megabytes of binary data.
    EXPECT_TRUE(readFile(work / "whole.bin") == payload) << "download differs";
    EXPECT_TRUE(waitForLog(media + "/" + name)) << "the served path is logged";

    // Both ends of an HTTP range are inclusive: 1000000-1999999 is 1999999 - 1000000 + 1 = 1000000
    // bytes, the length given to `substr` below.
    ASSERT_EQ(shell("curl -sS --fail -r 1000000-1999999 -o part.bin '" + path + "'", &output), 0) << output;
    EXPECT_TRUE(readFile(work / "part.bin") == payload.substr(1000000, 1000000)) << "range differs";

    // `-I` sends a HEAD request, which must announce the whole file's length, 5242880, though no
    // body follows.
    ASSERT_EQ(shell("curl -sS --fail -I '" + path + "'", &output), 0) << output;
    EXPECT_NE(output.find("Content-Length: " + std::to_string(payload.size())), std::string::npos) << output;
}

TEST_F(HttpTransfersTest, SeveralFilesInOneRequestAreAllStored)
{
    requireCurl();
    const std::string a = patternBytes(300000, 2), b = patternBytes(1, 3), c = patternBytes(70000, 4);
    writeFile(work / "a.bin", a);
    writeFile(work / "b.txt", b);
    writeFile(work / "c d.mp4", c);
    std::string output;
    // The page goes to a file and `-w` prints the status, so `output` is exactly the three digits
    // unless curl reports an error. Without `--fail`, an error page would still be saved for the
    // checks below.
    ASSERT_EQ(shell("curl -sS -o reply.html -w '%{http_code}' -F 'note=just a field' -F file=@a.bin "
                    "-F file=@b.txt -F 'file=@\"c d.mp4\"' "
                      + url("/upload.html"),
                  &output),
        0)
        << output;
    EXPECT_EQ(output, "200");
    const std::string reply = readFile(work / "reply.html");
    // Four parts were sent but three texts are expected: `note` has no filename and so yields no
    // result. The `>` and `<` on either side rule out a fourth text.
    EXPECT_NE(reply.find(std::string(">") + kOK + kOK + kOK + "<"), std::string::npos) << reply;
    EXPECT_NE(reply.find("Upload another file..."), std::string::npos) << "the bundle's reply template";
    EXPECT_TRUE(readFile(media + "/a.bin") == a);
    EXPECT_TRUE(readFile(media + "/b.txt") == b);
    EXPECT_TRUE(readFile(media + "/c d.mp4") == c);
    EXPECT_EQ(mediaNames(), (std::vector<std::string> { ".Thumbnails", "a.bin", "b.txt", "c d.mp4" }));
    EXPECT_TRUE(waitForLog("Saving file to " + media + "/a.bin"));

    // The document root's own template wins over the bundle's.
    writeFile(documents + "/upload.html", "<p>[%MyFiles%]</p>");
    Reply again = upload({ { "again.txt", "x" } });
    EXPECT_EQ(again.status, 200);
    // `%MyFiles%` alone is the placeholder; the square brackets are ordinary template text and
    // stay. The template was written while the server was running, so it must take effect without
    // a restart.
    EXPECT_EQ(again.body, std::string("<p>[") + kOK + "]</p>");
}

TEST_F(HttpTransfersTest, LargeUploadArrivesIntactWithoutTemporaryLeftovers)
{
    requirePython();
    // 200 MiB, 209715200 bytes. The test compares digests, so it never has to hold the stored file
    // in memory.
    constexpr size_t kSize = 200u << 20;
    std::string output;
    ASSERT_EQ(shell("python3 '" + script() + "' " + std::to_string(server.listeningPort()) + " big.bin "
                      + std::to_string(kSize),
                  &output),
        0)
        << output;
    std::istringstream lines(output);
    std::string digest, status;
    std::getline(lines, digest);
    std::getline(lines, status);
    EXPECT_EQ(status, "200") << output;
    EXPECT_NE(output.find(kOK), std::string::npos) << output;
    ASSERT_EQ(fs::file_size(media + "/big.bin"), kSize);
    std::string stored;
    ASSERT_EQ(testsupport::run("sha256sum '" + media + "/big.bin'", &stored), 0);
    // `sha256sum` prints 64 hex digits followed by the file name, so the name is cut off before
    // comparing.
    EXPECT_EQ(stored.substr(0, 64), digest);
    EXPECT_EQ(mediaNames(), (std::vector<std::string> { ".Thumbnails", "big.bin" }));
}

TEST_F(HttpTransfersTest, HostileNamesNeverLeaveTheMediaFolder)
{
    // These files lie where a badly handled name could overwrite them: a `PG` folder beside an
    // upload called `PG`, and a file inside `.Thumbnails`. Both are read again at the end.
    fs::create_directories(documents + "/PG");
    writeFile(documents + "/PG/secret.txt", "private");
    writeFile(media + "/.Thumbnails/Files.dict", "<plist/>");
    // Names with directories are reduced to their last component and stored; names with no usable
    // last component or with control characters are refused. The embedded NUL needs the explicit
    // length: 4 + 1 + 4 = 9 bytes, where a plain literal would end at `evil`.
    const struct {
        std::string filename;
        const char* stored; // name in the media folder, or nothing stored
        int status;
        const char* text;
    } cases[] = {
        { "../x", "x", 200, kOK }, { "/etc/zv-upload-test", "zv-upload-test", 200, kOK },
        { "a/b/c.txt", "c.txt", 200, kOK }, { "PG", "PG", 200, kOK },
        { std::string("evil\0.txt", 9), nullptr, 400, kFailed }, { "..", nullptr, 400, kFailed },
        { ".Thumbnails", nullptr, 400, kFailed }, { "a\r\nb.txt", nullptr, 400, kFailed },
        { "", nullptr, 400, kFailed }, // nothing chosen
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filename);
        const std::vector<std::string> before = mediaNames();
        Reply reply = upload({ { c.filename, "content of " + c.filename } });
        EXPECT_EQ(reply.status, c.status);
        // One file part must give exactly one result text, be it success or failure; the next
        // check says which.
        EXPECT_EQ(count(reply.body, kOK) + count(reply.body, kFailed), 1) << reply.body;
        EXPECT_EQ(count(reply.body, c.text), 1) << reply.body;
        std::vector<std::string> expected = before;
        if (c.stored) {
            expected.push_back(c.stored);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(readFile(media + "/" + c.stored), "content of " + c.filename);
            fs::remove(media + "/" + c.stored);
            expected = before;
        }
        // By now a stored copy has been removed, so the listing must equal the one taken before
        // the upload. Anything extra is a file the upload left under another name.
        EXPECT_EQ(mediaNames(), expected);
    }
    // These are places the path-like names would have reached had their directories been followed.
    EXPECT_FALSE(fs::exists("/etc/zv-upload-test"));
    EXPECT_FALSE(fs::exists(home_.path() + "/x"));
    EXPECT_FALSE(fs::exists(documents + "/x"));
    EXPECT_EQ(readFile(documents + "/PG/secret.txt"), "private");
    EXPECT_EQ(readFile(media + "/.Thumbnails/Files.dict"), "<plist/>");
}

TEST_F(HttpTransfersTest, NamesAndBoundariesAreTakenAsBrowsersSendThem)
{
    // Quotes belong to the header's syntax, not to the boundary: `"zvQuoted"` in the Content-Type
    // is matched by `--zvQuoted` in the body. Hence the two separate fields.
    const struct {
        const char* name;
        std::string boundaryParameter; // as the Content-Type writes it
        std::string boundary;
        std::string filename;
        const char* stored;
    } cases[] = {
        { "a full Windows path", "zvB", "zvB", "C:\\Users\\x\\win.txt", "win.txt" },
        { "a Windows network path", "zvB", "zvB", "\\\\server\\share\\unc.txt", "unc.txt" },
        { "a quoted boundary", "\"zvQuoted\"", "zvQuoted", "quoted.txt", "quoted.txt" },
        { "a quoted boundary with blanks and signs", "\"zv b:=?\"", "zv b:=?", "signs.txt", "signs.txt" },
        { "a quoted boundary before another parameter", "\"zvQ\"; charset=utf-8", "zvQ", "more.txt", "more.txt" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = multipartBody(c.boundary, { { c.filename, std::string("content of ") + c.stored } });
        // Written out by hand because `uploadRequest` would put the same boundary text in the
        // header and the body.
        Reply reply = exchange(server.listeningPort(),
            "POST /upload.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
            "Content-Type: multipart/form-data; boundary="
                + c.boundaryParameter + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
        EXPECT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(count(reply.body, kOK), 1) << reply.body;
        EXPECT_EQ(mediaNames(), (std::vector<std::string> { ".Thumbnails", c.stored }));
        EXPECT_EQ(readFile(media + "/" + c.stored), std::string("content of ") + c.stored);
        // Removed so that the next case's full listing again holds one uploaded file.
        fs::remove(media + "/" + c.stored);
    }
}

TEST_F(HttpTransfersTest, AnExistingFileIsReplacedOnlyByACompleteUpload)
{
    requirePython();
    for (const char* content : { "first copy", "second copy" }) {
        Reply reply = upload({ { "movie.avi", content } });
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(count(reply.body, kOK), 1) << reply.body;
        EXPECT_EQ(readFile(media + "/movie.avi"), content);
    }

    // A replacement cut off mid-body leaves the old copy and nothing else.
    std::string output;
    // The client announces 8 MiB and breaks off after 3 MiB, with the second copy already in
    // place.
    ASSERT_EQ(shell("python3 '" + script() + "' " + std::to_string(server.listeningPort()) + " movie.avi "
                      + std::to_string(8 << 20) + " " + std::to_string(3 << 20),
                  &output),
        0)
        << output;
    EXPECT_NE(output.find("aborted"), std::string::npos) << output;
    // The server notices the broken connection in its own time, so the failure line is awaited
    // before the folder is read.
    EXPECT_TRUE(waitForLog("Upload of " + media + "/movie.avi failed")) << logText();
    EXPECT_EQ(readFile(media + "/movie.avi"), "second copy");
    EXPECT_EQ(mediaNames(), (std::vector<std::string> { ".Thumbnails", "movie.avi" }));
}

TEST_F(HttpTransfersTest, AnAbortedUploadLeavesNoFile)
{
    requirePython();
    std::string output;
    ASSERT_EQ(shell("python3 '" + script() + "' " + std::to_string(server.listeningPort()) + " cut.bin "
                      + std::to_string(16 << 20) + " " + std::to_string(5 << 20),
                  &output),
        0)
        << output;
    EXPECT_TRUE(waitForLog("Upload of " + media + "/cut.bin failed")) << logText();
    EXPECT_EQ(mediaNames(), (std::vector<std::string> { ".Thumbnails" }));

    // A body that ends without its closing boundary is no complete upload either.
    const std::string boundary = "zvB";
    std::string body = multipartBody(boundary, { { "half.txt", "some bytes" } });
    // Cuts from the CR LF before the closing delimiter, leaving the content whole but
    // unterminated. The opening delimiter lacks the trailing `--`, so the search can't stop there.
    body.resize(body.find("\r\n--zvB--"));
    // Content-Length is computed from the shortened body, so the HTTP request itself is complete
    // and the server can answer 400 instead of waiting for more.
    Reply reply = exchange(server.listeningPort(), uploadRequest(body, boundary));
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(count(reply.body, kOK), 0);
    EXPECT_EQ(mediaNames(), (std::vector<std::string> { ".Thumbnails" }));
}

TEST_F(HttpTransfersTest, AFailedWriteIsReportedAndLeavesNoFile)
{
    // The server runs in this process: a file-size limit makes its writes fail as a full disk would.
    signal(SIGXFSZ, SIG_IGN);
    // The soft limit is 1 MiB; the hard limit stays unlimited so that the soft one can be raised
    // again afterwards. With SIGXFSZ ignored, a write past the limit returns an error instead of
    // killing the test process.
    struct rlimit limit {
        1 << 20, RLIM_INFINITY
    };
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    Reply reply = upload({ { "small.txt", "fits" }, { "huge.bin", patternBytes(3 << 20) } });
    // Lifted before any check, because the limit covers the whole process and would affect later
    // tests too.
    limit.rlim_cur = RLIM_INFINITY;
    setrlimit(RLIMIT_FSIZE, &limit);

    EXPECT_EQ(reply.status, 500);
    // The results stay separate: the small file, sent first, is kept and reported as stored
    // although the 3 MiB one fails and turns the overall status into 500.
    EXPECT_NE(reply.body.find(std::string(kOK) + kFailed), std::string::npos) << reply.body;
    EXPECT_EQ(readFile(media + "/small.txt"), "fits");
    EXPECT_EQ(mediaNames(), (std::vector<std::string> { ".Thumbnails", "small.txt" }));
    EXPECT_TRUE(waitForLog("Cannot write upload " + media + "/huge.bin")) << logText();
}

TEST_F(HttpTransfersTest, UploadsOfOneNameAtOnceLeaveOneWholeCopy)
{
    requireCurl();
    constexpr int kClients = 4;
    std::vector<std::string> contents;
    std::string command;
    for (int i = 0; i < kClients; ++i) {
        contents.push_back(patternBytes(4 << 20, 10 + i));
        const std::string folder = work / std::to_string(i);
        fs::create_directories(folder);
        writeFile(folder + "/same.bin", contents.back());
        // Each client runs in the background and prints FAILED itself, since a bare `wait` returns
        // 0 whatever its jobs returned.
        command += "(curl -sS --fail -o /dev/null -F file=@" + std::to_string(i) + "/same.bin " + url("/upload.html")
            + " || echo FAILED) & ";
    }
    std::string output;
    ASSERT_EQ(shell("(" + command + "wait)", &output), 0) << output;
    EXPECT_EQ(output.find("FAILED"), std::string::npos) << output;
    EXPECT_EQ(count(logText(), "Saving file to " + media + "/same.bin"), kClients);
    const std::string stored = readFile(media + "/same.bin");
    // Which client finishes last isn't fixed, so any one of the four contents will do, but it must
    // match byte for byte. Differing seeds make a blend of two uploads show.
    EXPECT_TRUE(std::find(contents.begin(), contents.end(), stored) != contents.end()) << "a mixed copy";
    EXPECT_EQ(mediaNames(), (std::vector<std::string> { ".Thumbnails", "same.bin" }));
}

TEST_F(HttpTransfersTest, APostWithoutAMultipartFormStoresNothing)
{
    // The cases are another content type, a multipart type without its boundary parameter, and no
    // type or body at all. None gives the server a part to store.
    const struct {
        const char* name;
        std::string request;
    } cases[] = {
        { "plain text",
            "POST /upload.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: text/plain\r\n"
            "Content-Length: 5\r\n\r\nhello" },
        { "no boundary",
            "POST /upload.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
            "Content-Type: multipart/form-data\r\nContent-Length: 5\r\n\r\nhello" },
        { "no body",
            "POST /upload.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reply reply = exchange(server.listeningPort(), c.request);
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(count(reply.body, kOK), 0) << reply.body;
        EXPECT_NE(reply.body.find("<form"), std::string::npos) << "the reply page, to try again";
    }
    EXPECT_EQ(mediaNames(), (std::vector<std::string> { ".Thumbnails" }));
}

TEST_F(HttpTransfersTest, APortInUseIsReportedAndTheServerRestarts)
{
    HTTPServer second;
    second.setPort(server.listeningPort());
    second.setInterface("127.0.0.1");
    second.setDocumentRoot(documents);
    std::string error;
    EXPECT_FALSE(second.start(&error));
    EXPECT_FALSE(second.isRunning());
    EXPECT_NE(error.find(std::to_string(server.listeningPort())), std::string::npos) << error;

    HTTPServer noRoot;
    // Port 0 lets the system pick a free one, so the missing root is left as the reason for the
    // start to fail.
    noRoot.setPort(0);
    noRoot.setDocumentRoot(documents + "/missing");
    EXPECT_FALSE(noRoot.start(&error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;

    const uint16_t port = server.listeningPort();
    server.stop();
    EXPECT_FALSE(server.isRunning());
    // Status 0 is no server answer: `exchange` returns an empty Reply when it cannot connect.
    EXPECT_EQ(get("/").status, 0) << "nothing listens after a stop";
    server.setPort(port);
    ASSERT_TRUE(server.start(&error)) << error;
    EXPECT_TRUE(server.isRunning());
    EXPECT_EQ(get("/").status, 200);
}

} // namespace
