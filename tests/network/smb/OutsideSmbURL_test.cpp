// smb:// URLs that reach the application from outside (an argument, a zvp:// link) or from the
// user's bookmarks open as a tap in the share browser opens a file: with the saved server's credentials, or as guest,
// and the credentials go to no other server. Checked against smbd through the engine's own SMB input.

#include "network/browser/LinkPlayer.h"
#include "network/smb/FileManagerViewController.h"
#include "network/smb/KeychainServices.h"
#include "network/smb/SavedServerCredentials.h"
#include "network/smb/SmbListing.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/AlertView.h"
#include "player/engine/CustomInput.h"
#include "shell/FileOpeners.h"
#include "shell/PathTable.h"
#include "shell/SavedList.h"
#include "shell/UIStrings.h"
#include "shell/URLSchemeOpener.h"
#include "tests/peers/smb/SmbDaemon.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavutil/error.h>
}

namespace {

using foundation::Array;
using foundation::Dictionary;
using security::Keychain;

constexpr const char* kPasswordOfSmbtest = "Secret123";

smbpeer::SmbDaemon daemon;
std::string skipReason;

struct Openers : FileOpeners {
    std::vector<std::string> played;
    void playDocFrom(const std::string&, const void*) override { }
    void playVideoFromFrom2(const std::string& path, int, int) override { played.push_back(path); }
    void playPicFrom(const std::string&, const void*) override { }
};

// What the engine reads at the start of the item, or its error (an AVERROR).
struct Read {
    int error = 0;
    std::string bytes;
};

Read readThroughTheEngine(const std::string& url)
{
    AVIOContext* io = nullptr;
    Read read;
    read.error = custom_input_open(url.c_str(), &io);
    if (read.error < 0)
        return read;
    unsigned char buffer[64];
    int n = avio_read(io, buffer, sizeof buffer);
    if (n > 0)
        read.bytes.assign(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
    custom_input_close(&io);
    return read;
}

class OutsideSmbURLTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        switch (daemon.start()) {
        case smbpeer::SmbDaemon::State::cannotRunHere:
            skipReason = daemon.reason();
            return;
        case smbpeer::SmbDaemon::State::failed:
            FAIL() << "smbd could not start: " << daemon.reason();
        case smbpeer::SmbDaemon::State::running:
            break;
        }
        testsupport::writeFile(daemon.folder() + "/public/clip.mkv", "the public clip");
        testsupport::writeFile(daemon.folder() + "/private/secret.mkv", "the secret clip");
        ASSERT_EQ(chown((daemon.folder() + "/private/secret.mkv").c_str(), 4242, 4242), 0);
    }
    static void TearDownTestSuite() { daemon.stop(); }

    void SetUp() override
    {
        if (!skipReason.empty())
            GTEST_SKIP() << skipReason;
        ASSERT_TRUE(fill_path_table());
        create_layout_folders();
        load_ui_strings(0);
        Keychain::setShared(Keychain::makeMemoryKeychain());
        register_file_openers(openers);
        register_smb_url_preparer();
    }
    void TearDown() override
    {
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        register_stream_preparer("smb", {});
        Keychain::setShared(nullptr);
    }

    // The saved servers, each with its password in the keychain as the editor leaves it.
    static void saveServers(const std::vector<std::array<std::string, 3>>& servers)
    {
        Array records;
        for (const auto& [host, user, password] : servers) {
            records.emplace_back(Dictionary { { "hostname", host }, { "username", user } });
            KeychainServices::addGenericPasswordForConnectionSettings(
                { { "hostname", host }, { "username", user }, { "password", password } });
        }
        ASSERT_TRUE(foundation::PropertyList::writeFile(std::string(documents_dir) + "/settings.plist",
            Dictionary { { "Servers", records }, { "Recents", Array {} } }));
    }

    static std::string url(const std::string& host, const std::string& path)
    {
        return "smb://" + host + ":" + std::to_string(daemon.port()) + path;
    }

    testsupport::UiHarness harness;
    std::shared_ptr<Openers> openers = std::make_shared<Openers>();
};

