#pragma once
// The UPnP control point's command interpreter: finds media servers and renderers, browses a
// server's ContentDirectory and drives a renderer, through one command word and one argument
// at a time. Its results are property-list records (UPnPListEntry, UPnPItemInfo).
//
// Threads: commands run one at a time on their caller's thread (the glue serialises them);
// the device callbacks run on the UPnP library's threads.
// Locks: serverLock_ guards currentServer_; rendererLock_ guards currentRenderer_;
// rendererTableLock_ guards renderers_; serverTableLock_ guards mediaServers_. The browse
// results, the info result, the argument, the last browse and the directory stack belong to
// the command being run.

#include "network/upnp/DidlLite.h"
#include "network/upnp/UPnPCtrlPoint.h"
#include "platform/foundation/Value.h"

#include <cstdarg>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One child of the current container: "TYPE" (0 container, 1 item), "NAME", "URL".
foundation::Dictionary upnp_list_entry(const upnp::MediaObject& object);
// The details of one item, in the order "Title", "url", "Creator", "duration", "size",
// "icon", ending at the first that is missing: without a resource only "Title", without a
// picture no "icon". "size" is the full 64-bit size; unknown numbers are -1.
foundation::Dictionary upnp_item_info(const upnp::MediaObject& object);

class PLT_MicroMediaController : public UPnPCtrlPointListener {
public:
    // Told the friendly name of each media server found; returns once the name is taken in.
    using MsAddedHandler = std::function<void(const std::string& friendlyName)>;

    // The argument buffer: at most this many bytes of text and a NUL.
    static constexpr size_t kArgumentBufferSize = 1024;
    static constexpr const char* kRootObjectID = "0";
    static constexpr const char* kContentDirectoryType = "urn:schemas-upnp-org:service:ContentDirectory:*";
    static constexpr const char* kAVTransportType = "urn:schemas-upnp-org:service:AVTransport:*";
    static constexpr const char* kRenderingControlType = "urn:schemas-upnp-org:service:RenderingControl:*";
    static constexpr const char* kConnectionManagerType = "urn:schemas-upnp-org:service:ConnectionManager:*";
    static constexpr const char* kRegistrarType = "urn:microsoft.com:service:X_MS_MediaReceiverRegistrar:*";
    static constexpr const char* kRegistrarType1 = "urn:microsoft.com:service:X_MS_MediaReceiverRegistrar:1";

    PLT_MicroMediaController(std::shared_ptr<UPnPCtrlPoint> ctrlPoint, MsAddedHandler msAdded = {});
    ~PLT_MicroMediaController() override;
    PLT_MicroMediaController(const PLT_MicroMediaController&) = delete;
    PLT_MicroMediaController& operator=(const PLT_MicroMediaController&) = delete;

    // The dispatcher: runs one command with its argument; everything it says goes to
    // standard output.
    void runCommand(std::string_view command, std::string_view argument);

    // The result of the last "ls", emptied at the start of each.
    const foundation::Array& browseResults() const { return browseResults_; }
    // The result of the last "info"; none when it found nothing.
    const std::optional<foundation::Dictionary>& infoResult() const { return infoResult_; }
    // The path from the root container ("0") to the current one.
    const std::vector<std::string>& directoryStack() const { return directoryStack_; }

    // Media servers in the order they were found.
    std::vector<std::shared_ptr<const UPnPDevice>> mediaServers() const;

    // A blocking Browse of the direct children of `objectID`, or of its own metadata; none
    // when the server cannot be asked, fails or answers with no DIDL-Lite. `withDidl` keeps
    // each object's own DIDL-Lite text.
    std::optional<std::vector<upnp::MediaObject>> browseSync(
        const UPnPDevice& server, const std::string& objectID, bool metadata, bool withDidl = false);

    // Device callbacks, on the library's threads.
    bool OnMSAdded(const std::shared_ptr<const UPnPDevice>& device);
    bool OnMRAdded(const std::shared_ptr<const UPnPDevice>& device);
    void OnMRRemoved(const std::shared_ptr<const UPnPDevice>& device);

    void onDeviceAdded(const std::shared_ptr<const UPnPDevice>& device) override;
    void onDeviceRemoved(const std::shared_ptr<const UPnPDevice>& device) override;

private:
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void printUsage();

    std::shared_ptr<const UPnPDevice> currentServer();
    std::shared_ptr<const UPnPDevice> currentRenderer();
    // The browse step: the current server (or the message), then the browse into lastBrowse_.
    bool browseStep(const std::string& objectID, bool metadata, bool withDidl = false);
    // Objects of the last browse, containers or items.
    std::optional<std::string> chooseObject(bool containers);
    const upnp::MediaObject* findInLastBrowse(const std::string& objectID) const;

    void setms();
    void getms();
    void ls();
    void info();
    void cd();
    void cdUp();
    void pwd();
    void setmr();
    void getmr();
    void open();
    void play();
    void stop();
    void seek(std::string_view command);
    void mute(bool on);

    std::shared_ptr<UPnPCtrlPoint> ctrlPoint_;
    MsAddedHandler msAdded_;

    std::string argument_;
    foundation::Array browseResults_;
    std::optional<foundation::Dictionary> infoResult_;
    std::optional<std::vector<upnp::MediaObject>> lastBrowse_;
    std::vector<std::string> directoryStack_ { kRootObjectID };

    mutable std::mutex serverTableLock_;
    std::vector<std::shared_ptr<const UPnPDevice>> mediaServers_;
    std::mutex serverLock_;
    std::shared_ptr<const UPnPDevice> currentServer_;
    std::mutex rendererTableLock_;
    std::map<std::string, std::shared_ptr<const UPnPDevice>> renderers_;
    std::mutex rendererLock_;
    std::shared_ptr<const UPnPDevice> currentRenderer_;
};
