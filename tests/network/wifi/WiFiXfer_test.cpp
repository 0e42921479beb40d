// The Wi-Fi transfer screen over the launched application: its switches start and stop the
// real servers, which curl reaches on loopback (free ports) or, in a network namespace of the
// test's own, on the fixed ports at the namespace's Wi-Fi address.

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "tests/network/wifi/WifiTestSupport.h"

#include <SDL2/SDL.h>

namespace {

using wifitest::PortHolder;

// Runs the screen on the base fixture's default idiom, with one known file in the media folder for
// both servers to hand out.
class WiFiXferTest : public wifitest::WiFiScreenTest {
protected:
    void SetUp() override
    {
        WiFiScreenTest::SetUp();
        testsupport::writeFile(std::string(media_dir) + "/clip.txt", "clip bytes");
    }

    // Types into a field and ends its editing with return.
    void typeInto(ui::TextField* field, const std::string& text)
    {
        // The tap gives the field the focus that typed text needs. A failed ASSERT in this helper
        // leaves the helper alone, not the calling test, which goes on with its next line.
        tap(field);
        ASSERT_TRUE(field->isFirstResponder());
        harness_.typeText(text);
        harness_.pressKey(SDLK_RETURN);
        harness_.settle();
        ASSERT_FALSE(field->isFirstResponder());
    }
};

// Lets one test body run for both servers; the negated flag, !c.http, then names the other server
// of the pair.
struct SwitchCase {
    const char* name;
    bool http; // else FTP
};
const SwitchCase kSwitches[] = { { "HTTP", true }, { "FTP", false } };

ui::Switch* switchOf(WiFiXfer& screen, bool http)
{
    return http ? screen.httpSwitch() : screen.ftpSwitch();
}
ui::Label* addressOf(WiFiXfer& screen, bool http)
{
    return http ? screen.httpAddr() : screen.ftpAddr();
}
// The server globals double as the running state: a switch turned off, or a start that failed,
// leaves the pointer null.
bool serverRuns(bool http)
{
    return http ? wifi_http_server != nullptr : wifi_ftp_server != nullptr;
}

// The servers live in globals and not in the screen, so a new screen has to derive its switches,
// addresses and picture from them when it opens.
TEST_F(WiFiXferTest, OpensOffAndAScreenOpenedLaterShowsTheServerStillRunning)
{
    useLoopback();
    // Without a stored login the FTP switch would ask for one instead of starting the server.
    ASSERT_TRUE(FtpLoginSettings::setLogin("alice", "secret"));
    auto screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(root().presentedViewController(), screen.get());
    EXPECT_FALSE(screen->httpSwitch()->isOn());
    EXPECT_FALSE(screen->ftpSwitch()->isOn());
    EXPECT_EQ(screen->httpAddr()->text(), "");
    EXPECT_EQ(screen->ftpAddr()->text(), "");
    EXPECT_EQ(screen->done()->title(), uiStrings[34]);
    EXPECT_EQ(screen->homePath(), std::string(documents_dir) + "/Media");
    EXPECT_EQ(screen->img()->image(), ui::Image::imageNamed(WiFiXfer::kImageOff));

    tap(screen->ftpSwitch());
    // The port is read from the options that useLoopback has prepared, since the loopback tests
    // have no fixed port to compare with.
    const std::string ftpAddress = "ftp://127.0.0.1:" + std::to_string(wifi_server_options().ftpPort);
    ASSERT_TRUE(wifi_ftp_server);
    EXPECT_EQ(screen->ftpAddr()->text(), ftpAddress);
    EXPECT_EQ(screen->img()->image(), ui::Image::imageNamed(WiFiXfer::kImageOn));

    // The screen goes without Done (the server keeps running); a new one shows what it finds.
    root().dismissViewControllerAnimated(false);
    harness_.settle();
    // Lets go of the test's own reference, so that the old screen is not kept alive here while the
    // next one opens.
    screen.reset();
    auto again = open();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->ftpSwitch()->isOn());
    EXPECT_EQ(again->ftpAddr()->text(), ftpAddress);
    EXPECT_FALSE(again->httpSwitch()->isOn());
    EXPECT_EQ(again->httpAddr()->text(), "");
    EXPECT_EQ(again->img()->image(), ui::Image::imageNamed(WiFiXfer::kImageOn));
}

