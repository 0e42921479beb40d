/*
 * Runs typed commands against UPnP media servers and renderers, and keeps the tables of both as
 * devices come and go. runCommand stores the argument and calls one command method. The browsing
 * commands ask the current server for the folder on top of directoryStack_, hold the answer in
 * lastBrowse_ and pick an object from it by name. A server must be chosen with setms before
 * browsing, and a renderer with setmr before open, play, stop, seek or mute. Device callbacks fill
 * the tables under their own locks, separate from those of the current selections.
 */
#include "network/upnp/PLT_MicroMediaController.h"

#include "network/upnp/UPnPSelection.h"

#include <upnp/upnp.h>

#include <cstdio>

namespace {

constexpr const char* kNoServer = "No server selected, select one with setms\n";
constexpr const char* kNoRenderer = "No renderer selected, select one with setmr\n";
// Sent with every transport and rendering action. No connection is prepared with the renderer
// beforehand, and for that case the UPnP AV standard uses instance 0.
constexpr const char* kInstanceID = "0";

// The usage listing, one line per command; "*" marks those that ask for more input.
constexpr const char* kUsage[] = {
    "These commands take no arguments; those marked with * ask for more input.",
    "The available commands are:",
    "",
    "    quit    :       quits the application",
    "    exit    :       same as quit",
    "    setms   : *     selects a media server to become the active media server",
    "    getms   :       prints the friendly name of the active media server",
    "    ls      :       lists the contents of the current directory",
    "    info    : *     shows the details of an item of the current directory",
    "    cd      : *     changes the current directory",
    "    cd ..   :       changes the current directory to the parent directory",
    "    pwd     :       prints the path of the current directory",
    "    setmr   : *     selects a media renderer to become the active media renderer",
    "    getmr   :       prints the friendly name of the active media renderer",
    "    open    : *     opens an item of the current directory on the active media renderer",
    "    play    :       plays on the active media renderer",
    "    stop    :       stops the active media renderer",
    "    seek    :       seeks the active media renderer (a time with ':' or a byte offset)",
    "    mute    :       mutes the active media renderer",
    "    unmute  :       unmutes the active media renderer",
    "    help    :       prints this list",
};

// "protocol:network:contentFormat:additional" of a resource against a renderer's sink entry.
bool sinkAccepts(const std::string& sink, const std::string& protocolInfo)
{
    // Splits at the first three colons only, so the fourth field keeps any colons of its own.
    // "http-get:*:audio/mpeg:X=1" gives "http-get", "*", "audio/mpeg" and "X=1".
    auto fields = [](const std::string& text) {
        std::vector<std::string> parts;
        size_t start = 0;
        for (int i = 0; i < 3; ++i) {
            size_t colon = text.find(':', start);
            if (colon == std::string::npos)
                break;
            parts.push_back(text.substr(start, colon - start));
            start = colon + 1;
        }
        parts.push_back(text.substr(start));
        return parts;
    };
    auto have = fields(protocolInfo);
    auto want = fields(sink);
    if (have.size() < 3 || want.size() < 3)
        return false;
    // "*" is a wildcard on the sink's side only. Protocol and format are compared, while the
    // network and additional fields are ignored, so the sink "http-get:*:*:*" takes any http-get
    // resource.
    auto match = [](const std::string& w, const std::string& h) { return w == "*" || w == h; };
    return match(want[0], have[0]) && match(want[2], have[2]);
}

} // namespace

foundation::Dictionary upnp_list_entry(const upnp::MediaObject& object)
{
    foundation::Dictionary entry;
    entry["TYPE"] = object.isContainer ? 0 : 1;
    entry["NAME"] = object.title;
    // Folders and items without a usable resource get an empty URL, so the key is present in every
    // entry.
    entry["URL"] = (object.isContainer || object.resources.empty()) ? std::string() : object.resources.front().uri;
    return entry;
}

foundation::Dictionary upnp_item_info(const upnp::MediaObject& object)
{
    foundation::Dictionary info;
    info["Title"] = object.title;
    // Without a resource the dictionary holds the title alone, so readers must expect the other
    // keys to be missing.
    if (object.resources.empty())
        return info;
    const upnp::MediaResource& resource = object.resources.front();
    info["url"] = resource.uri;
    info["Creator"] = object.creator;
    info["duration"] = resource.durationSeconds;
    info["size"] = resource.size;
    // The last picture is taken here, unlike the first resource above; "icon" is left out when
    // there is none.
    if (!object.albumArts.empty())
        info["icon"] = object.albumArts.back().uri;
    return info;
}

