#include "network/upnp/UPnPThread.h"

#include "network/upnp/PLT_MicroMediaController.h"
#include "network/upnp/UPnPCtrlPoint.h"
#include "platform/foundation/RunLoop.h"
#include "shell/LifecycleHooks.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr auto kStopPollInterval = std::chrono::milliseconds(100);
constexpr const char* kSearchTarget = "upnp:rootdevice";
// How long a join on the main thread serves the main queue before it blocks outright.
constexpr double kMainThreadJoinSeconds = 60.0;

// Threads are numbered as they are started; a stop request stops every number handed out
// so far, so a request made before a thread has begun running is not lost.
std::atomic<uint64_t> gStartedGeneration { 0 };
std::atomic<uint64_t> gStopGeneration { 0 };
// Threads started and not yet ended.
std::atomic<int> gLiveThreads { 0 };
// Held by a thread for its whole life: one owner of the library and the controller.
std::mutex gOwnerMutex;

std::atomic<UPnPServerObserver*> gObserver { nullptr };

// gGlueMutex guards upnp_controller, gClosing and gActiveCommands. A command holds no lock
// while it runs; the owner waits for running commands before it tears down, and no command
// starts once it is closing. gCommandMutex makes commands run one at a time.
std::mutex gGlueMutex;
std::condition_variable gGlueIdle;
PLT_MicroMediaController* upnp_controller = nullptr;
bool gClosing = false;
int gActiveCommands = 0;
std::mutex gCommandMutex;

// How long the process's exit waits for a thread to end.
constexpr auto kExitWait = std::chrono::seconds(3);

// gThreadMutex guards gThread, the last thread started.
std::mutex gThreadMutex;
std::thread gThread;

bool stopRequested(uint64_t generation)
{
    return gStopGeneration.load() >= generation;
}

// Runs `body` on the published controller, unless there is none or it is being torn down.
template <typename Body> bool withController(Body&& body)
{
    PLT_MicroMediaController* controller;
    {
        std::lock_guard lock(gGlueMutex);
        if (!upnp_controller || gClosing)
            return false;
        controller = upnp_controller;
        ++gActiveCommands;
    }
    {
        std::lock_guard command(gCommandMutex);
        body(*controller);
    }
    std::lock_guard lock(gGlueMutex);
    --gActiveCommands;
    gGlueIdle.notify_all();
    return true;
}

void serve(uint64_t generation)
{
    std::lock_guard owner(gOwnerMutex);
    if (stopRequested(generation))
        return;
    auto engine = std::make_unique<UPnPEngine>();
    auto ctrlPoint = std::make_shared<UPnPCtrlPoint>(kSearchTarget);
    auto controller = std::make_unique<PLT_MicroMediaController>(ctrlPoint, [](const std::string& name) {
        if (UPnPServerObserver* observer = gObserver.load())
            observer->msAdded(name);
    });
    {
        std::lock_guard lock(gGlueMutex);
        upnp_controller = controller.get();
        gClosing = false;
    }
    engine->addCtrlPoint(ctrlPoint);
    // A control point that cannot start leaves the controller without servers; commands say so,
    // and the observer tells the user why.
    const int started = engine->start();
    if (UPnPServerObserver* observer = gObserver.load())
        observer->controlPointStarted(started);

    while (!stopRequested(generation))
        std::this_thread::sleep_for(kStopPollInterval);

    {
        std::unique_lock lock(gGlueMutex);
        gClosing = true;
        gGlueIdle.wait(lock, [] { return gActiveCommands == 0; });
    }
    // Library threads may still be in a callback on the controller until the engine stops.
    engine->stop();
    {
        std::lock_guard lock(gGlueMutex);
        upnp_controller = nullptr;
        gClosing = false;
    }
    controller.reset();
    ctrlPoint.reset();
    engine.reset();
}

} // namespace

void upnp_set_server_observer(UPnPServerObserver* observer)
{
    gObserver.store(observer);
}

void upnp_set_interface(const std::string& name)
{
    UPnPEngine::setInterfaceName(name);
}

void* upnp_thread_main(void*)
{
    ++gLiveThreads;
    serve(++gStartedGeneration);
    --gLiveThreads;
    return nullptr;
}

namespace {

// At process exit nothing serves the main queue any more: ask the threads to end, give them a
// moment, and leave one still stuck to the end of the process rather than destroy a running
// thread's handle (which aborts).
void endThreadsAtExit()
{
    upnp_request_stop();
    auto deadline = std::chrono::steady_clock::now() + kExitWait;
    while (gLiveThreads.load() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard lock(gThreadMutex);
    if (!gThread.joinable())
        return;
    if (gLiveThreads.load() == 0)
        gThread.join();
    else
        gThread.detach();
}

} // namespace

int upnp_start_thread()
{
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(endThreadsAtExit); });
    uint64_t generation = ++gStartedGeneration;
    std::lock_guard lock(gThreadMutex);
    ++gLiveThreads;
    try {
        // The new thread takes over the handle of the one before and joins it there, so the
        // caller never waits for a thread that is still stopping.
        gThread = std::thread([generation, previous = std::move(gThread)]() mutable {
            if (previous.joinable())
                previous.join();
            serve(generation);
            --gLiveThreads;
        });
    } catch (const std::system_error& error) {
        --gLiveThreads;
        return error.code().value() ? error.code().value() : -1;
    }
    return 0;
}

void upnp_join_thread()
{
    if (foundation::RunLoop::isMainThread())
        foundation::RunLoop::main().runUntil([] { return gLiveThreads.load() == 0; }, kMainThreadJoinSeconds);
    std::thread last;
    {
        std::lock_guard lock(gThreadMutex);
        last = std::move(gThread);
    }
    if (last.joinable())
        last.join();
}

void upnp_command(const char* command, const char* argument)
{
    withController([&](PLT_MicroMediaController& controller) {
        controller.runCommand(command ? command : "", argument ? argument : "");
    });
}

std::optional<foundation::Array> upnp_browse_results()
{
    std::optional<foundation::Array> results;
    withController([&](PLT_MicroMediaController& controller) { results = controller.browseResults(); });
    return results;
}

std::optional<foundation::Dictionary> upnp_info_result()
{
    std::optional<foundation::Dictionary> result;
    withController([&](PLT_MicroMediaController& controller) { result = controller.infoResult(); });
    return result;
}

void upnp_request_stop()
{
    gStopGeneration.store(gStartedGeneration.load());
}

bool upnp_is_running()
{
    std::lock_guard lock(gGlueMutex);
    return upnp_controller != nullptr;
}
