// Items opened from outside through the "zvp://" scheme or as file URLs: what plays, what
// lands in the saved lists, what is refused, and what the log shows.

#include "platform/foundation/SystemLog.h"
#include "platform/foundation/UserDefaults.h"
#include "shell/AppGlobals.h"
#include "shell/DropboxRedirect.h"
#include "shell/PathTable.h"
#include "shell/SavedList.h"
#include "shell/Settings.h"
#include "shell/URLSchemeOpener.h"
#include "tests/shell/ShellTestHome.h"
#include "tests/shell/filetypes/RecordingOpeners.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using filetypestest::OpenerCall;
using filetypestest::playedFromStart;
using filetypestest::RecordingOpeners;

namespace {

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::string entry(const std::string& location)
{
    return "#Untitled\r\n" + location + "\r\n";
}

} // namespace

class URLSchemeOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home.start();
        prepare_hidden_folder();
        docs = documents_dir;
        outside = home.temp() + "/Videos";
        fs::create_directories(outside);
        testsupport::writeFile(outside + "/My Clip.mkv", "a movie");
        register_file_openers(openers);
        foundation::setSystemLogSink([this](const std::string& line) { logged.push_back(line); });
    }
    void TearDown() override { foundation::setSystemLogSink({}); }

    std::string playlistFile() { return testsupport::readFile(playlist_file_path); }
    std::string streamingFile() { return testsupport::readFile(streaming_file_path); }
    bool loggedLine(const std::string& line) { return std::find(logged.begin(), logged.end(), line) != logged.end(); }

    shelltest::ShellTestHome home;
    std::string docs;
    // A folder of the user's beside the container.
    std::string outside;
    std::shared_ptr<RecordingOpeners> openers = std::make_shared<RecordingOpeners>();
    std::vector<std::string> logged;
};

TEST_F(URLSchemeOpenerTest, AcceptedItemsPlayFromTheStartAndLandInTheirList)
{
    struct Case {
        std::string url;
        std::string location;
        bool stream;
    };
    const std::vector<Case> cases = {
        { "zvp://http://127.0.0.1/x", "http://127.0.0.1/x", true },
        // Network URLs stay as written, escapes and all.
        { "zvp://HTTPS://127.0.0.1:8443/live%20now.m3u8?k=1", "HTTPS://127.0.0.1:8443/live%20now.m3u8?k=1", true },
        { "zvp://rtsp://127.0.0.1:8554/cam", "rtsp://127.0.0.1:8554/cam", true },
        { "zvp://smb://nas/share/movie.mkv", "smb://nas/share/movie.mkv", true },
        { "zvp://" + docs + "/Media/a.mkv", docs + "/Media/a.mkv", false },
        // Local paths have their escapes decoded, so a name with a space is found.
        { "file://localhost" + docs + "/Media/a%20b.mkv", docs + "/Media/a b.mkv", false },
        { "file://" + docs + "/Downloads/%C3%A9t%C3%A9.mp3", docs + "/Downloads/\xc3\xa9t\xc3\xa9.mp3", false },
        { "FILE://LOCALHOST" + docs + "/Media/upper.avi", docs + "/Media/upper.avi", false },
        { "zvp://file://localhost" + docs + "/Media/c.mp4", docs + "/Media/c.mp4", false },
        { "zvp://" + docs + "//Media///d.avi", docs + "/Media/d.avi", false },
        // Not required to exist: the player reports a missing file itself.
        { "zvp://" + docs + "/not/there.mkv", docs + "/not/there.mkv", false },
        // A file the user handed over plays where it is, wherever that is.
        { "file://" + outside + "/My%20Clip.mkv", outside + "/My Clip.mkv", false },
        { "file://localhost" + outside + "/gone.mkv", outside + "/gone.mkv", false },
    };
    for (const Case& c : cases) {
        openers->calls.clear();
        EXPECT_TRUE(handle_open_url(c.url)) << c.url;
        EXPECT_EQ(openers->calls, playedFromStart(c.location)) << c.url;
        EXPECT_STREQ(current_media_path, c.location.c_str());
        EXPECT_EQ(occurrences(streamingFile(), entry(c.location)), c.stream ? 1u : 0u) << c.url;
        EXPECT_EQ(occurrences(playlistFile(), entry(c.location)), c.stream ? 0u : 1u) << c.url;
    }
}

