/*
 * Runs a screen with one switch for an HTTP server and one for an FTP server, both held in globals
 * so that they keep running after the screen closes. loadView builds the views and viewDidLoad
 * then sets them from whatever already runs. A flipped switch reaches its handler, which starts or
 * stops the server and puts the switch back off when a start fails; the picture is redrawn last,
 * from the switches. The login fields go to FtpLoginSettings, both when editing ends and just
 * before FTP starts. Done closes the screen at once or first asks through an alert, whose answer
 * comes back to this object as delegate.
 */
#include "network/UI/WiFiXfer.h"

#include "network/UI/FtpLoginSettings.h"
#include "network/UI/NetworkController.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SystemLog.h"
#include "platform/net/NetService.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "shell/AppGlobals.h"
#include "shell/PathTable.h"
#include "shell/UIStrings.h"
#include "shell/app.h"

#include <thread>

std::unique_ptr<HTTPServer> wifi_http_server;
std::unique_ptr<FtpServer> wifi_ftp_server;

// Returns one shared, changeable instance. It is read when a server starts and again when an
// address is shown, so ports have to be set before a start for the two to agree.
WiFiServerOptions& wifi_server_options()
{
    static WiFiServerOptions options;
    return options;
}

namespace {

constexpr const char* kScreenTitle = "WiFi Transfer";
constexpr const char* kNetworkAlertTitle = kScreenTitle;
constexpr const char* kNetworkAlertMessage = "Network Error";
constexpr const char* kCloseAlertTitle = "WiFi";
// These four are indexes into uiStrings, not texts.
constexpr int kStringYes = 2;
constexpr int kStringNo = 3;
constexpr int kStringDone = 34;
constexpr int kStringStillRunning = 80;
constexpr const char* kPasswordPlaceholderNone = "FTP password";
constexpr const char* kNeedsLoginMessage
    = "FTP lets no one in without a login. Type a user name and a password below, then switch FTP on.";
constexpr const char* kPasswordPlaceholderStored = "FTP password (stored)";

// The HTTP server's announcement on the local network; lives as long as the server.
std::unique_ptr<net::NetService> httpAnnouncement;

// Where each view sits; the phone's screen is 480x320 in landscape, the tablet's 1024x768.
struct Geometry {
    ui::Rect view, image;
    // Both rows and the login fields hang off these values. On the phone the HTTP row is at y 54
    // and the FTP row at 54 + 66 = 120; the two fields share the column as (285 - 8) / 2 = 138.5
    // each.
    float columnX, columnWidth, firstRowY, rowHeight, fieldHeight;
};

const Geometry& geometryFor(WiFiXfer::Layout layout)
{
    // Static, because the caller gets a reference that must outlive this call.
    static const Geometry phone { { 0, 0, 480, 320 }, { 10, 64, 160, 120 }, 185, 285, 54, 66, 28 };
    static const Geometry pad { { 0, 0, 1024, 768 }, { 40, 120, 480, 360 }, 560, 420, 120, 110, 36 };
    return layout == WiFiXfer::Layout::phone ? phone : pad;
}

// The application home: Documents.
std::string documentsFolder()
{
    // Falls back to the global path when there is no application delegate to ask.
    return app_delegate ? app_delegate->homePath() : std::string(documents_dir);
}

std::shared_ptr<ui::Label> makeLabel(ui::Rect frame, const std::string& text, bool bold)
{
    auto label = std::make_shared<ui::Label>(frame);
    label->setText(text);
    label->setBackgroundColor(ui::Color::clear());
    label->setFont(bold ? gfx::Font::boldSystemFont(17) : gfx::Font::systemFont(15));
    label->setAdjustsFontSizeToFitWidth(true);
    return label;
}

} // namespace

WiFiXfer::WiFiXfer(Layout layout)
    : layout_(layout)
{
}

