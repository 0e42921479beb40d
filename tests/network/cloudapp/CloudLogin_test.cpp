// The cloud login screen in the real application, headless: opened from the folder tree's
// source menu over the master pane, signing in to Google Docs, Dropbox and Box against the
// local fake of the services, reaching their browsers and opening a file, and signing out.

#include "library/LibraryLaunchers.h"
#include "library/N4AccordionViewController.h"
#include "library/TreeScreenHooks.h"
#include "network/cloud/CloudSettings.h"
#include "network/cloud/CloudTokens.h"
#include "network/cloud/box/BoxFolderChooserTableViewController.h"
#include "network/cloud/dropbox/DropboxConfiguration.h"
#include "network/cloud/dropbox/DropboxLinkViewController.h"
#include "network/cloud/dropbox/RootViewController2.h"
#include "network/cloud/google_docs/DocsViewController.h"
#include "network/cloud/login/LoginViewController.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/InterfaceAddresses.h"
#include "platform/security/Keychain.h"
#include "platform/ui/Animator.h"
#include "platform/ui/NavigationController.h"
#include "shell/UIStrings.h"
#include "tests/network/cloud/CloudFake.h"
#include "tests/support/LibraryApp.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

using testsupport::UiHarness;

std::vector<std::string> viewed_documents;

class CloudLoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fake->started())
            GTEST_SKIP() << fake->error();
        viewed_documents.clear();
    }

    // Starts the application; `prepare` runs before its launch.
    void launch(std::function<void()> prepare = {})
    {
        harness
            = std::make_unique<UiHarness>(testsupport::libraryAppOptions(ui::UserInterfaceIdiom::Pad, [this, prepare] {
                  security::Keychain::setShared(security::Keychain::makeMemoryKeychain());
                  auto& defaults = foundation::UserDefaults::standardUserDefaults();
                  for (auto endpoint : { CloudEndpoint::dropboxAPI, CloudEndpoint::dropboxContent,
                           CloudEndpoint::boxAPI, CloudEndpoint::googleDocs })
                      defaults.setString(CloudSettings::defaultsKey(endpoint), fake->base());
                  defaults.setString(
                      CloudSettings::defaultsKey(CloudEndpoint::dropboxAuthorize), fake->url("/oauth2/authorize"));
                  defaults.setString(
                      CloudSettings::defaultsKey(CloudEndpoint::boxAuthorize), fake->url("/api/oauth2/authorize"));
                  // The application trusts the fake's authority through its setting.
                  defaults.setString(CloudSettings::kCertificateAuthorityKey, fake->certificate());
                  foundation::URLConnection::setCertificateAuthorityFile("");
                  if (prepare)
                      prepare();
                  LibraryLaunchers launchers;
                  launchers.cloudLogin = make_cloud_login_screen;
                  launchers.documentViewer = [](ui::ViewController&, const std::string& name,
                                                 std::vector<std::uint8_t>) { viewed_documents.push_back(name); };
                  set_library_launchers(std::move(launchers));
              }));
        pane = std::dynamic_pointer_cast<N4AccordionViewController>(app_delegate->rootViewController());
        ASSERT_TRUE(pane);
    }
    void TearDown() override
    {
        for (auto& alert : ui::AlertView::visibleAlerts()) {
            alert->setDelegate(nullptr);
            alert->dismissWithClickedButtonIndex(0, false);
        }
        if (harness)
            harness->settle();
    }

    UiHarness& ui() { return *harness; }
    // The deadline only ends a test that would otherwise hang: the web engine starts slowly under load.
    bool waitFor(const std::function<bool()>& done, double seconds = 60)
    {
        bool ok = ui().runUntil(done, seconds);
        ui().settle();
        return ok;
    }
    ui::Point centre(const ui::View* view)
    {
        ui::Rect r = view->frameInWindow();
        return { r.midX(), r.midY() };
    }

    // The source menu's choice, then the flip: the login screen covers the master pane.
    std::shared_ptr<LoginViewController> open(int row)
    {
        pane->doOp(row);
        EXPECT_TRUE(ui::Animator::shared().hasAnimations());
        ui().settle();
        auto* cover = pane->navController();
        if (!cover)
            return nullptr;
        auto login = std::dynamic_pointer_cast<LoginViewController>(cover->viewControllers().front());
        EXPECT_EQ(cover->view()->superview(), pane->view().get());
        EXPECT_EQ(current_login_screen.lock(), login);
        return login;
    }
    ui::ViewController* top() { return pane->navController() ? pane->navController()->topViewController() : nullptr; }

    void followLink(net::WebView& web, const std::string& text)
    {
        ASSERT_TRUE(waitFor([&] { return !web.links().empty(); }));
        for (const auto& link : web.links())
            if (link.text == text) {
                ui::Rect r = link.rects.front();
                ui().tap(web.convertPointToView({ r.midX(), r.midY() }, nullptr));
                return;
            }
        FAIL() << "no link " << text;
    }

    void typeInto(ui::TextField& field, const std::string& text)
    {
        ui().tap(centre(&field));
        ui().typeText(text);
    }

    std::unique_ptr<cloudtest::CloudFake> fake = std::make_unique<cloudtest::CloudFake>();
    std::unique_ptr<UiHarness> harness;
    std::shared_ptr<N4AccordionViewController> pane;
};

} // namespace

