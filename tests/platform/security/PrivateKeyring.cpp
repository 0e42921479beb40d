#include "tests/platform/security/PrivateKeyring.h"

#include <cstdlib>
#include <filesystem>

namespace testsupport {

namespace {

// The unlock password of the test's login keyring.
constexpr const char* kKeyringPassword = "test keyring";

// A session bus that starts nothing by itself: no service folder, so no daemon of the machine
// can be activated on it with the user's home.
std::string busConfig(const std::string& socket)
{
    return "<busconfig><type>session</type><listen>unix:path=" + socket
        + "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
          "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
}

} // namespace

PrivateKeyring::PrivateKeyring(const std::string& folder, bool withService)
    : folder_(folder)
{
    for (const char* tool : { "dbus-daemon", "gnome-keyring-daemon", "gdbus" })
        if (!haveTool(tool)) {
            failure_ = std::string(tool) + " is missing (scripts/install-deps installs it)";
            return;
        }
    for (const char* sub : { "home", "data", "config", "cache", "runtime" })
        std::filesystem::create_directories(folder_ + "/" + sub);
    std::filesystem::permissions(folder_ + "/runtime", std::filesystem::perms::owner_all);
    writeFile(folder_ + "/bus.conf", busConfig(folder_ + "/runtime/bus"));

    bus_ = std::make_unique<PeerProcess>(std::vector<std::string> {
        "dbus-daemon", "--config-file=" + folder_ + "/bus.conf", "--nofork", "--nopidfile", "--print-address=1" });
    address_ = bus_->readLine();
    if (address_.empty()) {
        failure_ = "the private session bus did not start";
        return;
    }
    if (const char* previous = getenv("DBUS_SESSION_BUS_ADDRESS")) {
        hadAddress_ = true;
        previousAddress_ = previous;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    if (withService && !startService())
        failure_ = "the keyring daemon did not come up on the private bus";
}

PrivateKeyring::~PrivateKeyring()
{
    service_.reset();
    bus_.reset();
    if (hadAddress_)
        setenv("DBUS_SESSION_BUS_ADDRESS", previousAddress_.c_str(), 1);
    else if (!address_.empty())
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

bool PrivateKeyring::startService()
{
    service_ = std::make_unique<PeerProcess>(
        std::vector<std::string> { "env", "HOME=" + folder_ + "/home", "XDG_DATA_HOME=" + folder_ + "/data",
            "XDG_CONFIG_HOME=" + folder_ + "/config", "XDG_CACHE_HOME=" + folder_ + "/cache",
            "XDG_RUNTIME_DIR=" + folder_ + "/runtime", "DBUS_SESSION_BUS_ADDRESS=" + address_, "gnome-keyring-daemon",
            "--foreground", "--unlock", "--components=secrets" });
    // It reads the password to the end of its input, creating the login keyring with it the
    // first time; it is ready once it owns its name on the bus.
    if (!service_->finishInput(kKeyringPassword))
        return false;
    return run("gdbus wait --address '" + address_ + "' --timeout "
               + std::to_string(int(PeerProcess::kStartLimitSeconds)) + " org.freedesktop.secrets")
        == 0;
}

void PrivateKeyring::stopService()
{
    service_.reset();
}

bool PrivateKeyring::dropDefaultKeyring()
{
    return run("gdbus call --address '" + address_
               + "' --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets --method "
                 "org.freedesktop.Secret.Service.SetAlias default / >/dev/null")
        == 0;
}

} // namespace testsupport