// Detaches everything that holds a plain pointer to this screen and may outlive it: alerts, text
// fields and the navigation bar. The null checks cover a screen whose loadView never ran.
WiFiXfer::~WiFiXfer()
{
    // An alert that is already gone fails to lock, and one that has since been given another
    // delegate is left alone.
    for (auto& weak : alerts_)
        if (auto alert = weak.lock(); alert && alert->delegate() == this)
            alert->setDelegate(nullptr);
    for (auto* field : { ftpUser_.get(), ftpPassword_.get() })
        if (field)
            field->setDelegate(nullptr);
    // The bar lives on in the view, which goes after this screen's navigation item.
    if (navigationBar_)
        navigationBar_->showItem(nullptr, nullptr, {});
}

// Builds all views and stores them in the members before setView; viewDidLoad and the switch
// handlers use those members without null checks.
void WiFiXfer::loadView()
{
    const Geometry& g = geometryFor(layout_);
    auto view = std::make_shared<ui::View>(g.view);
    view->setBackgroundColor(ui::Color::gray(0.9f));

    navigationBar_ = std::make_shared<ui::NavigationBar>(ui::Rect { 0, 0, g.view.width(), ui::NavigationBar::kHeight });
    navigationBar_->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth);
    // This title is provisional; viewDidLoad replaces it with the one from uiStrings.
    done_ = ui::BarButtonItem::withTitle(
        "Done", ui::BarButtonItemStyle::done, [this](ui::BarButtonItem& item) { dismiss(&item); });
    navigationItem().setTitle(kScreenTitle);
    navigationItem().setRightBarButtonItem(done_);
    navigationBar_->showItem(&navigationItem(), nullptr, {});
    view->addSubview(navigationBar_);

    img_ = std::make_shared<ui::ImageView>(g.image);
    img_->setContentMode(ui::ContentMode::scaleAspectFit);
    view->addSubview(img_);

    const float x = g.columnX;
    const float switchX = x + 70;
    const float addressY = ui::Switch::kSize.height + 4;
    // Adds a name, a switch and an address label, and hands the last two back through the
    // references. The type of the action parameter matters: httpSwitch and ftpSwitch are each both
    // a handler and an accessor, and this type picks the handler.
    auto addRow = [&](const char* name, float y, std::shared_ptr<ui::Switch>& sw, std::shared_ptr<ui::Label>& addr,
                      void (WiFiXfer::*action)(ui::Control*)) {
        view->addSubview(makeLabel({ x, y, 64, ui::Switch::kSize.height }, name, true));
        sw = std::make_shared<ui::Switch>(ui::Rect { switchX, y, 0, 0 });
        // The action is captured by value since the target is called long after addRow has
        // returned.
        sw->addTarget(
            this, [this, action](ui::Control& sender, const ui::Event*) { (this->*action)(&sender); },
            ui::ControlEventValueChanged);
        view->addSubview(sw);
        addr = makeLabel({ x, y + addressY, g.columnWidth, g.fieldHeight }, "", false);
        view->addSubview(addr);
    };
    addRow("HTTP", g.firstRowY, httpSwitch_, httpAddr_, &WiFiXfer::httpSwitch);
    const float ftpY = g.firstRowY + g.rowHeight;
    addRow("FTP", ftpY, ftpSwitch_, ftpAddr_, &WiFiXfer::ftpSwitch);

    // The FTP login, below the FTP address.
    const float fieldY = ftpY + addressY + g.fieldHeight + 4;
    // The two fields split the column with a gap of 8 between them, which is why the second starts
    // at x + fieldWidth + 8.
    const float fieldWidth = (g.columnWidth - 8) / 2;
    auto makeField = [&](float fx, const std::string& placeholder, bool secure) {
        auto field = std::make_shared<ui::TextField>(ui::Rect { fx, fieldY, fieldWidth, g.fieldHeight });
        field->setBorderStyle(ui::TextBorderStyle::roundedRect);
        field->setPlaceholder(placeholder);
        field->setSecureTextEntry(secure);
        field->setAutocapitalizationType(ui::TextAutocapitalizationType::none);
        field->setAutocorrection(false);
        field->setReturnKeyType(ui::ReturnKeyType::done);
        field->setDelegate(this);
        // Return ends editing.
        field->addTarget(
            this, [](ui::Control&, const ui::Event*) {}, ui::ControlEventEditingDidEndOnExit);
        view->addSubview(field);
        return field;
    };
    ftpUser_ = makeField(x, "FTP user name", false);
    ftpPassword_ = makeField(x + fieldWidth + 8, kPasswordPlaceholderNone, true);
    setView(view);
}