PLT_MicroMediaController::PLT_MicroMediaController(std::shared_ptr<UPnPCtrlPoint> ctrlPoint, MsAddedHandler msAdded)
    : ctrlPoint_(std::move(ctrlPoint))
    , msAdded_(std::move(msAdded))
{
    // Registered in the body, when the members are already set, so a device reported at once finds
    // the control point and the handler in place.
    ctrlPoint_->addListener(this);
}

PLT_MicroMediaController::~PLT_MicroMediaController() = default;

void PLT_MicroMediaController::print(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // Text from devices must be passed as an argument and never as the format: a "%" in a title
    // would be read as a conversion.
    std::vprintf(format, arguments);
    va_end(arguments);
    // Flushed each time, since stdout is fully buffered when it is a pipe or a file and a reader
    // would otherwise wait for the output.
    std::fflush(stdout);
}

void PLT_MicroMediaController::printUsage()
{
    for (const char* line : kUsage)
        print("%s\n", line);
}

void PLT_MicroMediaController::runCommand(std::string_view command, std::string_view argument)
{
    // Refused whole and not cut, since a shortened name could select a different object. The limit
    // leaves room for a NUL, so the longest accepted argument is kArgumentBufferSize - 1 bytes.
    if (argument.size() >= kArgumentBufferSize) {
        print("Argument too long (%zu bytes, at most %zu)\n", argument.size(), kArgumentBufferSize - 1);
        return;
    }
    argument_ = std::string(argument);
    std::string word(command);
    // Trailing blanks and the line end are dropped so that "ls\n" and "cd .. " match below.
    size_t last = word.find_last_not_of(" \t\r\n");
    if (last != std::string::npos)
        word.resize(last + 1);

    // Words are compared whole, except that "ls" and "seek" match as prefixes; seek needs this
    // because its target is part of the command ("seek 0:01:30"). The other commands that need a
    // name read it from argument_. An empty word does nothing.
    if (word == "setms")
        setms();
    else if (word == "getms")
        getms();
    else if (word.rfind("ls", 0) == 0)
        ls();
    else if (word == "info")
        info();
    else if (word == "cd")
        cd();
    else if (word == "cd ..")
        cdUp();
    else if (word == "pwd")
        pwd();
    else if (word == "setmr")
        setmr();
    else if (word == "getmr")
        getmr();
    else if (word == "open")
        open();
    else if (word == "play")
        play();
    else if (word == "stop")
        stop();
    else if (word.rfind("seek", 0) == 0)
        seek(word);
    else if (word == "mute")
        mute(true);
    else if (word == "unmute")
        mute(false);
    else if (word == "help")
        printUsage();
    else if (!word.empty()) {
        print("Unrecognized command: %s\n", word.c_str());
        printUsage();
    }
}

std::vector<std::shared_ptr<const UPnPDevice>> PLT_MicroMediaController::mediaServers() const
{
    // Returns a copy, so the caller can go through the list without the lock while devices are
    // added or removed.
    std::lock_guard lock(serverTableLock_);
    return mediaServers_;
}

std::shared_ptr<const UPnPDevice> PLT_MicroMediaController::currentServer()
{
    // The returned shared_ptr keeps the device alive after the lock is released, so a long network
    // request neither holds the lock nor loses the device when another one is selected.
    std::lock_guard lock(serverLock_);
    return currentServer_;
}

std::shared_ptr<const UPnPDevice> PLT_MicroMediaController::currentRenderer()
{
    std::lock_guard lock(rendererLock_);
    return currentRenderer_;
}

