#pragma once
// The Wi-Fi transfer screen: one switch runs the HTTP upload server over Documents, another
// the FTP server over Documents/Media, and each shows the address a computer on the same
// network types in. The servers outlive the screen; a screen opened later shows what runs.
// The FTP login (user name and password) is entered beside the FTP address; FTP does not
// start without one, since the server would refuse everybody.

#include "network/UI/FtpServer.h"
#include "network/UI/HTTPServer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The running servers (empty when none); main thread only.
extern std::unique_ptr<HTTPServer> wifi_http_server;
extern std::unique_ptr<FtpServer> wifi_ftp_server;

// Where the servers listen. The addresses shown name these ports.
struct WiFiServerOptions {
    uint16_t httpPort = HTTPServer::kDefaultPort;
    uint16_t ftpPort = FtpServer::kDefaultPort;
    // Every interface, so that a computer on the network reaches them.
    std::string listenAddress = "0.0.0.0";
};
WiFiServerOptions& wifi_server_options();

class WiFiXfer : public ui::ViewController, public ui::AlertViewDelegate, public ui::TextFieldDelegate {
public:
    enum class Layout { phone, pad };

    static constexpr const char* kPhoneLayout = "WiFiTransfer";
    static constexpr const char* kPadLayout = "WiFiTransfer_ipad";
    static constexpr int kCloseAlertTag = 10;
    static constexpr int kLoginAlertTag = 11;
    static constexpr int kNeedsLoginAlertTag = 12;
    // After a server stopped, before the screen goes on.
    static constexpr std::chrono::milliseconds kStopWait { 300 };
    static constexpr const char* kImageOff = "wifitransfer";
    static constexpr const char* kImageOn = "wifitransfer_on";

    explicit WiFiXfer(Layout layout);
    ~WiFiXfer() override;

    // Value-changed actions of the switches (also sent by the closing alert).
    void httpSwitch(ui::Control* sender);
    void ftpSwitch(ui::Control* sender);
    // The Done button.
    void dismiss(ui::BarButtonItem* sender);
    // True when the network is reachable; otherwise shows the network alert.
    bool checkNetwork();
    // True when an FTP login is stored (a login typed but not yet stored is stored first);
    // otherwise asks for it; its OK puts the cursor in the field still missing.
    bool checkFtpLogin();
    void setImg();

    // Layout outlets.
    ui::Switch* httpSwitch() const { return httpSwitch_.get(); }
    ui::Switch* ftpSwitch() const { return ftpSwitch_.get(); }
    ui::Label* httpAddr() const { return httpAddr_.get(); }
    ui::Label* ftpAddr() const { return ftpAddr_.get(); }
    ui::ImageView* img() const { return img_.get(); }
    ui::BarButtonItem* done() const { return done_.get(); }
    ui::NavigationBar* navigationBar() const { return navigationBar_.get(); }
    ui::TextField* ftpUserField() const { return ftpUser_.get(); }
    ui::TextField* ftpPasswordField() const { return ftpPassword_.get(); }
    // The FTP root: the application home followed by "/Media".
    const std::string& homePath() const { return homePath_; }

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;

    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;
    void textFieldDidEndEditing(ui::TextField& field) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void startHttpServer();
    void stopHttpServer();
    void startFtpServer();
    void stopFtpServer();
    void saveFtpLogin();
    void showAlert(
        const std::string& title, const std::string& message, const std::vector<std::string>& buttons, int tag);
    std::string addressText(const char* scheme, uint16_t port) const;

    Layout layout_;
    std::string wifiAddress_;
    std::string homePath_;
    std::shared_ptr<ui::Switch> httpSwitch_, ftpSwitch_;
    std::shared_ptr<ui::Label> httpAddr_, ftpAddr_;
    std::shared_ptr<ui::ImageView> img_;
    std::shared_ptr<ui::BarButtonItem> done_;
    std::shared_ptr<ui::NavigationBar> navigationBar_;
    std::shared_ptr<ui::TextField> ftpUser_, ftpPassword_;
    // Alerts this screen is the delegate of; told to forget it when the screen goes.
    std::vector<std::weak_ptr<ui::AlertView>> alerts_;
};

// Registers the phone and tablet layouts of the screen.
void register_wifi_layouts();