// Takes the state from the global servers, not from an earlier screen, so a newly made screen
// shows servers that were started before it existed.
void WiFiXfer::viewDidLoad()
{
    httpAddr_->setText("");
    ftpAddr_->setText("");
    done_->setTitle(uiStrings[kStringDone]);
    // The FTP server is started with this path, so it has to be set before the FTP switch can be
    // used.
    homePath_ = foundation::stringByAppendingPathComponent(documentsFolder(), "Media");

    // Has to come before the address labels are filled, because addressText reads this member.
    wifiAddress_ = NetworkController::localWifiIPAddress();

    const WiFiServerOptions& options = wifi_server_options();
    // An HTTP server object may exist without running, so both are tested. For FTP the pointer
    // alone decides, as stopFtpServer clears it.
    bool httpRunning = wifi_http_server && wifi_http_server->isRunning();
    httpSwitch_->setOn(httpRunning);
    if (httpRunning)
        httpAddr_->setText(addressText("http", options.httpPort));
    ftpSwitch_->setOn(wifi_ftp_server != nullptr);
    if (wifi_ftp_server)
        ftpAddr_->setText(addressText("ftp", options.ftpPort));

    // The user name is shown, but of the password only the fact that one is stored, through the
    // placeholder.
    ftpUser_->setText(FtpLoginSettings::userName());
    if (FtpLoginSettings::password())
        ftpPassword_->setPlaceholder(kPasswordPlaceholderStored);
    setImg();

    if (ui::currentIdiom() != ui::UserInterfaceIdiom::Pad) {
        if (app_delegate)
            navigationBar_->setTintColor(app_delegate->tintColor());
        // Height is passed as width and width as height, since this screen is shown in landscape
        // only.
        view()->setFrame({ 0, 0, static_cast<float>(screen_height), static_cast<float>(screen_width) });
    }
}

void WiFiXfer::viewWillAppear(bool)
{
    // The device must not sleep during a transfer.
    if (auto* application = ui::Application::sharedApplication())
        application->setIdleTimerDisabled(true);
}

void WiFiXfer::viewWillDisappear(bool)
{
    if (auto* application = ui::Application::sharedApplication())
        application->setIdleTimerDisabled(false);
}

bool WiFiXfer::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation)
{
    return ui::isLandscape(orientation);
}

std::string WiFiXfer::addressText(const char* scheme, uint16_t port) const
{
    return std::string(scheme) + "://" + wifiAddress_ + ":" + std::to_string(port);
}

// The buttons list must hold at least one entry: the first is passed on its own and the rest as a
// list. Only a weak reference is kept here, enough for the destructor to find alerts that still
// exist.
void WiFiXfer::showAlert(
    const std::string& title, const std::string& message, const std::vector<std::string>& buttons, int tag)
{
    std::vector<std::string> others(buttons.begin() + 1, buttons.end());
    auto alert = std::make_shared<ui::AlertView>(title, message, this, buttons.front(), others);
    alert->setTag(tag);
    alert->show();
    alerts_.push_back(alert);
}

bool WiFiXfer::checkNetwork()
{
    if (NetworkController::connectedToNetwork())
        return true;
    showAlert(kNetworkAlertTitle, kNetworkAlertMessage, { "OK" }, 0);
    return false;
}

// Expects the switch to stand in its new position already and acts on that position, not on the
// sender.
void WiFiXfer::httpSwitch(ui::Control*)
{
    if (httpSwitch_->isOn()) {
        if (checkNetwork()) {
            wifiAddress_ = NetworkController::localWifiIPAddress();
            // Written before the start on purpose: a failed start clears the label again, and
            // writing it afterwards would show an address nobody answers.
            httpAddr_->setText(addressText("http", wifi_server_options().httpPort));
            startHttpServer();
        } else {
            httpSwitch_->setOn(false);
        }
    } else {
        httpAddr_->setText("");
        stopHttpServer();
    }
    // Comes last because a failed check or start has by now put the switch back off.
    setImg();
}