std::optional<std::vector<upnp::MediaObject>> PLT_MicroMediaController::browseSync(
    const UPnPDevice& server, const std::string& objectID, bool metadata, bool withDidl)
{
    // The service belongs to the device, so the caller must keep `server` alive until the call is
    // over; browseStep does so with its local shared_ptr.
    const UPnPService* directory = server.findServiceByType(kContentDirectoryType);
    if (!directory)
        return std::nullopt;
    // Blocks until the server answers. BrowseMetadata returns the object itself and
    // BrowseDirectChildren its contents; a RequestedCount of 0 asks for all of them. A missing
    // service, a failed action, a missing Result and unreadable XML all come back as nullopt.
    UPnPActionResult answer = ctrlPoint_->invokeAction(*directory, "Browse",
        {
            { "ObjectID", objectID },
            { "BrowseFlag", metadata ? "BrowseMetadata" : "BrowseDirectChildren" },
            { "Filter", "*" },
            { "StartingIndex", "0" },
            { "RequestedCount", "0" },
            { "SortCriteria", "" },
        });
    if (answer.status != UPNP_E_SUCCESS)
        return std::nullopt;
    auto result = answer.outputs.find("Result");
    if (result == answer.outputs.end())
        return std::nullopt;
    return upnp::parseDidlLite(result->second, withDidl);
}

bool PLT_MicroMediaController::browseStep(const std::string& objectID, bool metadata, bool withDidl)
{
    // Cleared before anything can fail, so after a false return no objects of an earlier folder
    // are left for chooseObject to offer. This also ends the life of pointers from
    // findInLastBrowse.
    lastBrowse_.reset();
    auto server = currentServer();
    if (!server) {
        print("%s", kNoServer);
        return false;
    }
    lastBrowse_ = browseSync(*server, objectID, metadata, withDidl);
    return lastBrowse_.has_value();
}

std::optional<std::string> PLT_MicroMediaController::chooseObject(bool containers)
{
    // Offers only folders or only items of the last answer, by title. Without an answer the table
    // is empty.
    UPnPSelectionTable table;
    if (lastBrowse_)
        for (const auto& object : *lastBrowse_)
            if (object.isContainer == containers)
                table.emplace_back(object.objectID, object.title);
    UPnPSelection selection = upnp_choose_by_name(table, argument_);
    print("%s", selection.listing.c_str());
    if (!selection.index)
        return std::nullopt;
    // The ID is returned by value, so it stays usable after the next browseStep replaces
    // lastBrowse_; info depends on that.
    return table[*selection.index].first;
}

const upnp::MediaObject* PLT_MicroMediaController::findInLastBrowse(const std::string& objectID) const
{
    // The result points into lastBrowse_ and is valid only until that is reset or browsed again.
    // If an ID occurs twice, the first object wins.
    if (!lastBrowse_)
        return nullptr;
    for (const auto& object : *lastBrowse_)
        if (object.objectID == objectID)
            return &object;
    return nullptr;
}

void PLT_MicroMediaController::setms()
{
    // Held until the choice is stored, so currentServer() waits for the outcome. Where both are
    // needed, serverLock_ is taken before serverTableLock_; taking them the other way round
    // elsewhere could deadlock.
    std::lock_guard lock(serverLock_);
    // Object IDs mean something only on their own server, so the path goes back to the root, even
    // when nothing is chosen below.
    directoryStack_.assign(1, kRootObjectID);
    UPnPSelectionTable table;
    std::vector<std::shared_ptr<const UPnPDevice>> servers;
    {
        std::lock_guard tableLock(serverTableLock_);
        // A copy, so devices can come and go during the selection while the indexes of `servers`
        // and `table` still agree.
        servers = mediaServers_;
    }
    for (const auto& server : servers)
        table.emplace_back(server->uuid(), server->friendlyName());
    UPnPSelection selection = upnp_choose_by_name(table, argument_);
    print("%s", selection.listing.c_str());
    // A failed choice clears the current server; it does not keep the previous one.
    currentServer_ = selection.index ? servers[*selection.index] : nullptr;
}

void PLT_MicroMediaController::getms()
{
    auto server = currentServer();
    if (!server) {
        print("%s", kNoServer);
        return;
    }
    print("Current media server: %s\n", server->friendlyName().c_str());
}

void PLT_MicroMediaController::ls()
{
    // Emptied first, so a failed browse leaves no entries of another folder behind.
    browseResults_.clear();
    if (!browseStep(directoryStack_.back(), false))
        return;
    print("There were %d results\n", static_cast<int>(lastBrowse_->size()));
    for (const auto& object : *lastBrowse_)
        browseResults_.emplace_back(upnp_list_entry(object));
    lastBrowse_.reset();
}

