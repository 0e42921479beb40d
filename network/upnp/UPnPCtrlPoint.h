#pragma once
// A control point on the UPnP library: searches for devices, keeps the devices found in the
// order they were found (dropping those that say goodbye), tells its listeners, and sends
// actions. Callbacks arrive on the library's threads.

#include "network/upnp/UPnPDevice.h"

#include <upnp/upnp.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class UPnPCtrlPointListener {
public:
    virtual ~UPnPCtrlPointListener() = default;
    // Called on a library thread, with no lock of the control point held.
    virtual void onDeviceAdded(const std::shared_ptr<const UPnPDevice>& device) = 0;
    virtual void onDeviceRemoved(const std::shared_ptr<const UPnPDevice>& device) = 0;
};

using UPnPActionArguments = std::vector<std::pair<std::string, std::string>>;

struct UPnPActionResult {
    // 0 on success; a negative library error, or the positive UPnP error code of a fault.
    int status = 0;
    std::map<std::string, std::string> outputs;
};

class UPnPCtrlPoint {
public:
    // Seconds a search waits for answers.
    static constexpr int kSearchWindowSeconds = 2;

    explicit UPnPCtrlPoint(std::string searchTarget);
    ~UPnPCtrlPoint();
    UPnPCtrlPoint(const UPnPCtrlPoint&) = delete;
    UPnPCtrlPoint& operator=(const UPnPCtrlPoint&) = delete;

    // Listeners are not owned and must stay until the engine has stopped.
    void addListener(UPnPCtrlPointListener* listener);

    // Called by the engine once the library runs: registers the client and searches.
    [[nodiscard]] int start();
    // Called by the engine before the library shuts down: no device is added after it.
    void stop();

    std::vector<std::shared_ptr<const UPnPDevice>> devices() const;

    // Sends an action and waits for the answer (the library's own time-out bounds the wait).
    UPnPActionResult invokeAction(
        const UPnPService& service, const std::string& action, const UPnPActionArguments& arguments);

private:
    static int callback(Upnp_EventType type, const void* event, void* cookie);
    void deviceAlive(const std::string& id, const std::string& location, const std::string& sender);
    void deviceGone(const std::string& id);
    int handle() const;

    const std::string searchTarget_;
    // mutex_ guards every field below.
    mutable std::mutex mutex_;
    UpnpClient_Handle handle_ = -1;
    bool running_ = false;
    std::vector<UPnPCtrlPointListener*> listeners_;
    std::vector<std::shared_ptr<const UPnPDevice>> devices_;
    // Devices whose description is being fetched.
    std::set<std::string> pending_;
};

// The UPnP library for this process: one at a time, started and stopped by its owner.
class UPnPEngine {
public:
    UPnPEngine() = default;
    ~UPnPEngine();
    UPnPEngine(const UPnPEngine&) = delete;
    UPnPEngine& operator=(const UPnPEngine&) = delete;

    // The network interface the library binds to; "" takes the one named to play the Wi-Fi
    // (InterfaceAddresses.h), and when none is named the library picks the first suitable one.
    static void setInterfaceName(const std::string& name);
    static std::string interfaceName();

    void addCtrlPoint(std::shared_ptr<UPnPCtrlPoint> ctrlPoint);
    // Starts the library and the control points; a negative library error when it cannot
    // (no usable interface, for one).
    [[nodiscard]] int start();
    // Stops the control points and the library; waits for the library's threads.
    void stop();
    bool isRunning() const { return running_; }

private:
    std::vector<std::shared_ptr<UPnPCtrlPoint>> ctrlPoints_;
    bool running_ = false;
};