// Sets up the server in a local variable and moves it to the global only once it runs, so a failed
// start destroys it and leaves the global untouched. Calling this while a server runs changes
// nothing.
void WiFiXfer::startHttpServer()
{
    if (wifi_http_server && wifi_http_server->isRunning())
        return;
    const WiFiServerOptions& options = wifi_server_options();
    auto server = std::make_unique<HTTPServer>();
    server->setType(HTTPServer::kDefaultType);
    server->setPort(options.httpPort);
    server->setInterface(options.listenAddress);
    server->setDocumentRoot(documentsFolder());
    foundation::NSLog("Setting document root: %s", server->documentRoot().c_str());
    std::string error;
    if (!server->start(&error)) {
        // The switch tells what runs: it goes back off and the reason is shown.
        foundation::NSLog("Error starting HTTP Server: %s", error.c_str());
        httpSwitch_->setOn(false);
        httpAddr_->setText("");
        showAlert(kNetworkAlertTitle, "Error starting HTTP Server: " + error, { "OK" }, 0);
        return;
    }
    foundation::NSLog("Started HTTP Server on port %hu", server->listeningPort());
    // Announces the port the server itself reports. The result of publishing is ignored, because
    // the server can be reached by its address without the announcement.
    httpAnnouncement = std::make_unique<net::NetService>("", server->type(), "", server->listeningPort());
    (void)httpAnnouncement->publish();
    wifi_http_server = std::move(server);
}

// Withdraws the announcement first, so that the network is not pointed at a server that is
// shutting down. It may be called with no server present.
void WiFiXfer::stopHttpServer()
{
    httpAnnouncement.reset();
    if (!wifi_http_server)
        return;
    // Read before stop, as afterwards it would no longer tell whether there was anything to wait
    // for. The wait blocks the calling thread for kStopWait.
    bool wasRunning = wifi_http_server->isRunning();
    wifi_http_server->stop();
    wifi_http_server.reset();
    if (wasRunning)
        std::this_thread::sleep_for(kStopWait);
}

void WiFiXfer::ftpSwitch(ui::Control*)
{
    if (ftpSwitch_->isOn()) {
        // The login is checked first; when it is missing the network is not tried at all.
        if (!checkFtpLogin() || !checkNetwork())
            ftpSwitch_->setOn(false);
        else
            startFtpServer();
    } else {
        ftpAddr_->setText("");
        foundation::NSLog("Stopping the FTP server");
        stopFtpServer();
    }
    setImg();
}

bool WiFiXfer::checkFtpLogin()
{
    // What was typed and not yet stored counts.
    saveFtpLogin();
    if (!FtpLoginSettings::userName().empty() && FtpLoginSettings::password())
        return true;
    // The server would refuse every login: ask for one instead of showing its address.
    foundation::NSLog("FTP: not started, no login is set");
    showAlert(kNetworkAlertTitle, kNeedsLoginMessage, { "OK" }, kNeedsLoginAlertTag);
    return false;
}

// Unlike the HTTP path, the address is looked up and shown only after the server has started, so a
// failure has nothing new to take back. An FTP server that already exists is kept as it is.
void WiFiXfer::startFtpServer()
{
    if (wifi_ftp_server)
        return;
    const WiFiServerOptions& options = wifi_server_options();
    std::string error;
    // No notify object: the server outlives this screen, which has nothing to refresh.
    auto server = FtpServer::initWithPortWithDirNotifyObject(
        options.ftpPort, homePath_, nullptr, &error, options.listenAddress);
    if (!server) {
        ftpSwitch_->setOn(false);
        ftpAddr_->setText("");
        showAlert(kNetworkAlertTitle, "Error starting FTP Server: " + error, { "OK" }, 0);
        return;
    }
    wifi_ftp_server = std::move(server);
    wifiAddress_ = NetworkController::localWifiIPAddress();
    ftpAddr_->setText(addressText("ftp", options.ftpPort));
}