TEST_F(URLSchemeOpenerTest, OpeningAnItemAgainPlaysItAgainAndRecordsItOnce)
{
    const std::string stream = "zvp://http://127.0.0.1:8000/radio", local = "zvp://" + docs + "/Media/a.mkv";
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(handle_open_url(stream));
        EXPECT_TRUE(handle_open_url(local));
        // The lists as the next activation reads them back from their files.
        load_saved_lists();
    }
    EXPECT_EQ(openers->calls.size(), 4u);
    EXPECT_EQ(occurrences(streamingFile(), "http://127.0.0.1:8000/radio"), 1u);
    EXPECT_EQ(occurrences(playlistFile(), docs + "/Media/a.mkv"), 1u);
    ASSERT_NE(streaming_list.first, nullptr);
    EXPECT_STREQ(streaming_list.first->title, "Untitled");
    EXPECT_EQ(streaming_list.first->next, nullptr);
}

TEST_F(URLSchemeOpenerTest, HostileURLsAreRefusedWithoutATrace)
{
    fs::create_symlink("/etc", docs + "/link");
    fs::create_directories(docs + "x");
    fs::create_symlink("loop", docs + "/loop");
    ASSERT_EQ(mkfifo((outside + "/pipe.mkv").c_str(), 0600), 0);
    // What the user reads (the English texts: this bundle has no translations).
    const char* invalid = "The address is not valid.";
    const char* tooLong = "The address is too long.";
    const char* kind = "This kind of address cannot be opened.";
    const char* documentsOnly = "A link opens only files in Documents.";
    const char* notAFile = "This is not a file that can be played.";
    struct Case {
        std::string url;
        const char* reason;
        const char* message;
    };
    const std::vector<Case> cases = {
        { "", "an empty URL", invalid },
        // A link (a web page may have written it) opens nothing outside Documents.
        { "zvp:///etc/passwd", "a path outside Documents", documentsOnly },
        { "zvp://file:///etc/passwd", "a path outside Documents", documentsOnly },
        { "zvp://file://localhost" + outside + "/My%20Clip.mkv", "a path outside Documents", documentsOnly },
        { "zvp://" + docs + "x/a.mkv", "a path outside Documents", documentsOnly }, // a sibling sharing the prefix
        { "zvp://" + docs, "a path outside Documents", documentsOnly },
        { "zvp://" + docs + "/link/passwd", "a path outside Documents", documentsOnly }, // a link out of Documents
        // Whoever names it, no folder, device or pipe goes to the player.
        { "file://" + outside, "not a regular file", notAFile },
        { "file:///dev/zero", "not a regular file", notAFile },
        { "file://" + outside + "/pipe.mkv", "not a regular file", notAFile },
        { "zvp://" + docs + "/Media", "not a regular file", notAFile },
        { "zvp://" + docs + "/../../etc/passwd", "a dot component in the path", invalid },
        { "zvp://" + docs + "/Media/%2E%2E/%2e%2e/x.mkv", "a dot component in the path", invalid },
        { "zvp://" + docs + "/Media/..%2F..%2Fx.mkv", "a dot component in the path", invalid },
        { "zvp://" + docs + "/./a.mkv", "a dot component in the path", invalid },
        { "file://" + outside + "/../Videos/My%20Clip.mkv", "a dot component in the path", invalid },
        { "zvp://" + docs + "/loop/a.mkv", "a path that cannot be resolved", invalid },
        { "zvp://" + docs + "/" + std::string(300, 'n') + "/a.mkv", "a path that cannot be resolved", invalid },
        { "file://localhost" + docs + "/a%0Ab.mkv", "a control character in the path", invalid },
        { "file://localhost" + docs + "/a%00.mkv", "a control character in the path", invalid },
        { "zvp://http://127.0.0.1/a\nb", "a control character in the URL", invalid },
        { "zvp://http://127.0.0.1/a\x7f", "a control character in the URL", invalid },
        { "file://localhost" + docs + "/a%zz.mkv", "a malformed percent escape", invalid },
        { "file://localhost" + docs + "/a%2", "a malformed percent escape", invalid },
        { "file://nas/share/a.mkv", "a file URL that names no local path", kind },
        { "zvp://file://nas/share/a.mkv", "a file URL that names no local path", kind },
        { "file:" + docs + "/a.mkv", "a file URL that names no local path", kind },
        { "zvp://relative/clip.mkv", "neither a path nor a network URL", invalid },
        { "zvp://concat:/a.mkv|/b.mkv", "neither a path nor a network URL", invalid },
        { "zvp://ftp://127.0.0.1/x", "a scheme that is not allowed", kind },
        { "zvp://zvp://http://127.0.0.1/x", "a scheme that is not allowed", kind },
        { "zvp://hls+file://" + docs + "/a.m3u8", "a scheme that is not allowed", kind },
        { "zvp://http:///path", "a network URL without a host", invalid },
        { "zvp://http://user@/x", "a network URL without a host", invalid },
        { "zvp://http://127.0.0.1/a b", "a space in a network URL", invalid },
        { "http://127.0.0.1/x", "neither a zvp nor a file URL", kind },
        { "javascript:alert(1)", "neither a zvp nor a file URL", kind },
        { "zvp://http://127.0.0.1/" + std::string(OUTSIDE_URL_MAX_BYTES, 'a'), "an over-long URL", tooLong },
        { "zvp://http://127.0.0.1/" + std::string(CURRENT_MEDIA_PATH_SIZE, 'a'), "a URL too long to play", tooLong },
        { "zvp://" + docs + "/" + std::string(CURRENT_MEDIA_PATH_SIZE, 'a'), "a path too long to play", tooLong },
    };
    ASSERT_TRUE(set_current_media_path("/before"));
    const std::string playlistBefore = playlistFile(), streamingBefore = streamingFile();
    for (const Case& c : cases) {
        logged.clear();
        OpenRefusal refusal;
        EXPECT_FALSE(item_for_outside_url(c.url, &refusal)) << c.url;
        EXPECT_EQ(refusal.reason, c.reason) << c.url;
        EXPECT_EQ(refusal.message, c.message) << c.url;
        EXPECT_FALSE(handle_open_url(c.url)) << c.url;
        EXPECT_TRUE(loggedLine(std::string("handleOpenURL: refused: ") + c.reason)) << c.url;
    }
    EXPECT_TRUE(openers->calls.empty()) << ::testing::PrintToString(openers->calls);
    EXPECT_STREQ(current_media_path, "/before");
    EXPECT_EQ(playlistFile(), playlistBefore);
    EXPECT_EQ(streamingFile(), streamingBefore);
}