TEST_F(WiFiXferTest, HttpSwitchServesDocumentsUntilSwitchedOffAndBonjourOnlyLogs)
{
    useLoopback();
    auto screen = open();
    ASSERT_TRUE(screen);
    // Copied now because the port is still needed after the switch is off, to show that nothing
    // answers there.
    const uint16_t port = wifi_server_options().httpPort;

    tap(screen->httpSwitch());
    ASSERT_TRUE(screen->httpSwitch()->isOn());
    ASSERT_TRUE(wifi_http_server && wifi_http_server->isRunning());
    EXPECT_EQ(screen->httpAddr()->text(), "http://127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(wifi_http_server->documentRoot(), documents_dir);
    EXPECT_EQ(wifi_http_server->type(), "_http._tcp.");
    std::string body;
    // The path is taken below the document root: /Media/clip.txt leads to the file that SetUp
    // wrote into the media folder.
    EXPECT_EQ(httpStatus(port, "/Media/clip.txt", &body), 200);
    EXPECT_EQ(body, "clip bytes");
    EXPECT_TRUE(logMentions(std::string("Setting document root: ") + documents_dir));
    EXPECT_TRUE(logMentions("Started HTTP Server on port " + std::to_string(port)));
    // No daemon: a log line, and the server runs all the same.
    EXPECT_TRUE(logMentions("Bonjour: _http._tcp. not announced on port " + std::to_string(port)));

    tap(screen->httpSwitch());
    EXPECT_FALSE(screen->httpSwitch()->isOn());
    EXPECT_EQ(wifi_http_server, nullptr);
    EXPECT_EQ(screen->httpAddr()->text(), "");
    // The helper gives 0 where no HTTP answer came, so this checks the closed port itself and not
    // just the cleared pointer.
    EXPECT_EQ(httpStatus(port), 0);
    EXPECT_EQ(screen->img()->image(), ui::Image::imageNamed(WiFiXfer::kImageOff));
}

// Follows a login from the two fields through FtpLoginSettings to the running server, including a
// change of user while the server is up.
TEST_F(WiFiXferTest, FtpLoginEnteredOnTheScreenLetsCurlIn)
{
    useLoopback();
    auto screen = open();
    ASSERT_TRUE(screen);
    const uint16_t port = wifi_server_options().ftpPort;

    typeInto(screen->ftpUserField(), "alice");
    // A user name alone stores nothing: there is no password to go with it.
    EXPECT_EQ(FtpLoginSettings::userName(), "");
    // Leaving this field completes the pair, so the user name typed earlier is stored together
    // with the password.
    typeInto(screen->ftpPasswordField(), "pa55 word");
    EXPECT_EQ(FtpLoginSettings::userName(), "alice");
    EXPECT_EQ(FtpLoginSettings::password(), "pa55 word");
    // The field is emptied once the password is stored, so the screen does not go on holding it.
    EXPECT_EQ(screen->ftpPasswordField()->text(), "");
    // Looks for a part of the password in all lines logged so far, which would also catch a line
    // that quotes it cut short or escaped.
    for (const auto& line : log_)
        EXPECT_EQ(line.find("pa55"), std::string::npos) << line;

    tap(screen->ftpSwitch());
    ASSERT_TRUE(wifi_ftp_server);
    EXPECT_EQ(wifi_ftp_server->baseDir(), media_dir);
    std::string listing;
    // The helper returns curl's exit code, so 0 means that login and listing both worked and a
    // refused login is non-zero.
    EXPECT_EQ(ftpList(port, "alice", "pa55 word", &listing), 0);
    EXPECT_NE(listing.find("clip.txt"), std::string::npos) << listing;
    EXPECT_NE(ftpList(port, "alice", "wrong"), 0);

    // A new user name keeps the stored password.
    screen->ftpUserField()->setText("");
    typeInto(screen->ftpUserField(), "bob");
    EXPECT_EQ(FtpLoginSettings::userName(), "bob");
    // The server was started while alice was stored and has not been restarted, so it must look up
    // the login when a client connects, not keep a copy from its start.
    EXPECT_EQ(ftpList(port, "bob", "pa55 word"), 0);
    // There is one login, not a list: storing bob takes the place of alice, even with the right
    // password.
    EXPECT_NE(ftpList(port, "alice", "pa55 word"), 0);

    tap(screen->ftpSwitch());
    EXPECT_EQ(wifi_ftp_server, nullptr);
    EXPECT_EQ(screen->ftpAddr()->text(), "");
    EXPECT_TRUE(logMentions("Stopping the FTP server"));
    EXPECT_NE(ftpList(port, "bob", "pa55 word"), 0);
}

// Covers the ways out of a field without the return key. Each field is stored when its editing
// ends, so a login typed while the server runs counts from then on.
TEST_F(WiFiXferTest, ALoginTypedWhileFtpRunsCountsOnceTheFieldsAreLeftByTabOrAPressElsewhere)
{
    useLoopback();
    ASSERT_TRUE(FtpLoginSettings::setLogin("alice", "secret"));
    auto screen = open();
    ASSERT_TRUE(screen);
    tap(screen->ftpSwitch());
    ASSERT_TRUE(wifi_ftp_server);
    const uint16_t port = wifi_server_options().ftpPort;

    // No return key anywhere: Tab from the user name to the password, then a press on the
    // screen beside the fields.
    tap(screen->ftpUserField());
    ASSERT_TRUE(screen->ftpUserField()->isFirstResponder());
    // Selects what the field already shows, so that the typed name replaces it instead of being
    // added to it.
    harness_.pressKey(SDLK_a, KMOD_CTRL);
    harness_.typeText("bob");
    // Tab does two things here: it ends the editing of the user name, which stores it, and it
    // moves the focus to the password.
    harness_.pressKey(SDLK_TAB);
    ASSERT_TRUE(screen->ftpPasswordField()->isFirstResponder());
    EXPECT_EQ(FtpLoginSettings::userName(), "bob") << "the user name was taken as the field was left";
    harness_.typeText("n3w pass");
    // The address label serves as a spot outside both fields; pressing it has to end the editing
    // and so store the password.
    tap(screen->ftpAddr());
    EXPECT_FALSE(screen->ftpPasswordField()->isFirstResponder());
    EXPECT_EQ(FtpLoginSettings::password(), "n3w pass");
    EXPECT_EQ(ftpList(port, "bob", "n3w pass"), 0);
    EXPECT_NE(ftpList(port, "alice", "secret"), 0);
}

TEST_F(WiFiXferTest, FtpWithoutALoginAsksForItInsteadOfShowingAnAddressNoOneCanUse)
{
    useLoopback();
    auto screen = open();
    ASSERT_TRUE(screen);
    // One incomplete login and the field that should get the focus once the alert is answered: the
    // first one still missing.
    struct Case {
        const char* name;
        std::string user; // typed before the switch, not yet stored
        // A pointer to the getter, not to a field, because the table names the field before it is
        // looked up on the screen.
        ui::TextField* (WiFiXfer::*asked)() const;
    };
    const Case cases[] = {
        { "nothing typed", "", &WiFiXfer::ftpUserField },
        { "a user name without a password", "alice", &WiFiXfer::ftpPasswordField },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // setText changes the text without an editing session, so nothing is stored yet and the
        // switch itself has to read the fields.
        screen->ftpUserField()->setText(c.user);
        tap(screen->ftpSwitch());
        auto shown = alert();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->tag(), WiFiXfer::kNeedsLoginAlertTag);
        EXPECT_NE(shown->message().find("user name and a password"), std::string::npos) << shown->message();
        // The tap had turned the switch on; a refused start must turn it back, or it would claim a
        // server that does not run.
        EXPECT_FALSE(screen->ftpSwitch()->isOn());
        EXPECT_EQ(wifi_ftp_server, nullptr);
        EXPECT_EQ(screen->ftpAddr()->text(), "");
        EXPECT_EQ(screen->img()->image(), ui::Image::imageNamed(WiFiXfer::kImageOff));
        answer(0);
        // Checked after the answer, because the focus moves to the missing field when the alert
        // closes.
        EXPECT_TRUE(((*screen).*c.asked)()->isFirstResponder());
    }

    // Typed in both fields and switched on at once: the login is stored and the server lets it in.
    screen->ftpPasswordField()->setText("secret");
    // The user field still holds "alice" from the last case, so with the password set above the
    // pair is complete, and the switch stores it before the server starts.
    tap(screen->ftpSwitch());
    EXPECT_EQ(alert(), nullptr);
    ASSERT_TRUE(wifi_ftp_server);
    EXPECT_EQ(screen->ftpAddr()->text(), "ftp://127.0.0.1:" + std::to_string(wifi_server_options().ftpPort));
    EXPECT_EQ(ftpList(wifi_server_options().ftpPort, "alice", "secret"), 0);
}