TEST_F(CloudLoginTest, TheSourceMenuOpensEachServicesLoginOverTheMasterPane)
{
    launch([] { foundation::UserDefaults::standardUserDefaults().setString("Google Docs", "me@example.com"); });
    struct Case {
        int row;
        int type;
        const char* name;
        const char* prefilled;
    };
    const Case cases[] = {
        { N4AccordionViewController::googleDocs, 1, "Google Docs", "me@example.com" },
        { N4AccordionViewController::box, 3, "Box.net", "" },
        { N4AccordionViewController::dropbox, 2, "DropBox", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto login = open(c.row);
        ASSERT_TRUE(login);
        EXPECT_EQ(login->type(), c.type);
        EXPECT_EQ(login->typeName(), c.name);
        EXPECT_EQ(login->navigationItem().title(), uiStrings[LoginViewController::kLoginString]);
        EXPECT_EQ(login->usernameTextField()->text(), c.prefilled);
        if (c.type == 2) {
            // Dropbox signs in on the service's page: no fields, the button moves up. The build's
            // key, secret, root and URL scheme agree, so no configuration alert.
            EXPECT_FALSE(login->usernameTextField()->isEnabled());
            EXPECT_EQ(login->usernameTextField()->alpha(), 0);
            EXPECT_EQ(login->submitButton()->frame(), (ui::Rect { 60, 60, 120, 30 }));
            EXPECT_EQ(login->alert(), nullptr);
            // The sign-in page was presented over the screen: close it.
            ASSERT_TRUE(waitFor([&] { return login->presentedViewController() != nullptr; }));
            login->dismissViewControllerAnimated(false);
            ui().settle();
        } else {
            EXPECT_EQ(login->submitButton()->frame(), (ui::Rect { 200, 140, 100, 30 }));
            EXPECT_EQ(login->usernameTextField()->frame(), (ui::Rect { 20, 60, 280, 30 }));
            EXPECT_TRUE(login->passwordTextField()->isSecureTextEntry());
            EXPECT_EQ(login->webView() != nullptr, c.type == 3);
        }
        // The back button closes the cloud stack and flips the pane back.
        auto* back = login->navigationItem().leftBarButtonItem()->customView().get();
        ui().tap(centre(back));
        EXPECT_TRUE(ui::Animator::shared().hasAnimations());
        ui().settle();
        EXPECT_EQ(pane->navController(), nullptr);
        EXPECT_TRUE(current_login_screen.expired());
    }
    // Nothing happens for a linked account when no login screen is open.
    notify_login_dropbox_linked();
    EXPECT_EQ(pane->navController(), nullptr);
}

TEST_F(CloudLoginTest, GoogleDocsReturnMovesOnSubmitFiresOnTouchDownAndErrorsStay)
{
    launch();
    testsupport::writeFile(fake->file("docs/readme.txt"), "hello");
    auto login = open(N4AccordionViewController::googleDocs);
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->usernameTextField()->isFirstResponder());

    // Return in the user-name field only moves on.
    ui().typeText("docs@example.com");
    ui().pressKey(SDLK_RETURN);
    EXPECT_TRUE(login->passwordTextField()->isFirstResponder());
    EXPECT_TRUE(fake->requests().empty());
    // Nothing is sent without a password.
    ui().press(centre(login->submitButton()));
    ui().release(centre(login->submitButton()));
    EXPECT_TRUE(fake->requests().empty());

    // A wrong password: "Login Error", the name is not kept, the screen stays.
    ASSERT_TRUE(fake->control("hold=/feeds"));
    typeInto(*login->passwordTextField(), "wrong");
    ui().pressKey(SDLK_RETURN);
    // Waiting: the button takes no second verification.
    ASSERT_TRUE(waitFor([&] { return !fake->requests().empty(); }));
    EXPECT_FALSE(login->submitButton()->isEnabled());
    EXPECT_TRUE(login->waitIndicator()->isAnimating());
    ASSERT_TRUE(fake->control("hold="));
    ASSERT_TRUE(waitFor([&] { return login->submitButton()->isEnabled(); }));
    EXPECT_EQ(login->errorMessageTextView()->text(), LoginViewController::kLoginError);
    EXPECT_EQ(foundation::UserDefaults::standardUserDefaults().stringForKey("Google Docs"), "");
    EXPECT_EQ(top(), login.get());

    // The right one, submitted as the button goes down (before it comes up).
    login->passwordTextField()->setText("docs-secret");
    ASSERT_TRUE(fake->control("hold=/feeds"));
    ui().press(centre(login->submitButton()));
    EXPECT_EQ(login->errorMessageTextView()->text(), "");
    EXPECT_FALSE(login->submitButton()->isEnabled());
    ui().release(centre(login->submitButton()));
    ASSERT_TRUE(fake->control("hold="));
    ASSERT_TRUE(waitFor([&] { return dynamic_cast<DocsViewController*>(top()) != nullptr; }));
    EXPECT_EQ(foundation::UserDefaults::standardUserDefaults().stringForKey("Google Docs"), "docs@example.com");

    // A document opens from Downloads through the document viewer.
    auto* list = static_cast<DocsViewController*>(top());
    ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 1);
    ui::Rect row = list->tableView()->rectForRowAtIndexPath(ui::IndexPath::forRow(0, 0));
    ui().tap(list->tableView()->convertPointToView({ row.midX(), row.midY() }, nullptr));
    ASSERT_TRUE(waitFor([&] { return !viewed_documents.empty(); }));
    EXPECT_EQ(viewed_documents, std::vector<std::string> { "readme.txt" });
    EXPECT_EQ(testsupport::readFile(std::string(downloads_dir) + "readme.txt"), "hello");
}

