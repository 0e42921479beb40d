/*
 * Puts the process-wide state a cloud client reads (keychain, path table, strings, endpoint
 * settings, file openers) into a known condition before a test, then lets the test drive real
 * screens by tapping at window coordinates. Replies arrive while the interface runs, so a test
 * acts, waits with waitFor, and then reads the outcome from the openers' record, the fake's
 * request list or the Downloads folder. A fixture that derives from this one and overrides SetUp
 * or TearDown has to call the base version, and has to stop its own set-up if the base skipped.
 */
#pragma once
// What the cloud clients' tests share: the interface headless with an application whose URL
// entry is the shell's, the local HTTPS fake of the services with every endpoint of the user
// defaults pointed at it, an in-memory keychain, openers that record what they were handed,
// and a navigation stack to push the browsers on.

#include "network/cloud/CloudSettings.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/Keychain.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "shell/FileOpeners.h"
#include "shell/PathTable.h"
#include "shell/UIStrings.h"
#include "shell/URLSchemeOpener.h"
#include "tests/network/cloud/CloudFake.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// The count lasts as long as the process, so SetUp zeroes it; a successful sign-in is then
// expected to leave 1 and a denied one 0.
extern int dropbox_linked_notifications;

namespace cloudtest {

// Just the path is kept, whichever opener was called, so a test learns which file was opened but
// not as what kind.
struct RecordingOpeners : FileOpeners {
    std::vector<std::string> opened;
    void playDocFrom(const std::string& path, const void*) override { opened.push_back(path); }
    void playVideoFromFrom2(const std::string& path, int, int) override { opened.push_back(path); }
    void playPicFrom(const std::string& path, const void*) override { opened.push_back(path); }
};

// The harness's one-window application with the shell's URL entry.
class URLEntryApplication : public testsupport::harness_detail::HarnessApplication {
public:
    bool applicationHandleOpenURL(ui::Application&, const std::string& url) override { return handle_open_url(url); }
};

inline testsupport::UiHarness::Options clientOptions()
{
    testsupport::UiHarness::Options options;
    options.applicationClass = "CloudClientsApplication";
    // The harness is given a class name, so the name has to be registered before the launch looks
    // it up.
    options.beforeLaunch = [] {
        ui::registerApplicationClass("CloudClientsApplication", [] { return std::make_unique<URLEntryApplication>(); });
    };
    return options;
}

class CloudClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns from this function alone. GoogleTest leaves out the test body but still
        // runs TearDown, which therefore must not touch navigation, null at that point.
        if (!fake.started())
            GTEST_SKIP() << fake.error();
        security::Keychain::setShared(security::Keychain::makeMemoryKeychain());
        ASSERT_TRUE(fill_path_table());
        create_layout_folders();
        load_ui_strings(0);
        auto& defaults = foundation::UserDefaults::standardUserDefaults();
        // These five share the fake's base address and are told apart by the paths the clients
        // add; the two sign-in pages below are set as whole addresses.
        for (auto endpoint : { CloudEndpoint::dropboxAPI, CloudEndpoint::dropboxContent, CloudEndpoint::boxAPI,
                 CloudEndpoint::googleDocs, CloudEndpoint::fourShared })
            defaults.setString(CloudSettings::defaultsKey(endpoint), fake.base());
        defaults.setString(CloudSettings::defaultsKey(CloudEndpoint::dropboxAuthorize), fake.url("/oauth2/authorize"));
        defaults.setString(CloudSettings::defaultsKey(CloudEndpoint::boxAuthorize), fake.url("/api/oauth2/authorize"));
        register_file_openers(openers);
        // The blank controller at the bottom is where a pop to the root lands and what a sign-in
        // can be presented from.
        navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        ui.setRootViewController(navigation);
        dropbox_linked_notifications = 0;
    }

    void TearDown() override
    {
        // Dropping the delegate first keeps the dismissal from calling back into a screen of the
        // finished test.
        for (auto& alert : ui::AlertView::visibleAlerts()) {
            alert->setDelegate(nullptr);
            alert->dismissWithClickedButtonIndex(0, false);
        }
        ui.settle();
    }

    void push(std::shared_ptr<ui::ViewController> screen)
    {
        navigation->pushViewController(std::move(screen), false);
        ui.settle();
    }

    // The deadline only ends a test that would otherwise hang: the web engine starts slowly under load.
    bool waitFor(const std::function<bool()>& done, double seconds = 60)
    {
        // The result is taken before settling: it says the condition was met in time, not that it
        // still holds afterwards.
        bool ok = ui.runUntil(done, seconds);
        ui.settle();
        return ok;
    }

    // The alert on screen with this title, if any.
    static ui::AlertView* alertTitled(const std::string& title)
    {
        for (auto& alert : ui::AlertView::visibleAlerts())
            if (alert->title() == title)
                return alert.get();
        return nullptr;
    }

    // Cells come from the data source, not from the table, so rows scrolled out of view are
    // included.
    static std::vector<std::string> rowTexts(ui::TableView& table)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < table.numberOfRowsInSection(0); ++row)
            texts.push_back(
                table.dataSource()->cellForRowAtIndexPath(table, ui::IndexPath::forRow(row, 0))->textLabel()->text());
        return texts;
    }

    void tapRow(ui::TableView& table, int row)
    {
        // The table has a cell to tap only for a row on screen, hence the scroll.
        table.scrollToRowAtIndexPath(ui::IndexPath::forRow(row, 0), ui::TableViewScrollPosition::middle, false);
        ui.settle();
        auto* cell = table.cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
        ASSERT_TRUE(cell) << "row " << row << " is not shown";
        auto frame = cell->frameInWindow();
        ui.tap({ frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2 });
        ui.settle();
    }

    void tapButton(ui::AlertView& alert, int index)
    {
        auto frame = alert.buttonAtIndex(index)->frameInWindow();
        ui.tap({ frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2 });
        ui.settle();
    }

    // The name is joined on directly, so downloads_dir has to end with a slash.
    std::string downloads(const std::string& name) const { return std::string(downloads_dir) + name; }
    std::vector<std::string> downloadsFolder() const
    {
        auto names = foundation::FileManager::defaultManager().contentsOfDirectoryAtPath(downloads_dir);
        return names ? *names : std::vector<std::string> {};
    }

    // Members are destroyed in reverse order, so the interface outlives the fake and the fixture's
    // hold on the screens.
    testsupport::UiHarness ui { clientOptions() };
    CloudFake fake;
    std::shared_ptr<RecordingOpeners> openers = std::make_shared<RecordingOpeners>();
    std::shared_ptr<ui::NavigationController> navigation;
};

} // namespace cloudtest