void PLT_MicroMediaController::info()
{
    infoResult_.reset();
    if (!currentServer()) {
        print("%s", kNoServer);
        return;
    }
    // Two requests: this one lists the folder so that a name can be matched to an ID, the next
    // fetches that object's own metadata. If this one fails, chooseObject gets an empty table and
    // the method ends with "Couldn't find the track".
    browseStep(directoryStack_.back(), false);
    std::optional<std::string> chosen = chooseObject(false);
    const upnp::MediaObject* object = nullptr;
    // The second answer replaces the folder listing, and the object is looked up by ID in it, so
    // an answer about a different object counts as not found.
    if (chosen && browseStep(*chosen, true, true))
        object = findInLastBrowse(*chosen);
    if (!object) {
        print("Couldn't find the track\n");
        lastBrowse_.reset();
        return;
    }
    print("Title: %s \n", object->title.c_str());
    print("OjbectID: %s\n", object->objectID.c_str());
    print("Class: %s\n", object->className.c_str());
    print("Creator: %s\n", object->creator.c_str());
    print("Date: %s\n", object->date.c_str());
    for (const auto& art : object->albumArts) {
        print("Art Uri: %s\n", art.uri.c_str());
        print("Art Uri DLNA Profile: %s\n", art.profile.c_str());
    }
    if (!object->resources.empty()) {
        const auto& resource = object->resources.front();
        print("\tResource[%d].uri: %s\n", 0, resource.uri.c_str());
        print("\tResource[%d].profile: %s\n", 0, resource.protocolInfo.c_str());
        print("\tResource[%d].duration: %lld\n", 0, static_cast<long long>(resource.durationSeconds));
        print("\tResource[%d].size: %lld\n", 0, static_cast<long long>(resource.size));
        print("\n");
    }
    // `object` points into lastBrowse_, so the result is built and the last line printed before
    // the reset.
    infoResult_ = upnp_item_info(*object);
    print("Didl: %s\n", object->didl.c_str());
    lastBrowse_.reset();
}

void PLT_MicroMediaController::cd()
{
    if (!browseStep(directoryStack_.back(), false))
        return;
    // Only folders are offered. If none is chosen, the stack and so the current folder stay as
    // they were.
    if (std::optional<std::string> chosen = chooseObject(true))
        directoryStack_.push_back(*chosen);
    lastBrowse_.reset();
}

void PLT_MicroMediaController::cdUp()
{
    // The root is never popped: ls, info, cd and open call back() on the stack, which must not be
    // empty.
    if (directoryStack_.size() > 1)
        directoryStack_.pop_back();
    else
        print("Already at root\n");
}

void PLT_MicroMediaController::pwd()
{
    std::string path;
    // The path consists of object IDs and not titles: a stack of "A" and "B" prints "A/B/".
    for (const auto& id : directoryStack_)
        path += id + "/";
    print("%s\n", path.c_str());
}

void PLT_MicroMediaController::setmr()
{
    // Same order as in setms: the selection lock first, then the table lock, the latter only while
    // copying.
    std::lock_guard lock(rendererLock_);
    UPnPSelectionTable table;
    std::vector<std::shared_ptr<const UPnPDevice>> renderers;
    {
        std::lock_guard tableLock(rendererTableLock_);
        // Both lists are filled in the same pass, so an index into `table` is also the right one
        // for `renderers`.
        for (const auto& [uuid, device] : renderers_) {
            table.emplace_back(uuid, device->friendlyName());
            renderers.push_back(device);
        }
    }
    UPnPSelection selection = upnp_choose_by_name(table, argument_);
    print("%s", selection.listing.c_str());
    // As with setms, a failed choice leaves no renderer selected.
    currentRenderer_ = selection.index ? renderers[*selection.index] : nullptr;
}

void PLT_MicroMediaController::getmr()
{
    auto renderer = currentRenderer();
    if (!renderer) {
        print("%s", kNoRenderer);
        return;
    }
    print("Current media renderer: %s\n", renderer->friendlyName().c_str());
}

