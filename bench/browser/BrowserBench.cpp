// The in-app browser of the real application, in its real window: the time from the address's
// Return to the first paint of a local page with a script and styles (the script paints the box
// the test looks for), the memory of the application and its engine processes while the page
// is shown, and the application's memory once the browser has closed, against what it held
// before the browser opened. Chromium's headless mode loads the same page in the same run: the
// time until it has written its screenshot, and the most memory its processes held together.
// Both engines start cold: ours starts with the first web view.

#include "network/browser/BrowserViewController.h"
#include "platform/net/MemoryMappings.h"
#include "platform/net/WebEngine.h"
#include "platform/ui/TextField.h"
#include "shell/PathTable.h"
#include "shell/SavedList.h"
#include "shell/UIStrings.h"
#include "tests/platform/net/LoopbackWebServer.h"
#include "tests/support/UiHarness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Bench</title>
<style>body{margin:0;font:16px sans-serif} .grid{display:grid;grid-template-columns:repeat(3,1fr);gap:8px}
.grid div{height:60px;background:#ddd} #box{width:300px;height:200px;background:#fff}</style></head>
<body><div id="box"></div><div class="grid"><div>one</div><div>two</div><div>three</div></div>
<script>document.getElementById('box').style.background = '#f00';</script></body></html>)";

constexpr int kBoxX = 150;
constexpr int kBoxY = 100;
// How long either engine may take before the round counts as failed.
constexpr double kLimitSeconds = 60;
constexpr double kMiB = 1024.0 * 1024.0;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Tree {
    double residentMiB = 0;
    int processes = 0;
};

// Resident memory of `pid` and of every process below it.
Tree processTree(pid_t pid)
{
    std::map<pid_t, pid_t> parents;
    std::map<pid_t, long> resident;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        pid_t parent = 0;
        std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent);
        std::ifstream statm(entry.path() / "statm");
        long size = 0, pages = 0;
        statm >> size >> pages;
        const pid_t id = std::stoi(name);
        parents[id] = parent;
        resident[id] = pages;
    }
    long pages = 0;
    Tree tree;
    for (const auto& [id, count] : resident) {
        for (pid_t up = id; up > 1; up = parents.count(up) ? parents[up] : 0)
            if (up == pid) {
                pages += count;
                ++tree.processes;
                break;
            }
    }
    tree.residentMiB = double(pages) * double(sysconf(_SC_PAGESIZE)) / kMiB;
    return tree;
}

// This process's anonymous resident memory (its heap, not the libraries' pages), in MiB.
double anonymousMiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    double kib = 0;
    while (status >> key)
        if (key == "RssAnon:") {
            status >> kib;
            break;
        }
    return kib / 1024;
}

// This process's resident memory by what is mapped, in KiB: each file by its path (the pages
// the process changed, relocated data say, apart as "path (written)"), the heap as "[heap]",
// other memory of no file as "[anonymous]".
std::map<std::string, long> residentByMapping()
{
    std::map<std::string, long> resident;
    for (const net::MemoryMapping& m : net::memoryMappings()) {
        if (m.path.empty() || m.path[0] == '[') {
            resident[m.path.empty() ? "[anonymous]" : m.path] += m.residentKiB;
            continue;
        }
        resident[m.path] += m.residentKiB - m.anonymousKiB;
        resident[m.path + " (written)"] += m.anonymousKiB;
    }
    return resident;
}

// The mappings that hold the most more than before, largest first.
void printGrowth(const std::map<std::string, long>& before, const std::map<std::string, long>& after)
{
    constexpr long kShownKiB = 512;
    std::vector<std::pair<long, std::string>> grown;
    for (const auto& [name, kib] : after) {
        auto was = before.find(name);
        const long growth = kib - (was == before.end() ? 0 : was->second);
        if (growth >= kShownKiB)
            grown.emplace_back(growth, name);
    }
    std::sort(grown.rbegin(), grown.rend());
    for (const auto& [kib, name] : grown)
        std::printf("          %+.1f MiB %s\n", kib / 1024.0, name.c_str());
}

struct ChromiumRound {
    double firstPaintMs = -1;
    double peakMiB = 0;
};

ChromiumRound chromium(const std::string& url, const fs::path& folder)
{
    const std::string shot = (folder / "shot.png").string();
    const std::string profile = "--user-data-dir=" + (folder / "profile").string();
    const std::string screenshot = "--screenshot=" + shot;
    ChromiumRound round;
    const auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        execlp("chromium", "chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
            "--window-size=800,600", profile.c_str(), screenshot.c_str(), url.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    // Sampled until it exits: the most its processes held together.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        round.peakMiB = std::max(round.peakMiB, processTree(pid).residentMiB);
        usleep(5000);
        if (millisecondsSince(start) > kLimitSeconds * 1000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return round;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && fs::exists(shot))
        round.firstPaintMs = millisecondsSince(start);
    return round;
}

} // namespace

int main()
{
    webtest::LoopbackWebServer server;
    if (!server.started()) {
        std::fprintf(stderr, "the loopback server could not bind\n");
        return 1;
    }
    server.serve("/page.html", kPage);
    const std::string url = server.url("/page.html");

    testsupport::UiHarness harness;
    if (!fill_path_table())
        return 1;
    create_layout_folders();
    load_saved_lists();
    load_ui_strings(0);
    auto home = std::make_shared<ui::ViewController>();
    harness.setRootViewController(home);
    harness.settle();
    const double before = processTree(getpid()).residentMiB;
    const double anonymousBefore = anonymousMiB();
    const auto mappedBefore = residentByMapping();

    auto browser = show_web_browser(*home);
    harness.settle();
    browser->urlBar()->setText(url);
    const auto typed = Clock::now();
    browser->textFieldShouldReturn(*browser->urlBar());
    const bool painted = harness.runUntil(
        [&] {
            auto p = harness.pixel(kBoxX, kBoxY);
            return p.r > 200 && p.g < 60 && p.b < 60;
        },
        kLimitSeconds);
    const double firstPaintMs = millisecondsSince(typed);
    const double shown = processTree(getpid()).residentMiB;

    browser->closeBrowser();
    browser.reset();
    harness.settle();
    // Closed means the engine and its processes are gone.
    harness.runUntil(
        [] { return !net::WebEngine::isRunning() && processTree(getpid()).processes == 1; }, kLimitSeconds);
    const double after = processTree(getpid()).residentMiB;
    const double anonymousAfter = anonymousMiB();
    const auto mappedAfter = residentByMapping();

    const ChromiumRound peer = chromium(url, harness.home());
    std::printf("ours:     first paint %s ms, memory shown %.1f MiB (app + engine), before %.1f, after close %.1f "
                "(%+.1f)\n",
        painted ? std::to_string(static_cast<int>(firstPaintMs)).c_str() : "none", shown, before, after,
        after - before);
    std::printf("          of which heap: before %.1f MiB, after close %.1f (%+.1f)\n", anonymousBefore, anonymousAfter,
        anonymousAfter - anonymousBefore);
    std::printf("          grown by (0.5 MiB and more):\n");
    printGrowth(mappedBefore, mappedAfter);
    std::printf("chromium: screenshot written after %s ms, peak memory %.1f MiB\n",
        peer.firstPaintMs >= 0 ? std::to_string(static_cast<int>(peer.firstPaintMs)).c_str() : "none", peer.peakMiB);
    if (painted && peer.firstPaintMs > 0)
        std::printf("ratio:    %.2fx chromium's time\n", firstPaintMs / peer.firstPaintMs);
    return painted ? 0 : 1;
}
