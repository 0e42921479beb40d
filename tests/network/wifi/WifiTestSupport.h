#pragma once
// What the Wi-Fi transfer tests share: a private network namespace for the test's main
// thread (the servers' threads and the clients it runs start there too), and the
// application launched headless in a temporary container with the screen presented over
// its split container.

#include "network/UI/FtpLoginSettings.h"
#include "network/UI/WiFiXfer.h"
#include "platform/foundation/SystemLog.h"
#include "platform/net/InterfaceAddresses.h"
#include "platform/security/Keychain.h"
#include "platform/ui/AlertView.h"
#include "shell/Panes.h"
#include "shell/PathTable.h"
#include "shell/UIStrings.h"
#include "shell/app.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace wifitest {

// The veth pair of a test namespace: the first end plays the Wi-Fi.
constexpr const char* kWifiEnd = "wz0";
constexpr const char* kPeerEnd = "wz1";
constexpr const char* kWifiAddress = "10.77.0.1";

// Moves the calling thread into a new network namespace with only loopback, up. Threads
// and processes it starts afterwards live there too. The reason when it cannot.
inline std::optional<std::string> enterFreshNetworkNamespace()
{
    if (!testsupport::haveTool("ip"))
        return "the ip tool is missing";
    if (::unshare(CLONE_NEWNET) != 0)
        return std::string("cannot make a network namespace: ") + std::strerror(errno);
    if (testsupport::run("ip link set lo up 2>&1") != 0)
        return "cannot bring loopback up";
    return std::nullopt;
}

// Runs `ip` commands in the current namespace; false when one fails.
inline bool ip(const std::vector<std::string>& commands)
{
    for (const std::string& command : commands)
        if (testsupport::run("ip " + command + " 2>&1") != 0) {
            ADD_FAILURE() << "ip " << command;
            return false;
        }
    return true;
}

// A veth pair whose first end has `kWifiAddress`, both ends up (so it has a carrier).
inline bool addWifiPair()
{
    return ip({ std::string("link add ") + kWifiEnd + " type veth peer name " + kPeerEnd,
        std::string("addr add ") + kWifiAddress + "/24 dev " + kWifiEnd, std::string("link set ") + kPeerEnd + " up",
        std::string("link set ") + kWifiEnd + " up" });
}