TEST_F(WiFiXferTest, ALoginTheKeychainRefusesIsReportedAndNotStored)
{
    useLoopback();
    // Replaces the shared keychain with one that refuses to store, before anything is typed, so
    // the first attempt to save already fails.
    security::Keychain::setShared(security::Keychain::makeMemoryKeychain(true));
    auto screen = open();
    ASSERT_TRUE(screen);
    typeInto(screen->ftpUserField(), "alice");
    typeInto(screen->ftpPasswordField(), "secret");
    // The user name alone tries no save, so the alert comes from the password, which completes the
    // pair.
    auto shown = alert();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->tag(), WiFiXfer::kLoginAlertTag);
    EXPECT_EQ(FtpLoginSettings::userName(), "");
    // password() gives an optional: nothing stored is different from an empty password.
    EXPECT_FALSE(FtpLoginSettings::password());
    // Kept for another try.
    EXPECT_EQ(screen->ftpPasswordField()->text(), "secret");
    answer(0);
}

// Runs once for each server with its port occupied beforehand. A failed start must leave no trace
// of a running server: switch off, pointer null, no address, and the picture for off.
TEST_F(WiFiXferTest, APortAlreadyTakenTurnsTheSwitchBackOffWithTheError)
{
    ASSERT_TRUE(FtpLoginSettings::setLogin("alice", "secret"));
    for (const SwitchCase& c : kSwitches) {
        SCOPED_TRACE(c.name);
        useLoopback();
        auto screen = open();
        ASSERT_TRUE(screen);
        const WiFiServerOptions& options = wifi_server_options();
        // Takes the very address and port the server is about to use and keeps them until the end
        // of the round, so the start fails at the bind.
        PortHolder holder(options.listenAddress, c.http ? options.httpPort : options.ftpPort);
        ASSERT_TRUE(holder.ok());

        tap(switchOf(*screen, c.http));
        EXPECT_FALSE(switchOf(*screen, c.http)->isOn());
        EXPECT_FALSE(serverRuns(c.http));
        EXPECT_EQ(addressOf(*screen, c.http)->text(), "");
        EXPECT_EQ(screen->img()->image(), ui::Image::imageNamed(WiFiXfer::kImageOff));
        auto shown = alert();
        ASSERT_NE(shown, nullptr);
        EXPECT_NE(shown->message().find(c.http ? "Error starting HTTP Server" : "Error starting FTP Server"),
            std::string::npos)
            << shown->message();
        answer(0);
        // The screen is closed so that the next round opens a fresh one for the other server.
        root().dismissViewControllerAnimated(false);
        harness_.settle();
    }
}