TEST_F(URLSchemeOpenerTest, ThePrivateFolderOpensOnlyWhileUnlocked)
{
    const std::string inside = std::string(private_dir) + "/secret.mkv";
    auto& defaults = foundation::UserDefaults::standardUserDefaults();
    defaults.setBool(kPGEnbled, true);
    ASSERT_TRUE(is_private_folder_locked());
    // Handed over from the desktop or named by a link: locked is locked.
    for (const std::string& url : { "zvp://" + inside, "zvp://" + std::string(private_dir), "file://" + inside }) {
        OpenRefusal refusal;
        EXPECT_FALSE(item_for_outside_url(url, &refusal)) << url;
        EXPECT_EQ(refusal.reason, "a path in the locked private folder");
        EXPECT_EQ(refusal.message, "The private folder is locked.");
    }
    EXPECT_FALSE(handle_open_url("zvp://" + inside));
    EXPECT_FALSE(handle_open_url("file://" + inside));
    EXPECT_EQ(playlistFile().find("secret"), std::string::npos);

    defaults.setBool(kPGEnbled, false);
    EXPECT_TRUE(handle_open_url("zvp://" + inside));
    EXPECT_EQ(openers->calls, playedFromStart(inside));
}

TEST_F(URLSchemeOpenerTest, AnItemTooLongForTheListsStillPlaysButIsNotRecorded)
{
    const std::string url = "http://127.0.0.1/" + std::string(SAVED_LINE_MAX_BYTES, 'a');
    EXPECT_TRUE(handle_open_url("zvp://" + url));
    EXPECT_EQ(openers->calls, playedFromStart(url));
    EXPECT_STREQ(current_media_path, url.c_str());
    EXPECT_EQ(streamingFile().find("127.0.0.1"), std::string::npos);
    EXPECT_TRUE(loggedLine("handleOpenURL: too long for the streaming list; not recorded"));
}

TEST_F(URLSchemeOpenerTest, WithoutAPlayerTheItemIsRecordedButNotReportedAsOpened)
{
    register_file_openers({});
    EXPECT_FALSE(handle_open_url("zvp://http://127.0.0.1/x"));
    EXPECT_EQ(occurrences(streamingFile(), entry("http://127.0.0.1/x")), 1u);
    EXPECT_TRUE(loggedLine("handleOpenURL: no player is registered to open it"));
}