// Waits until the kernel has taken in the last change of `name`'s link: its operational state,
// which decides whether the interface counts as running, follows the carrier a moment later.
// True at once for an interface that does not exist; false when the state does not settle.
inline bool waitForSettledLink(const std::string& name)
{
    auto settled = [&] {
        std::string line;
        if (testsupport::run("ip -o link show " + name + " 2>/dev/null", &line) != 0)
            return true;
        auto open = line.find('<'), close = line.find('>');
        if (open == std::string::npos || close == std::string::npos)
            return false;
        const std::string flags = "," + line.substr(open + 1, close - open - 1) + ",";
        auto at = line.find(" state ");
        if (at == std::string::npos)
            return false;
        const std::string state = line.substr(at + 7, line.find(' ', at + 7) - at - 7);
        if (flags.find(",UP,") == std::string::npos)
            return state == "DOWN";
        return (flags.find(",LOWER_UP,") != std::string::npos) == (state == "UP");
    };
    // The limit guards against a hang; it is not a measure.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10); !settled();) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A listening TCP socket that holds a port, closed with its owner.
class PortHolder {
public:
    PortHolder(const std::string& address, uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in where {};
        where.sin_family = AF_INET;
        where.sin_port = htons(port);
        ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 && ::listen(fd_, 1) == 0;
    }
    ~PortHolder()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;
    bool ok() const { return ok_; }

private:
    int fd_ = -1;
    bool ok_ = false;
};

// Panes that do nothing: the screen is presented over the split container only.
class QuietMaster : public MasterPane {
public:
    void setDetailViewController(DetailPane*) override { }
    void setSplitController(MGSplitViewController*) override { }
    void refreshUPnP2() override { }
};

class QuietDetail : public DetailPane {
public:
    void setSplitController(MGSplitViewController*) override { }
    void willBeInactive() override { }
    void willTerminate() override { }
    void configureView() override { }
};

inline testsupport::UiHarness::Options appOptions(ui::UserInterfaceIdiom idiom)
{
    testsupport::UiHarness::Options options;
    options.idiom = idiom;
    options.applicationClass = "app";
    options.beforeLaunch = [] {
        ASSERT_TRUE(fill_path_table());
        create_layout_folders();
        register_app_class();
        ui::registerLayout("MasterView", [] { return std::make_shared<QuietMaster>(); });
        ui::registerLayout("DetailView", [] { return std::make_shared<QuietDetail>(); });
        register_wifi_layouts();
    };
    return options;
}

// Sets what must hold before the application launches.
inline ui::UserInterfaceIdiom prepareEnvironment(ui::UserInterfaceIdiom idiom)
{
    setenv("LANGUAGE", "en", 1);
    // No announcement reaches a daemon, whatever runs on this machine.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/wifi-tests-bus", 1);
    security::Keychain::setShared(security::Keychain::makeMemoryKeychain(false));
    return idiom;
}

inline ui::Point centre(const ui::View* view)
{
    ui::Rect f = view->frameInWindow();
    return { f.midX(), f.midY() };
}

class WiFiScreenTest : public ::testing::Test {
protected:
    explicit WiFiScreenTest(ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Pad)
        : harness_(appOptions(prepareEnvironment(idiom)))
    {
    }

    void SetUp() override
    {
        ASSERT_NE(app_delegate, nullptr);
        ASSERT_EQ(uiStrings[34], "Done") << "no English string file in " << bundle_dir;
        // The user defaults may outlive an earlier test of the same process.
        FtpLoginSettings::clearLogin();
        foundation::setSystemLogSink([this](const std::string& line) { log_.push_back(line); });
    }

    void TearDown() override
    {
        foundation::setSystemLogSink({});
        wifi_http_server.reset();
        wifi_ftp_server.reset();
        wifi_server_options() = {};
        net::setWifiInterfaceOverride(std::nullopt);
    }

    // Servers on free loopback ports, with loopback playing the Wi-Fi.
    void useLoopback()
    {
        int http = testsupport::freeLoopbackPort();
        int ftp = testsupport::freeLoopbackPort();
        ASSERT_GT(http, 0);
        ASSERT_GT(ftp, 0);
        ASSERT_NE(http, ftp);
        wifi_server_options() = { static_cast<uint16_t>(http), static_cast<uint16_t>(ftp), "127.0.0.1" };
        net::setWifiInterfaceOverride("lo");
        host_ = "127.0.0.1";
    }

    ui::ViewController& root() { return *harness_.window().rootViewController(); }

    std::shared_ptr<WiFiXfer> open(const char* layout = WiFiXfer::kPadLayout)
    {
        auto screen = std::dynamic_pointer_cast<WiFiXfer>(ui::loadLayout(layout));
        EXPECT_NE(screen, nullptr);
        if (!screen)
            return nullptr;
        root().presentViewController(screen, false);
        harness_.settle();
        return screen;
    }

    void tap(const ui::View* view)
    {
        harness_.tap(centre(view));
        harness_.settle();
    }

    // The one alert on screen, or null.
    std::shared_ptr<ui::AlertView> alert()
    {
        auto alerts = ui::AlertView::visibleAlerts();
        return alerts.size() == 1 ? alerts.front() : nullptr;
    }

    void answer(int index)
    {
        auto shown = alert();
        ASSERT_NE(shown, nullptr);
        tap(shown->buttonAtIndex(index));
        harness_.runUntil([] { return ui::AlertView::visibleAlerts().empty(); });
        harness_.settle();
    }

    // The HTTP status of a GET (0 when nothing answered).
    int httpStatus(uint16_t port, const std::string& path = "/", std::string* body = nullptr)
    {
        testsupport::TempDir out;
        std::string code;
        testsupport::run("curl -s --max-time 5 -o " + out / "body" + " -w '%{http_code}' 'http://" + host_ + ":"
                + std::to_string(port) + path + "'",
            &code);
        if (body)
            *body = testsupport::readFile(out / "body");
        return code.empty() ? 0 : std::stoi(code);
    }

    // curl's exit status for a listing of the FTP root with a login; the listing in `listing`.
    int ftpList(uint16_t port, const std::string& user, const std::string& password, std::string* listing = nullptr)
    {
        return testsupport::run("curl -s --max-time 5 --list-only -u '" + user + ":" + password + "' 'ftp://" + host_
                + ":" + std::to_string(port) + "/'",
            listing);
    }

    bool logMentions(const std::string& text) const
    {
        for (const auto& line : log_)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    testsupport::UiHarness harness_;
    std::vector<std::string> log_;
    std::string host_ = "127.0.0.1";
};

} // namespace wifitest