TEST_F(CloudLoginTest, DropboxLinksThroughThePageThenSignsOut)
{
    launch();
    testsupport::writeFile(fake->file("dropbox/notes.txt"), "dropbox notes");
    auto login = open(N4AccordionViewController::dropbox);
    ASSERT_TRUE(login);
    // Not linked yet: the service's page is presented for the sign-in.
    ASSERT_TRUE(waitFor([&] { return login->presentedViewController() != nullptr; }));
    auto* pageStack = dynamic_cast<ui::NavigationController*>(login->presentedViewController());
    ASSERT_TRUE(pageStack);
    auto* page = dynamic_cast<DropboxLinkViewController*>(pageStack->topViewController());
    ASSERT_TRUE(page);
    followLink(*page->webView(), "Allow");
    // The redirect went through the application's URL entry; the browser opens at the top.
    ASSERT_TRUE(waitFor([&] { return dynamic_cast<RootViewController2*>(top()) != nullptr; }));
    EXPECT_EQ(login->presentedViewController(), nullptr);
    auto* browser = static_cast<RootViewController2*>(top());
    EXPECT_EQ(browser->path(), "/");
    EXPECT_TRUE(login->showsLogout());
    EXPECT_EQ(login->submitButton()->currentTitle(), uiStrings[LoginViewController::kLogoutString]);
    ASSERT_TRUE(waitFor([&] { return !browser->working(); }));
    EXPECT_EQ(dropbox_request_count, 0);
    EXPECT_FALSE(ui().application().isNetworkActivityIndicatorVisible());

    ui::Rect row = browser->tableView()->rectForRowAtIndexPath(ui::IndexPath::forRow(0, 0));
    ui().tap(browser->tableView()->convertPointToView({ row.midX(), row.midY() }, nullptr));
    ASSERT_TRUE(waitFor([&] { return !viewed_documents.empty(); }));
    EXPECT_EQ(viewed_documents, std::vector<std::string> { "notes.txt" });

    // Back on the login screen the button signs out, which closes the cloud stack.
    pane->navController()->popViewControllerAnimated(false);
    ui().settle();
    EXPECT_EQ(top(), login.get());
    ui().press(centre(login->submitButton()));
    ui().release(centre(login->submitButton()));
    ui().settle();
    EXPECT_EQ(pane->navController(), nullptr);
    EXPECT_FALSE(CloudTokens::load("DropBox"));

    // Signed out, the next Dropbox login asks for the page again.
    auto again = open(N4AccordionViewController::dropbox);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->showsLogout());
    ASSERT_TRUE(waitFor([&] { return again->presentedViewController() != nullptr; }));
}