TEST_F(URLSchemeOpenerTest, TheLogShowsNoUserInfoQueryOrControlCharacter)
{
    struct Case {
        std::string url;
        std::string shown;
    };
    const std::vector<Case> cases = {
        { "zvp://http://user:secret@127.0.0.1/x?token=abc#frag", "zvp://http://127.0.0.1/x" },
        { "zvp://smb://bob:pw@nas/share/a.mkv", "zvp://smb://nas/share/a.mkv" },
        { "zvp://http:/bob:pw@host/x", "zvp://http:/host/x" },
        { "zvp://rtsp://a@b@127.0.0.1/cam", "zvp://rtsp://127.0.0.1/cam" },
        { "zvp://http://127.0.0.1/a\x01"
          "b\r\n",
            "zvp://http://127.0.0.1/a?b??" },
        { "zvp://http://127.0.0.1/" + std::string(400, 'a'),
            "zvp://http://127.0.0.1/" + std::string(177, 'a') + "..." },
    };
    for (const Case& c : cases)
        EXPECT_EQ(url_for_log(c.url), c.shown) << c.url;

    // The whole entry: every line it logs, the refusal too, keeps the secrets out.
    EXPECT_TRUE(handle_open_url("zvp://http://user:secret@127.0.0.1/x?token=abc"));
    EXPECT_FALSE(handle_open_url("zvp://ftp://user:secret@127.0.0.1/x?token=abc"));
    EXPECT_EQ(logged.front(), "handleOpenURL: zvp://http://127.0.0.1/x");
    for (const std::string& line : logged) {
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
        EXPECT_EQ(line.find("token"), std::string::npos) << line;
    }
    // What plays still has what it needs to log in.
    EXPECT_EQ(openers->calls.at(0).path, "http://user:secret@127.0.0.1/x?token=abc");
}

namespace {

class FakeDropboxRedirect : public DropboxRedirect {
public:
    bool handleOpenURL(const std::string& url) override
    {
        offered.push_back(url);
        return url.rfind("db-key://1/connect?state=pending", 0) == 0;
    }
    bool isLinked() override { return linked; }
    void notifyLoginDropboxLinked() override { ++notices; }

    std::vector<std::string> offered;
    bool linked = false;
    int notices = 0;
};

} // namespace

TEST_F(URLSchemeOpenerTest, TheDropboxRedirectIsTakenBeforeThePlayerSeesIt)
{
    auto redirect = std::make_shared<FakeDropboxRedirect>();
    register_dropbox_redirect(redirect);
    struct Case {
        std::string url;
        bool linked;
        bool result;
        int notices;
        size_t plays;
    };
    const std::vector<Case> cases = {
        // Its own redirect: taken, whether or not the link came through.
        { "db-key://1/connect?state=pending&oauth_token=t", true, true, 1, 0 },
        { "db-key://1/connect?state=pending&error=denied", false, true, 0, 0 },
        // Anything else goes on to the player.
        { "zvp://http://127.0.0.1/x", true, true, 0, 1 },
        { "db-key://1/connect?state=forged", true, false, 0, 0 },
    };
    for (const Case& c : cases) {
        redirect->linked = c.linked;
        redirect->notices = 0;
        openers->calls.clear();
        EXPECT_EQ(handle_open_url(c.url), c.result) << c.url;
        EXPECT_EQ(redirect->notices, c.notices) << c.url;
        EXPECT_EQ(openers->calls.size(), c.plays) << c.url;
        EXPECT_EQ(redirect->offered.back(), c.url);
    }
    EXPECT_EQ(streamingFile(), entry("http://127.0.0.1/x"));
    EXPECT_EQ(playlistFile(), "");

    // A URL that fails the first checks reaches nobody.
    const size_t offeredBefore = redirect->offered.size();
    EXPECT_FALSE(handle_open_url("db-key://1/connect?state=pending\n"));
    EXPECT_EQ(redirect->offered.size(), offeredBefore);

    // Gone: the registration does not keep it.
    std::weak_ptr<FakeDropboxRedirect> gone = redirect;
    redirect.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_FALSE(handle_open_url("db-key://1/connect?state=pending"));
}
