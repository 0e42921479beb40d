// Measures the cloud clients in the real interface, headless (SDL's offscreen driver):
//   cloud_bench listing BASE CA TOKEN REPEATS   a Dropbox folder listed, parsed and shown in the
//                                               browser; prints "listing ROWS SECONDS" per run
//   cloud_bench download URL CA DEST            one download through the resumable downloader;
//                                               prints "download BYTES SECONDS PEAK_RSS_KIB"
// BASE is the fake's address, CA its authority, TOKEN an access token it issued.

#include "network/cloud/CloudSettings.h"
#include "network/cloud/CloudTokens.h"
#include "network/cloud/DownloadProgressBar.h"
#include "network/cloud/dropbox/DropboxSession.h"
#include "network/cloud/dropbox/RootViewController2.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/Keychain.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shell/PathTable.h"
#include "shell/UIStrings.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Drives the cloud screens from a command line and turns the outcome into an exit code. main makes
// a throwaway home, prepares the container, paths, strings, keychain and certificate authority,
// then launches an application whose delegate supplies the window, since both modes rely on that
// setup. The chosen mode starts its work and runs the main run loop until the work reports its end
// or the time limit passes. Results go to standard output, and the window, application and home
// are then taken down in that order.
void notify_login_dropbox_linked()
{
}

namespace {

// Applies to each listing and to the download separately, not to the whole run.
constexpr double kWaitSeconds = 600;

class BenchApplication : public ui::Application, public ui::ApplicationDelegate {
public:
    // listing uses the window without a check, so it has to exist by the time launchApplication
    // returns.
    void applicationDidFinishLaunching(ui::Application&) override
    {
        window = std::make_unique<ui::Window>(ui::Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
    }
    std::unique_ptr<ui::Window> window;
};

// Seconds on the steady clock: just the difference of two calls means anything.
double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The kernel's high-water mark since the process began, so launching the interface counts too.
// atol skips the blanks after the six characters of the key and stops at the unit: "VmHWM:   51200
// kB" gives 51200. Without such a line the result is -1.
long peakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// Every outcome sets done, which ends the wait; ok is set on success alone and tells the two
// apart.
struct Waiter : DownloadProgressBarDelegate {
    bool done = false;
    bool ok = false;
    void downloadCompleteWithPath(DownloadProgressBar&, const std::string&) override { done = ok = true; }
    void downloadCompleteWithData(DownloadProgressBar&, const foundation::Data&) override { done = ok = true; }
    void downloadFailedWithError(DownloadProgressBar&, const foundation::URLError& error) override
    {
        std::fprintf(stderr, "download failed: %s\n", error.description.c_str());
        done = true;
    }
};

int listing(BenchApplication& app, const std::string& base, const std::string& token, int repeats)
{
    auto& defaults = foundation::UserDefaults::standardUserDefaults();
    defaults.setString(CloudSettings::defaultsKey(CloudEndpoint::dropboxAPI), base);
    defaults.setString(CloudSettings::defaultsKey(CloudEndpoint::dropboxContent), base);
    // The token has to be stored before the session and the browser that rely on it are made.
    if (!CloudTokens { token, "", "bench" }.save(DropboxSession::kServiceName))
        return 1;
    DropboxSession::setSharedSession(std::make_shared<DropboxSession>("bench", "", "dropbox"));
    for (int i = 0; i < repeats; ++i) {
        auto browser = RootViewController2::initWithPath("/");
        auto navigation = std::make_shared<ui::NavigationController>(browser);
        // Building the controllers stays out of the time; loading the view, the request, parsing
        // and drawing are in it.
        double start = now();
        app.window->setRootViewController(navigation);
        // The view must be loaded as well, because a browser that has not begun its work may also
        // report that it is not working.
        if (!foundation::RunLoop::main().runUntil(
                [&] { return browser->isViewLoaded() && !browser->working(); }, kWaitSeconds))
            return 1;
        ui::Window::displayAll();
        double seconds = now() - start;
        std::printf("listing %d %.4f\n", browser->tableView()->numberOfRowsInSection(0), seconds);
        // Flushed per run, so finished results reach a pipe even if a later run times out.
        std::fflush(stdout);
        // An empty controller takes the browser's place outside the timed stretch, and the next
        // round begins with a new one.
        app.window->setRootViewController(std::make_shared<ui::ViewController>());
    }
    return 0;
}

int download(const std::string& url, const std::string& destination)
{
    // Declared before the bar, which gets its bare address, so it is destroyed after this
    // function's hold on the bar.
    Waiter waiter;
    double start = now();
    auto bar = DownloadProgressBar::createAndStartWithURLDelegateMessageFilenameResume(
        url, &waiter, "Downloading \"bench\"...", destination, false);
    if (!foundation::RunLoop::main().runUntil([&] { return waiter.done; }, kWaitSeconds) || !waiter.ok)
        return 1;
    double seconds = now() - start;
    // Opened at its end, so tellg gives the size in bytes.
    std::ifstream file(destination, std::ios::binary | std::ios::ate);
    std::printf("download %lld %.4f %ld\n", static_cast<long long>(file.tellg()), seconds, peakResidentKiB());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s listing BASE CA TOKEN REPEATS | download URL CA DEST\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    char home[] = "/tmp/cloud-bench-home-XXXXXX";
    if (!mkdtemp(home))
        return 1;
    // launchArgv points into these strings, so they must stay unchanged and alive while it is in
    // use.
    std::vector<std::string> args = { argv[0], "--home", home };
    std::vector<char*> launchArgv;
    for (auto& a : args)
        launchArgv.push_back(a.data());
    launchArgv.push_back(nullptr);
    foundation::Container::initialize(static_cast<int>(args.size()), launchArgv.data());
    if (!fill_path_table())
        return 1;
    create_layout_folders();
    load_ui_strings(0);
    security::Keychain::setShared(security::Keychain::makeMemoryKeychain());
    foundation::URLConnection::setCertificateAuthorityFile(argv[3]);
    ui::registerApplicationClass("BenchApplication", [] { return std::make_unique<BenchApplication>(); });
    auto& app = static_cast<BenchApplication&>(ui::launchApplication(
        static_cast<int>(args.size()), launchArgv.data(), "BenchApplication", "BenchApplication"));
    // Without REPEATS a listing runs three times; a mode other than "listing" is taken as a
    // download.
    int rc = mode == "listing" ? listing(app, argv[2], argv[4], argc > 5 ? std::atoi(argv[5]) : 3)
                               : download(argv[2], argv[4]);
    app.window.reset();
    ui::shutdownApplication();
    std::filesystem::remove_all(home);
    return rc;
}