void PLT_MicroMediaController::open()
{
    auto renderer = currentRenderer();
    if (!renderer) {
        print("%s", kNoRenderer);
        return;
    }
    // Asks for the DIDL text too, since the renderer receives it with the address. A failed browse
    // is not tested here: it leaves nothing to choose from, and the check below reports it.
    browseStep(directoryStack_.back(), false, true);
    std::optional<std::string> chosen = chooseObject(false);
    const upnp::MediaObject* object = chosen ? findInLastBrowse(*chosen) : nullptr;
    if (!object) {
        print("Couldn't find the track\n");
    } else if (object->resources.empty()) {
        print("Couldn't find the proper resource\n");
    } else {
        // The first resource whose protocol and format one of the renderer's sinks takes.
        std::vector<std::string> sinks;
        if (const UPnPService* manager = renderer->findServiceByType(kConnectionManagerType)) {
            UPnPActionResult answer = ctrlPoint_->invokeAction(*manager, "GetProtocolInfo", {});
            // A missing "Sink" reads as an empty list, so nothing matches and the command ends
            // with "No matching resource", as it does for a renderer without a ConnectionManager.
            std::string list = answer.outputs["Sink"];
            size_t start = 0;
            // Splits at commas and skips empty entries: "A,,B" gives "A" and "B". After a trailing
            // comma, start equals the size, which substr still accepts; the entry is empty and the
            // loop ends.
            while (start <= list.size()) {
                size_t comma = list.find(',', start);
                std::string entry = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (!entry.empty())
                    sinks.push_back(entry);
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
        }
        // The outer loop runs over the resources, so the server's order decides and not the
        // renderer's. With FLAC before MP3 and a sink for audio/mpeg only, the MP3 resource is
        // taken.
        const upnp::MediaResource* playable = nullptr;
        for (const auto& resource : object->resources) {
            for (const auto& sink : sinks)
                if (sinkAccepts(sink, resource.protocolInfo)) {
                    playable = &resource;
                    break;
                }
            if (playable)
                break;
        }
        const UPnPService* transport = renderer->findServiceByType(kAVTransportType);
        if (!playable || !transport) {
            print("No matching resource\n");
        } else {
            // This only hands over the address and its description; playback is requested
            // separately by play().
            print("Issuing SetAVTransportURI with url=%s & didl=%s\n", playable->uri.c_str(), object->didl.c_str());
            if (ctrlPoint_
                    ->invokeAction(*transport, "SetAVTransportURI",
                        { { "InstanceID", kInstanceID }, { "CurrentURI", playable->uri },
                            { "CurrentURIMetaData", object->didl } })
                    .status
                != UPNP_E_SUCCESS)
                print("SetAVTransportURI failed\n");
        }
    }
    // Last, because `object` and `playable` both point into lastBrowse_.
    lastBrowse_.reset();
}

void PLT_MicroMediaController::play()
{
    auto renderer = currentRenderer();
    // Null both when no renderer is selected and when it has no AVTransport service, so one
    // message covers the two cases. `renderer` keeps the service alive during the request.
    const UPnPService* transport = renderer ? renderer->findServiceByType(kAVTransportType) : nullptr;
    if (!transport) {
        print("%s", kNoRenderer);
        return;
    }
    if (ctrlPoint_->invokeAction(*transport, "Play", { { "InstanceID", kInstanceID }, { "Speed", "1" } }).status
        != UPNP_E_SUCCESS)
        print("Play failed\n");
}

void PLT_MicroMediaController::stop()
{
    auto renderer = currentRenderer();
    const UPnPService* transport = renderer ? renderer->findServiceByType(kAVTransportType) : nullptr;
    if (!transport) {
        print("%s", kNoRenderer);
        return;
    }
    if (ctrlPoint_->invokeAction(*transport, "Stop", { { "InstanceID", kInstanceID } }).status != UPNP_E_SUCCESS)
        print("Stop failed\n");
}

void PLT_MicroMediaController::seek(std::string_view command)
{
    auto renderer = currentRenderer();
    const UPnPService* transport = renderer ? renderer->findServiceByType(kAVTransportType) : nullptr;
    if (!transport) {
        print("%s", kNoRenderer);
        return;
    }
    size_t blank = command.find(' ');
    // Without a target nothing is sent. runCommand has already removed trailing blanks, so "seek "
    // ends here as well.
    if (blank == std::string_view::npos)
        return;
    std::string target(command.substr(blank + 1));
    // A colon marks a time: "seek 0:01:30" is sent as REL_TIME, while "seek 1048576" is sent as a
    // byte offset with the DLNA unit.
    const char* unit = target.find(':') != std::string::npos ? "REL_TIME" : "X_DLNA_REL_BYTE";
    if (ctrlPoint_
            ->invokeAction(
                *transport, "Seek", { { "InstanceID", kInstanceID }, { "Unit", unit }, { "Target", target } })
            .status
        != UPNP_E_SUCCESS)
        print("Seek failed\n");
}

void PLT_MicroMediaController::mute(bool on)
{
    auto renderer = currentRenderer();
    // Muting belongs to RenderingControl and not to AVTransport, so it depends on a different
    // service than play, stop and seek.
    const UPnPService* control = renderer ? renderer->findServiceByType(kRenderingControlType) : nullptr;
    if (!control) {
        print("%s", kNoRenderer);
        return;
    }
    if (ctrlPoint_
            ->invokeAction(*control, "SetMute",
                { { "InstanceID", kInstanceID }, { "Channel", "Master" }, { "DesiredMute", on ? "1" : "0" } })
            .status
        != UPNP_E_SUCCESS)
        print("SetMute failed\n");
}

void PLT_MicroMediaController::onDeviceAdded(const std::shared_ptr<const UPnPDevice>& device)
{
    if (device->findServiceByType(kContentDirectoryType)) {
        // In the table before it is announced: the folder tree may select it at once.
        {
            std::lock_guard lock(serverTableLock_);
            mediaServers_.push_back(device);
        }
        // Called with the table lock released: a handler that leads to mediaServers() would
        // otherwise wait for the lock held here. A false result takes the server out again.
        if (!OnMSAdded(device)) {
            std::lock_guard lock(serverTableLock_);
            std::erase(mediaServers_, device);
        }
    }
    // Not an else branch: a device that offers both services is entered as a server and as a
    // renderer.
    if (device->findServiceByType(kAVTransportType))
        OnMRAdded(device);
}

void PLT_MicroMediaController::onDeviceRemoved(const std::shared_ptr<const UPnPDevice>& device)
{
    {
        std::lock_guard lock(serverTableLock_);
        // Matched by uuid, so the entry is found even if the removal is reported with another
        // object for the same device.
        std::erase_if(mediaServers_, [&](const auto& d) { return d->uuid() == device->uuid(); });
    }
    OnMRRemoved(device);
}

bool PLT_MicroMediaController::OnMSAdded(const std::shared_ptr<const UPnPDevice>& device)
{
    const std::string& name = device->friendlyName();
    // No lock is held here: the handler may wait for the main thread.
    if (msAdded_)
        msAdded_(name);
    print("\n==============%s===============\n\n", name.c_str());
    // Some servers show their content only to players that have asked these two.
    if (const UPnPService* registrar = device->findServiceByType(kRegistrarType)) {
        // Works on a copy so that the service type can be changed for these requests while the
        // device's own description stays as it is. The answers are ignored, and a failure does not
        // keep the server out of the list.
        UPnPService service = *registrar;
        service.serviceType = kRegistrarType1;
        for (const char* action : { "IsAuthorized", "IsValidated" })
            (void)ctrlPoint_->invokeAction(service, action, { { "DeviceID", "" } });
    }
    return true;
}

bool PLT_MicroMediaController::OnMRAdded(const std::shared_ptr<const UPnPDevice>& device)
{
    if (device->findServiceByType(kAVTransportType)) {
        std::lock_guard lock(rendererTableLock_);
        // Keyed by uuid, so a renderer that is announced again replaces its entry and does not
        // appear twice in setmr's list.
        renderers_[device->uuid()] = device;
    }
    return true;
}

void PLT_MicroMediaController::OnMRRemoved(const std::shared_ptr<const UPnPDevice>& device)
{
    {
        // The inner block releases the table lock before rendererLock_ is taken. setmr takes
        // rendererLock_ first and then the table lock, so holding both here in the opposite order
        // could deadlock.
        std::lock_guard lock(rendererTableLock_);
        renderers_.erase(device->uuid());
    }
    std::lock_guard lock(rendererLock_);
    // Reached for every removed device, servers included, so the selection is cleared only when
    // the uuid matches. Commands that already hold the renderer's shared_ptr can still finish.
    if (currentRenderer_ && currentRenderer_->uuid() == device->uuid())
        currentRenderer_.reset();
}