// The two servers are independent: a failed start of one must not touch the switch, the address or
// the running state of the other.
TEST_F(WiFiXferTest, NoNetworkShowsTheAlertAndLeavesTheOtherSwitchAlone)
{
    ASSERT_TRUE(FtpLoginSettings::setLogin("alice", "secret"));
    for (const SwitchCase& c : kSwitches) {
        SCOPED_TRACE(c.name);
        useLoopback();
        auto screen = open();
        ASSERT_TRUE(screen);
        // The other server runs; then the network goes.
        tap(switchOf(*screen, !c.http));
        ASSERT_TRUE(serverRuns(!c.http));
        // Points the Wi-Fi lookup at an interface that does not exist, so the next start finds no
        // address. The useLoopback call of the next round has to undo it, as its other server must
        // start again.
        net::setWifiInterfaceOverride("nosuch0");

        tap(switchOf(*screen, c.http));
        auto shown = alert();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->title(), "WiFi Transfer");
        EXPECT_EQ(shown->message(), "Network Error");
        EXPECT_EQ(shown->buttonTitleAtIndex(0), "OK");
        EXPECT_FALSE(switchOf(*screen, c.http)->isOn());
        EXPECT_FALSE(serverRuns(c.http));
        EXPECT_EQ(addressOf(*screen, c.http)->text(), "");
        EXPECT_TRUE(switchOf(*screen, !c.http)->isOn());
        EXPECT_TRUE(serverRuns(!c.http));
        // The address of the running server stays as it was shown at its start, although a lookup
        // now would fail.
        EXPECT_NE(addressOf(*screen, !c.http)->text(), "");
        answer(0);

        // Switching off needs no network. The server has to go here, because it would outlive the
        // screen and the next round's screen would open with that switch already on.
        tap(switchOf(*screen, !c.http));
        EXPECT_FALSE(serverRuns(!c.http));
        root().dismissViewControllerAnimated(false);
        harness_.settle();
    }
}