TEST_F(OutsideSmbURLTest, ASavedServersCredentialsOpenItsShareAndReachNoOtherServer)
{
    saveServers({ { daemon.host(), "smbtest", kPasswordOfSmbtest } });
    struct Case {
        const char* what;
        std::string item;
        int error;
        const char* bytes;
    };
    const Case cases[] = {
        { "the saved server's own share", url("127.0.0.1", "/private/secret.mkv"), 0, "the secret clip" },
        { "a guest share of it", url("127.0.0.1", "/public/clip.mkv"), 0, "the public clip" },
        // The same smbd under another name is another server to the client: no credentials.
        { "another server name", url("127.1", "/private/secret.mkv"), AVERROR(EACCES), "" },
        { "another server's guest share", url("127.1", "/public/clip.mkv"), 0, "the public clip" },
    };
    for (const Case& c : cases) {
        openers->played.clear();
        // As a link from a web page brings it, and as the command line spells an smb:// argument.
        EXPECT_TRUE(handle_open_url("zvp://" + c.item)) << c.what;
        ASSERT_EQ(openers->played, std::vector<std::string> { c.item }) << c.what;
        Read read = readThroughTheEngine(c.item);
        EXPECT_EQ(read.error, c.error) << c.what;
        EXPECT_EQ(read.bytes, c.bytes) << c.what;
        EXPECT_TRUE(ui::AlertView::visibleAlerts().empty()) << c.what;
    }
    EXPECT_NE(testsupport::readFile(streaming_file_path).find(cases[0].item), std::string::npos);
}

TEST_F(OutsideSmbURLTest, ABookmarkedShareFilePlaysWithTheSavedServersCredentials)
{
    struct Recorder : LinkPlayer {
        std::vector<std::string> played;
        void playVideo2FromFrom2On(const std::string& url, int, int, ui::ViewController*) override
        {
            played.push_back(url);
        }
    };
    auto player = std::make_shared<Recorder>();
    register_link_player(player);
    saveServers({ { daemon.host(), "smbtest", kPasswordOfSmbtest } });
    const std::string item = url("127.0.0.1", "/private/secret.mkv");
    EXPECT_TRUE(play_listed_link(item, nullptr));
    EXPECT_EQ(player->played, std::vector<std::string> { item });
    EXPECT_EQ(readThroughTheEngine(item).bytes, "the secret clip");
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    register_link_player({});
}

TEST_F(OutsideSmbURLTest, TheServerTypedWithItsPortIsChosenBeforeAnotherOnTheSameHost)
{
    // Two saved servers on one host: the client's callback knows only the host, so the one typed
    // as the URL names it decides; a URL on another port takes the first.
    saveServers({ { "127.0.0.1:1", "nobody", "wrong" }, { daemon.host(), "smbtest", kPasswordOfSmbtest } });
    EXPECT_EQ(
        smb_saved_server_for_url(url("127.0.0.1", "/private/secret.mkv"))->at("username").stringValue(), "smbtest");
    EXPECT_EQ(smb_saved_server_for_url("smb://bob:pw@127.0.0.1:2/x")->at("username").stringValue(), "nobody");
    EXPECT_FALSE(smb_saved_server_for_url("smb://127.0.0.2:1/x"));

    EXPECT_TRUE(handle_open_url("zvp://" + url("127.0.0.1", "/private/secret.mkv")));
    EXPECT_EQ(readThroughTheEngine(openers->played.at(0)).bytes, "the secret clip");
}

TEST_F(OutsideSmbURLTest, CredentialsTooLongForTheClientRefuseTheItemOnScreen)
{
    saveServers({ { daemon.host(), "smbtest", std::string(SMB_CREDENTIAL_SIZE, 'p') } });
    const std::string item = url("127.0.0.1", "/private/secret.mkv");
    EXPECT_FALSE(handle_open_url("zvp://" + item));
    EXPECT_TRUE(openers->played.empty());
    EXPECT_EQ(testsupport::readFile(streaming_file_path).find("secret"), std::string::npos);
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), OPEN_REFUSED_TITLE);
    EXPECT_EQ(alerts[0]->message(), uiStrings[FileManagerViewController::kAccessDeniedString] + "\n\n" + item);
}

} // namespace