TEST_F(CloudLoginTest, ALinkedDropboxGoesStraightToItsBrowserOnce)
{
    launch([] { ASSERT_TRUE((CloudTokens { "stale", "", "4242" }).save("DropBox")); });
    auto login = open(N4AccordionViewController::dropbox);
    ASSERT_TRUE(login);
    ASSERT_TRUE(dynamic_cast<RootViewController2*>(top()));
    EXPECT_EQ(login->presentedViewController(), nullptr);
    // The stale token is refused and there is no refresh token: the relink question.
    ASSERT_TRUE(waitFor([&] { return login->alert() && login->alert()->isVisible(); }));
    EXPECT_EQ(login->alert()->title(), "Dropbox Session Ended");
    EXPECT_EQ(login->alert()->message(), "Do you want to relink?");
    login->alert()->dismissWithClickedButtonIndex(0, false);
    pane->navController()->popViewControllerAnimated(false);
    ui().settle();
    // Coming back to the login screen does not push the browser again.
    EXPECT_EQ(top(), login.get());
    EXPECT_TRUE(login->showsLogout());
}

TEST_F(CloudLoginTest, BoxSignsInInTheWebViewAndASavedAccountGoesStraightIn)
{
    launch();
    testsupport::writeFile(fake->file("box/clip.txt"), "box clip");
    auto login = open(N4AccordionViewController::box);
    ASSERT_TRUE(login && login->webView());
    followLink(*login->webView(), "Allow");
    ASSERT_TRUE(waitFor([&] { return dynamic_cast<BoxFolderChooserTableViewController*>(top()) != nullptr; }));
    auto* browser = static_cast<BoxFolderChooserTableViewController*>(top());
    EXPECT_EQ(browser->title(), "All Files");
    ASSERT_TRUE(waitFor([&] { return !browser->working(); }));
    ui::Rect row = browser->tableView()->rectForRowAtIndexPath(ui::IndexPath::forRow(0, 0));
    ui().tap(browser->tableView()->convertPointToView({ row.midX(), row.midY() }, nullptr));
    ASSERT_TRUE(waitFor([&] { return !viewed_documents.empty(); }));
    EXPECT_EQ(viewed_documents, std::vector<std::string> { "clip.txt" });

    // Closed and opened again: the saved account goes straight to the browser.
    pane->removeCoveringScreen();
    ui().settle();
    auto again = open(N4AccordionViewController::box);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->webView(), nullptr);
    ASSERT_TRUE(dynamic_cast<BoxFolderChooserTableViewController*>(top()));
    pane->navController()->popViewControllerAnimated(false);
    ui().settle();
    EXPECT_TRUE(again->showsLogout());

    // Signing out clears the saved account and its folder, and closes the stack.
    std::vector<std::string> log;
    foundation::setSystemLogSink([&](const std::string& line) { log.push_back(line); });
    ui().press(centre(again->submitButton()));
    ui().release(centre(again->submitButton()));
    ui().settle();
    foundation::setSystemLogSink({});
    EXPECT_EQ(pane->navController(), nullptr);
    EXPECT_FALSE(BoxAccount::saved());
    EXPECT_TRUE(std::find(log.begin(), log.end(), "Cleared saved folder") != log.end());
}