TEST_F(WiFiXferTest, DoneAsksWhileAServerRunsAndStopsThemOnlyOnYes)
{
    useLoopback();
    ASSERT_TRUE(FtpLoginSettings::setLogin("alice", "secret"));
    // A copy, so the ports stay at hand for the checks made after the servers have stopped.
    const WiFiServerOptions options = wifi_server_options();
    auto screen = open();
    ASSERT_TRUE(screen);
    tap(screen->httpSwitch());
    tap(screen->ftpSwitch());
    ASSERT_TRUE(wifi_http_server && wifi_ftp_server);

    // The Done button is a bar item, not a view; it is tapped through the view the bar has made
    // for it, which must exist by then.
    auto tapDone = [&] {
        ASSERT_NE(screen->done()->view(), nullptr);
        tap(screen->done()->view());
    };
    tapDone();
    auto shown = alert();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->tag(), WiFiXfer::kCloseAlertTag);
    EXPECT_EQ(shown->title(), "WiFi");
    EXPECT_EQ(shown->message(), uiStrings[80]);
    EXPECT_EQ(shown->buttonTitleAtIndex(0), uiStrings[2]);
    EXPECT_EQ(shown->buttonTitleAtIndex(1), uiStrings[3]);

    // No: nothing changes.
    answer(1);
    EXPECT_EQ(root().presentedViewController(), screen.get());
    EXPECT_TRUE(screen->httpSwitch()->isOn() && screen->ftpSwitch()->isOn());
    // Asks the servers over the network as well, since switches that look on would not prove that
    // they still serve.
    EXPECT_EQ(httpStatus(options.httpPort), 200);
    EXPECT_EQ(ftpList(options.ftpPort, "alice", "secret"), 0);

    // Yes: both servers stop and the screen closes.
    tapDone();
    answer(0);
    // The screen leaves while the main loop runs, so the loop is served until nothing is
    // presented; the check after it reports a timeout.
    harness_.runUntil([&] { return root().presentedViewController() == nullptr; });
    EXPECT_EQ(root().presentedViewController(), nullptr);
    EXPECT_EQ(wifi_http_server, nullptr);
    EXPECT_EQ(wifi_ftp_server, nullptr);
    EXPECT_EQ(httpStatus(options.httpPort), 0);
    EXPECT_NE(ftpList(options.ftpPort, "alice", "secret"), 0);

    // With both off, Done closes at once.
    screen = open();
    ASSERT_TRUE(screen);
    tapDone();
    EXPECT_EQ(alert(), nullptr);
    harness_.runUntil([&] { return root().presentedViewController() == nullptr; });
    EXPECT_EQ(root().presentedViewController(), nullptr);
}

