/*
 * Runs UPnP discovery and actions on the UPnP library. Starting the engine initialises the library
 * and then its control points, which register a callback and search. Announcements reach that
 * callback on library threads; a new device has its description fetched and checked before it is
 * stored and passed to the listeners, and a goodbye undoes this. The device list, the handle and
 * the running flag share one mutex, which is released around downloads, actions and listener
 * calls. Control points must stop before the library does.
 */
#include "network/upnp/UPnPCtrlPoint.h"

#include "network/upnp/DidlLite.h"
#include "platform/foundation/SystemLog.h"
#include "platform/net/InterfaceAddresses.h"

#include <upnp/ixml.h>
#include <upnp/upnptools.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>

namespace {

// Guards gInterfaceName, which belongs to the process and not to an engine, as its setter and
// getter are static.
std::mutex gInterfaceMutex;
std::string gInterfaceName;

// The interface named for the library, else the one named to play the Wi-Fi, else "": the
// library's own choice, the first interface that is up, not loopback and can multicast.
std::string chosenInterface()
{
    std::string name = UPnPEngine::interfaceName();
    if (name.empty())
        name = net::wifiInterfaceOverride().value_or("");
    return name;
}

// unique_ptr does not call its deleter for null, so a document that was never made can be wrapped
// too.
struct IxmlDocFree {
    void operator()(IXML_Document* doc) const { ixmlDocument_free(doc); }
};
using IxmlDocPtr = std::unique_ptr<IXML_Document, IxmlDocFree>;

// Copies the text because the library's own string has to go back through ixmlFreeDOMString. A
// failed conversion gives "".
std::string toString(IXML_Document* doc)
{
    DOMString text = ixmlDocumenttoString(doc);
    if (!text)
        return {};
    std::string result(text);
    ixmlFreeDOMString(text);
    return result;
}

std::string elementText(IXML_Node* node)
{
    std::string result;
    // One value may be split over several text and CDATA nodes, so they are joined in order. Text
    // inside nested elements is not collected.
    for (IXML_Node* c = ixmlNode_getFirstChild(node); c; c = ixmlNode_getNextSibling(c))
        if (ixmlNode_getNodeType(c) == eTEXT_NODE || ixmlNode_getNodeType(c) == eCDATA_SECTION_NODE)
            if (const char* value = ixmlNode_getNodeValue(c))
                result += value;
    return result;
}

// The out-arguments of an action response: the children of its first element.
std::map<std::string, std::string> outputsOf(IXML_Document* response)
{
    std::map<std::string, std::string> outputs;
    IXML_Node* node = ixmlNode_getFirstChild(reinterpret_cast<IXML_Node*>(response));
    while (node && ixmlNode_getNodeType(node) != eELEMENT_NODE)
        node = ixmlNode_getNextSibling(node);
    for (IXML_Node* c = node ? ixmlNode_getFirstChild(node) : nullptr; c; c = ixmlNode_getNextSibling(c)) {
        if (ixmlNode_getNodeType(c) != eELEMENT_NODE)
            continue;
        // The local name drops a namespace prefix, so "m:Result" is stored as "Result". Nodes
        // without one fall back to the full node name.
        const char* name = ixmlNode_getLocalName(c);
        if (!name)
            name = ixmlNode_getNodeName(c);
        if (name)
            outputs[name] = elementText(c);
    }
    return outputs;
}

// Keeps the arguments in the order given. The document stays a raw pointer while it is built
// because UpnpAddToAction takes its address; hence the explicit free when an argument cannot be
// added, which gives null.
IxmlDocPtr makeAction(const UPnPService& service, const std::string& action, const UPnPActionArguments& arguments)
{
    IXML_Document* doc = UpnpMakeAction(action.c_str(), service.serviceType.c_str(), 0, nullptr);
    for (const auto& [name, value] : arguments)
        if (UpnpAddToAction(&doc, action.c_str(), service.serviceType.c_str(), name.c_str(), value.c_str())
            != UPNP_E_SUCCESS) {
            ixmlDocument_free(doc);
            return nullptr;
        }
    return IxmlDocPtr(doc);
}

// The host part of an http address, without brackets.
std::string hostOf(const std::string& url)
{
    size_t start = url.find("://");
    if (start == std::string::npos)
        return {};
    start += 3;
    if (start < url.size() && url[start] == '[') {
        size_t end = url.find(']', start);
        return end == std::string::npos ? std::string() : url.substr(start + 1, end - start - 1);
    }
    size_t end = url.find_first_of(":/?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Gives the numeric form without a port, to compare with hostOf; "" for null or another address
// family.
std::string addressText(const sockaddr_storage* address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (!address)
        return {};
    if (address->ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address->ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    return text;
}

} // namespace

UPnPCtrlPoint::UPnPCtrlPoint(std::string searchTarget)
    : searchTarget_(std::move(searchTarget))
{
}

UPnPCtrlPoint::~UPnPCtrlPoint()
{
    stop();
}

void UPnPCtrlPoint::addListener(UPnPCtrlPointListener* listener)
{
    std::lock_guard lock(mutex_);
    // A listener hears only of later changes; devices already found are not replayed to it.
    listeners_.push_back(listener);
}

int UPnPCtrlPoint::start()
{
    UpnpClient_Handle handle = -1;
    int status = UpnpRegisterClient(&UPnPCtrlPoint::callback, this, &handle);
    if (status != UPNP_E_SUCCESS)
        return status;
    {
        // Must come before the search, since deviceAlive drops answers while running_ is false.
        std::lock_guard lock(mutex_);
        handle_ = handle;
        running_ = true;
    }
    return UpnpSearchAsync(handle, kSearchWindowSeconds, searchTarget_.c_str(), this);
}

void UPnPCtrlPoint::stop()
{
    UpnpClient_Handle handle;
    {
        // Taking the handle out under the lock makes a second stop harmless. Clearing running_
        // also makes a description fetch still under way discard its device.
        std::lock_guard lock(mutex_);
        running_ = false;
        handle = handle_;
        handle_ = -1;
    }
    if (handle >= 0)
        UpnpUnRegisterClient(handle);
}

int UPnPCtrlPoint::handle() const
{
    std::lock_guard lock(mutex_);
    return handle_;
}

std::vector<std::shared_ptr<const UPnPDevice>> UPnPCtrlPoint::devices() const
{
    std::lock_guard lock(mutex_);
    return devices_;
}

int UPnPCtrlPoint::callback(Upnp_EventType type, const void* event, void* cookie)
{
    auto* self = static_cast<UPnPCtrlPoint*>(cookie);
    const auto* discovery = static_cast<const UpnpDiscovery*>(event);
    switch (type) {
    case UPNP_DISCOVERY_ADVERTISEMENT_ALIVE:
    case UPNP_DISCOVERY_SEARCH_RESULT:
        if (discovery && UpnpDiscovery_get_ErrCode(discovery) == UPNP_E_SUCCESS)
            self->deviceAlive(UpnpDiscovery_get_DeviceID_cstr(discovery), UpnpDiscovery_get_Location_cstr(discovery),
                addressText(UpnpDiscovery_get_DestAddr(discovery)));
        break;
    case UPNP_DISCOVERY_ADVERTISEMENT_BYEBYE:
        if (discovery)
            self->deviceGone(UpnpDiscovery_get_DeviceID_cstr(discovery));
        break;
    default:
        break;
    }
    return 0;
}

void UPnPCtrlPoint::deviceAlive(const std::string& id, const std::string& location, const std::string& sender)
{
    if (id.empty() || !upnp::isAcceptableUrl(location))
        return;
    // A description is fetched only from the host that announced it.
    std::string host = hostOf(location);
    // The comparison is textual: with a known sender, a location that gives a host name instead of
    // the numeric address is dropped.
    if (host.empty() || (!sender.empty() && host != sender))
        return;
    {
        // A device usually announces itself several times in a row. pending_ lets only the first
        // announcement fetch while the lock is released for the download, and a device already
        // listed keeps its first description.
        std::lock_guard lock(mutex_);
        if (!running_ || pending_.count(id))
            return;
        if (std::any_of(devices_.begin(), devices_.end(), [&](const auto& d) { return d->uuid() == id; }))
            return;
        pending_.insert(id);
    }
    std::optional<UPnPDevice> device;
    IXML_Document* description = nullptr;
    if (UpnpDownloadXmlDoc(location.c_str(), &description) == UPNP_E_SUCCESS && description) {
        IxmlDocPtr owned(description);
        device = UPnPDevice::fromDescription(toString(description), location);
    }
    std::vector<UPnPCtrlPointListener*> listeners;
    std::shared_ptr<const UPnPDevice> added;
    {
        std::lock_guard lock(mutex_);
        // Erased whatever the outcome, so that a later announcement can try again after a failed
        // fetch.
        pending_.erase(id);
        // The description must be the device that was announced.
        if (!running_ || !device || device->uuid() != id)
            return;
        added = std::make_shared<const UPnPDevice>(std::move(*device));
        devices_.push_back(added);
        listeners = listeners_;
    }
    // Works on a copy with the lock released: a listener may call devices() or invokeAction(),
    // which take the same non-recursive mutex.
    for (auto* listener : listeners)
        listener->onDeviceAdded(added);
}

void UPnPCtrlPoint::deviceGone(const std::string& id)
{
    std::vector<UPnPCtrlPointListener*> listeners;
    std::shared_ptr<const UPnPDevice> removed;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(devices_.begin(), devices_.end(), [&](const auto& d) { return d->uuid() == id; });
        if (it == devices_.end())
            return;
        // Holds the device past the erase, so listeners still get a valid object. An id that was
        // not listed is not reported.
        removed = *it;
        devices_.erase(it);
        listeners = listeners_;
    }
    for (auto* listener : listeners)
        listener->onDeviceRemoved(removed);
}

UPnPActionResult UPnPCtrlPoint::invokeAction(
    const UPnPService& service, const std::string& action, const UPnPActionArguments& arguments)
{
    UPnPActionResult result;
    IxmlDocPtr request = makeAction(service, action, arguments);
    if (!request) {
        result.status = UPNP_E_INVALID_ACTION;
        return result;
    }
    IXML_Document* response = nullptr;
    // handle() releases the mutex before this blocking call, so discovery goes on meanwhile. After
    // stop() the handle is -1 and the library answers with an error.
    result.status = UpnpSendAction(
        handle(), service.controlURL.c_str(), service.serviceType.c_str(), nullptr, request.get(), &response);
    // Owned before the status is looked at, so a response that comes with an error is freed too.
    IxmlDocPtr owned(response);
    if (result.status == UPNP_E_SUCCESS && response)
        result.outputs = outputsOf(response);
    return result;
}

UPnPEngine::~UPnPEngine()
{
    stop();
}

void UPnPEngine::setInterfaceName(const std::string& name)
{
    std::lock_guard lock(gInterfaceMutex);
    // Read only when the engine starts; a running library keeps its interface until it is stopped
    // and started again.
    gInterfaceName = name;
}

std::string UPnPEngine::interfaceName()
{
    std::lock_guard lock(gInterfaceMutex);
    return gInterfaceName;
}

void UPnPEngine::addCtrlPoint(std::shared_ptr<UPnPCtrlPoint> ctrlPoint)
{
    // Only stored here: a control point added while the engine runs waits for the next start.
    ctrlPoints_.push_back(std::move(ctrlPoint));
}

int UPnPEngine::start()
{
    if (running_)
        return UPNP_E_SUCCESS;
    std::string name = chosenInterface();
    // Null leaves the choice of interface to the library, and port 0 the choice of port.
    int status = UpnpInit2(name.empty() ? nullptr : name.c_str(), 0);
    if (status != UPNP_E_SUCCESS) {
        foundation::NSLog(
            "UPnP: cannot start on %s: %s", name.empty() ? "any interface" : name.c_str(), UpnpGetErrorMessage(status));
        return status;
    }
    // Set before the control points start, so stop() shuts the library down even if one of them
    // fails. The others still start, and the last failure is the one returned.
    running_ = true;
    for (auto& ctrlPoint : ctrlPoints_) {
        int started = ctrlPoint->start();
        if (started != UPNP_E_SUCCESS)
            status = started;
    }
    return status;
}

void UPnPEngine::stop()
{
    if (!running_)
        return;
    // Control points unregister first, while their handles are still valid; UpnpFinish ends the
    // library they belong to.
    for (auto& ctrlPoint : ctrlPoints_)
        ctrlPoint->stop();
    UpnpFinish();
    running_ = false;
}
