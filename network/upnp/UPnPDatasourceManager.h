#pragma once
// The folder tree's media-server source: one row per media server the control point finds,
// and on expansion the server's containers, reached through the control point's text
// commands (setms, cd, ls, info). Items of an expanded container become records in
// upnpArray for the detail screen; they are not rows.
//
// Main thread only (made and destroyed there too), except msAdded. Every source takes the
// control point's "server found" reports while it exists.

#include "library/DatasourceManager.h"
#include "library/UPnPFile.h"
#include "library/UPnPSourceControls.h"
#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <vector>

// The record of one listed item: the listing entry with the item's details added. Addresses
// ("URL", "url", "icon") that are not http or https are left out: the server is any host of
// the network, and its records reach the player and the picture loader.
UPnPMediaItem upnp_media_item(
    const foundation::Dictionary& entry, const std::optional<foundation::Dictionary>& details);

// A server or container row. It keeps the titles that lead to it from its server, so a
// title holding "/" stays one step of the walk instead of two.
class UPnPBrowseFile : public UPnPFile {
public:
    using UPnPFile::UPnPFile;
    const std::vector<std::string>& titlePath() const { return titlePath_; }
    void setTitlePath(std::vector<std::string> titles) { titlePath_ = std::move(titles); }

private:
    std::vector<std::string> titlePath_;
};

class UPnPDatasourceManager : public DatasourceManager, public UPnPSourceControls {
public:
    // What the command buffers hold: the word with its line feed, the argument and its NUL.
    static constexpr size_t kCommandBufferSize = 128;
    static constexpr size_t kArgumentBufferSize = 1024;

    explicit UPnPDatasourceManager(DatasourceManagerDelegate* delegate = nullptr);
    ~UPnPDatasourceManager() override;

    // Any thread: adds the server's row on the main thread and returns once that is done.
    void msAdded(const std::string& friendlyName) override;
    // Main thread: a row for a server not seen before, then the delegate's didMSAdded.
    void _msAdded(const std::string& friendlyName);

    const std::vector<UPnPMediaItem>& getUPnPArray() const { return upnpArray_; }
    // Friendly names of the servers that have a row, in the order they were found.
    const std::vector<std::string>& mediaServers() const { return mediaServers_; }

    // Walks to the row's server or container, lists it, and shows its containers below
    // the row; its items replace upnpArray. Blocks for every round trip to the server.
    void expandBranchAtIndex(int row) override;

    // Stops the control point, forgets every server and row, and starts a new control
    // point once the old one has ended; the servers come back as they are found again.
    void refreshUPnP() override;
    // Forgets every server and row (the application resigns; the thread is stopping).
    void refreshUPnP2() override;
    void setShown(bool shown) override;

protected:
    // Servers keep the order they were found in, containers the server's order.
    void sortBranches() override { }
    // Sends one command (buffers as filled for it) to the control point.
    virtual void runCommand(const char* commandBuffer, const char* argumentBuffer);

private:
    // Fills the buffers and sends the command; a null argument leaves the argument buffer as
    // it is. False, with nothing sent, when the argument does not fit or holds a NUL (a cut
    // title would name another container).
    bool command(const char* word, const std::string* argument);
    void forgetServers();

    std::vector<std::string> mediaServers_;
    // An expansion is under way; a second one (from a nested loop) is refused.
    bool expanding_ = false;
    // A refresh waits for the old control point: its late reports are dropped, the new
    // control point finds the servers again.
    bool refreshing_ = false;
    char commandBuffer_[kCommandBufferSize] = {};
    char argumentBuffer_[kArgumentBufferSize] = {};
};