// Clears the global after stopping, which is what makes the next start create a new server and a
// later screen show the switch off. The wait is skipped when there was no server.
void WiFiXfer::stopFtpServer()
{
    if (!wifi_ftp_server)
        return;
    wifi_ftp_server->stopFtpServer();
    wifi_ftp_server.reset();
    ftpAddr_->setText("");
    std::this_thread::sleep_for(kStopWait);
}

// Looks at the switches and not at the servers, so callers have to settle the switches before
// calling it.
void WiFiXfer::setImg()
{
    bool on = httpSwitch_->isOn() || ftpSwitch_->isOn();
    img_->setImage(ui::Image::imageNamed(on ? kImageOn : kImageOff));
}

void WiFiXfer::dismiss(ui::BarButtonItem*)
{
    if (!httpSwitch_->isOn() && !ftpSwitch_->isOn()) {
        dismissViewControllerAnimated(true);
        return;
    }
    // The order of the buttons is a contract with alertViewClickedButtonAtIndex, where index 0
    // means yes.
    showAlert(kCloseAlertTitle, uiStrings[kStringStillRunning], { uiStrings[kStringYes], uiStrings[kStringNo] },
        kCloseAlertTag);
}

// Serves all alerts of this screen and tells them apart by tag. Plain notices, with tag 0 or
// kLoginAlertTag, need no answer and fall through to the return.
void WiFiXfer::alertViewClickedButtonAtIndex(ui::AlertView& alert, int index)
{
    if (alert.tag() == kNeedsLoginAlertTag) {
        // The cursor goes where the login is still missing.
        bool noUser = FtpLoginSettings::userName().empty() && ftpUser_->text().empty();
        (noUser ? ftpUser_ : ftpPassword_)->becomeFirstResponder();
        return;
    }
    // Any button other than the first leaves the screen open and the servers running.
    if (alert.tag() != kCloseAlertTag || index != 0)
        return;
    // The switch is turned off first and its handler then called directly, so the handler takes
    // its stop branch. With both servers running, the two waits add up to 600 ms before the screen
    // closes.
    if (httpSwitch_->isOn()) {
        httpSwitch_->setOn(false);
        httpSwitch(httpSwitch_.get());
    }
    if (ftpSwitch_->isOn()) {
        ftpSwitch_->setOn(false);
        ftpSwitch(ftpSwitch_.get());
    }
    dismissViewControllerAnimated(true);
}

// Called for either field, so it often sees a half-typed login; saveFtpLogin then returns without
// storing or complaining.
void WiFiXfer::textFieldDidEndEditing(ui::TextField&)
{
    saveFtpLogin();
}

// Stores the login only when it is complete and something was entered. No user name means nothing
// is stored, even if a password was typed. With "guest" stored, typing "media" and no password
// stores "media" with the old password; if no password is stored either, it waits for one.
void WiFiXfer::saveFtpLogin()
{
    std::string user = ftpUser_->text();
    std::string password = ftpPassword_->text();
    if (user.empty())
        return;
    if (password.empty()) {
        // A new user name keeps the stored password.
        if (user == FtpLoginSettings::userName())
            return;
        auto stored = FtpLoginSettings::password();
        if (!stored)
            return;
        password = *stored;
    }
    // On failure the typed text stays in the fields, so the next call tries again with it.
    if (!FtpLoginSettings::setLogin(user, password)) {
        foundation::NSLog("FTP: the login for %s could not be stored", user.c_str());
        showAlert(kNetworkAlertTitle, "The FTP login could not be stored.", { "OK" }, kLoginAlertTag);
        return;
    }
    foundation::NSLog("FTP: login stored for %s", user.c_str());
    // The password is not kept on screen once stored.
    ftpPassword_->setText("");
    ftpPassword_->setPlaceholder(kPasswordPlaceholderStored);
}

void register_wifi_layouts()
{
    // Each factory call makes a new screen; only the global servers and the stored login carry
    // over from one to the next.
    ui::registerLayout(WiFiXfer::kPhoneLayout, [] { return std::make_shared<WiFiXfer>(WiFiXfer::Layout::phone); });
    ui::registerLayout(WiFiXfer::kPadLayout, [] { return std::make_shared<WiFiXfer>(WiFiXfer::Layout::pad); });
}