// The idle timer is a setting of the whole application, so the screen has to give it back when it
// goes, even without Done.
TEST_F(WiFiXferTest, KeepsTheDeviceAwakeWhileShownAndTurnsOnlyToLandscape)
{
    useLoopback();
    ui::Application& application = harness_.application();
    EXPECT_FALSE(application.isIdleTimerDisabled());
    auto screen = open();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(application.isIdleTimerDisabled());
    root().dismissViewControllerAnimated(false);
    harness_.settle();
    EXPECT_FALSE(application.isIdleTimerDisabled());

    using O = ui::InterfaceOrientation;
    // Tries the four orientations against isLandscape: both landscape ones are accepted and both
    // portrait ones refused.
    for (O o : { O::portrait, O::portraitUpsideDown, O::landscapeLeft, O::landscapeRight })
        EXPECT_EQ(screen->shouldAutorotateToInterfaceOrientation(o), ui::isLandscape(o)) << int(o);
}

// The fixed ports at the Wi-Fi address of a namespace of the test's own.
TEST_F(WiFiXferTest, InANetworkTheServersListenOnTheirPortsAtTheWifiAddress)
{
    // The namespace has to be entered before the servers open their sockets, because a socket
    // belongs to the namespace it was created in.
    if (auto reason = wifitest::enterFreshNetworkNamespace())
        GTEST_SKIP() << *reason;
    ASSERT_TRUE(wifitest::addWifiPair());
    ASSERT_TRUE(FtpLoginSettings::setLogin("alice", "secret"));
    // Back to the default options, with no loopback address or free port, so that the ports 8000
    // and 2100 below are the application's own. They cannot collide, as the namespace is new.
    wifi_server_options() = {};
    // Sends the curl helpers to the Wi-Fi address; they take a port but no host.
    host_ = wifitest::kWifiAddress;
    auto screen = open();
    ASSERT_TRUE(screen);

    tap(screen->httpSwitch());
    tap(screen->ftpSwitch());
    EXPECT_EQ(screen->httpAddr()->text(), "http://10.77.0.1:8000");
    EXPECT_EQ(screen->ftpAddr()->text(), "ftp://10.77.0.1:2100");
    EXPECT_EQ(httpStatus(8000, "/Media/clip.txt"), 200);
    std::string listing;
    EXPECT_EQ(ftpList(2100, "alice", "secret", &listing), 0);
    EXPECT_NE(listing.find("clip.txt"), std::string::npos) << listing;
}

class WiFiXferPhoneTest : public wifitest::WiFiScreenTest {
protected:
    // The idiom goes to the base through its constructor, so it is known before SetUp launches the
    // application.
    WiFiXferPhoneTest()
        : WiFiScreenTest(ui::UserInterfaceIdiom::Phone)
    {
    }
};

// Loads the phone layout directly, so its frame can be read before presentation changes it, and
// then presents that same screen to show that its switch works.
TEST_F(WiFiXferPhoneTest, OnThePhoneTheBarTakesTheTintAndTheViewIsLaidOutLandscape)
{
    useLoopback();
    // As loaded, before a presenter fits it to its window.
    auto screen = std::dynamic_pointer_cast<WiFiXfer>(ui::loadLayout(WiFiXfer::kPhoneLayout));
    ASSERT_TRUE(screen);
    ui::Rect frame = screen->view()->frame();
    // The screen measures are those of portrait. This makes the check below mean something: with
    // equal sides, a frame that was not turned would pass too.
    EXPECT_GT(screen_height, screen_width);
    EXPECT_EQ(frame.x(), 0);
    EXPECT_EQ(frame.y(), 0);
    // Width and height change places: the view is as wide as the screen is high.
    EXPECT_EQ(frame.width(), screen_height);
    EXPECT_EQ(frame.height(), screen_width);
    EXPECT_EQ(screen->navigationBar()->tintColor(), app_delegate->tintColor());
    // Rules out that the tint matches merely because the application's colour equals the one a new
    // bar has anyway.
    EXPECT_NE(screen->navigationBar()->tintColor(), ui::NavigationBar().tintColor());

    root().presentViewController(screen, false);
    harness_.settle();
    tap(screen->httpSwitch());
    EXPECT_EQ(screen->httpAddr()->text(), "http://127.0.0.1:" + std::to_string(wifi_server_options().httpPort));
}

} // namespace