// A service that cannot be reached is said to be so, with the reason, on every way in: the
// Dropbox and Box sign-in pages (which used to stay blank) and the Google Docs verification
// (which used to say "Login Error", as if the password were wrong).
TEST_F(CloudLoginTest, AServiceThatCannotBeReachedSaysWhyInsteadOfABlankPageOrLoginError)
{
    const std::string closed = "https://127.0.0.1:" + std::to_string(testsupport::freeLoopbackPort());
    launch([&] {
        auto& defaults = foundation::UserDefaults::standardUserDefaults();
        defaults.setString(CloudSettings::defaultsKey(CloudEndpoint::dropboxAuthorize), closed + "/oauth2/authorize");
        defaults.setString(CloudSettings::defaultsKey(CloudEndpoint::boxAuthorize), closed + "/api/oauth2/authorize");
        defaults.setString(CloudSettings::defaultsKey(CloudEndpoint::googleDocs), closed);
    });
    struct Case {
        const char* what;
        int row;
        // The machine has no network at all (no interface plays the Wi-Fi).
        bool offline;
        const char* reason;
    };
    const Case cases[] = {
        { "Dropbox page", N4AccordionViewController::dropbox, false, "The server cannot be reached." },
        { "Box page", N4AccordionViewController::box, true, "There is no network connection." },
        { "Google Docs verification", N4AccordionViewController::googleDocs, false, "The server cannot be reached." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        net::setWifiInterfaceOverride(c.offline ? std::optional<std::string>("zvnosuch0") : std::nullopt);
        auto login = open(c.row);
        ASSERT_TRUE(login);
        if (c.row == N4AccordionViewController::googleDocs) {
            login->usernameTextField()->setText("docs@example.com");
            login->passwordTextField()->setText("docs-secret");
            ui().press(centre(login->submitButton()));
            ui().release(centre(login->submitButton()));
        }
        ASSERT_TRUE(waitFor([] { return !ui::AlertView::visibleAlerts().empty(); }));
        auto alerts = ui::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->title(), "Cannot Sign In");
        EXPECT_EQ(alerts[0]->message(), c.reason);
        EXPECT_EQ(login->errorMessageTextView()->text(), "");
        EXPECT_TRUE(login->submitButton()->isEnabled());

        // Its button closes it; the Dropbox page, which cannot sign in, goes with it.
        ui::Rect ok = alerts[0]->buttonAtIndex(0)->frameInWindow();
        ui().tap({ ok.midX(), ok.midY() });
        ui().settle();
        EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
        if (c.row == N4AccordionViewController::dropbox)
            EXPECT_EQ(login->presentedViewController(), nullptr);
        pane->removeCoveringScreen();
        ui().settle();
    }
    net::setWifiInterfaceOverride(std::nullopt);
}

// A build whose Dropbox settings cannot work shows what to fix, instead of a sign-in page laid
// over that alert.
TEST_F(CloudLoginTest, ABrokenDropboxConfigurationIsShownNotHiddenUnderTheSignInPage)
{
    // The bundle with a URL scheme that is not the build's key's.
    testsupport::TempDir bundle;
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::bundleDir()))
        if (entry.path().filename() != "Info.plist")
            std::filesystem::create_symlink(entry.path(), bundle / entry.path().filename().string());
    std::string info = testsupport::readFile(testsupport::bundleDir() + "/Info.plist");
    info.replace(info.find("<string>db-"), std::string("<string>db-").size(), "<string>db-x");
    testsupport::writeFile(bundle / "Info.plist", info);
    setenv("ZV_BUNDLE_DIR", bundle.path().c_str(), 1);
    launch();

    auto login = open(N4AccordionViewController::dropbox);
    ASSERT_TRUE(login);
    ui().settle();
    ASSERT_TRUE(login->alert());
    EXPECT_TRUE(login->alert()->isVisible());
    EXPECT_EQ(login->alert()->title(), kDropboxConfigurationAlertTitle);
    EXPECT_EQ(login->presentedViewController(), nullptr);

    // Once it is closed, the sign-in button shows it again rather than a page that cannot work.
    login->alert()->dismissWithClickedButtonIndex(0, false);
    ui().settle();
    ui().press(centre(login->submitButton()));
    ui().release(centre(login->submitButton()));
    ui().settle();
    EXPECT_TRUE(login->alert()->isVisible());
    EXPECT_EQ(login->presentedViewController(), nullptr);
    EXPECT_TRUE(fake->requests().empty());
}
