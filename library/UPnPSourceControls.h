#pragma once
// The media-server source's controls beyond the tree's common ones. The source is built above
// the library and registered in LibraryLaunchers; the pane reaches these when it implements them.

#include <string>

class UPnPSourceControls {
public:
    virtual ~UPnPSourceControls() = default;
    // Any thread; returns once the server's row exists.
    virtual void msAdded(const std::string& server) = 0;
    // Restarts server discovery.
    virtual void refreshUPnP() = 0;
    // Forgets every server and row.
    virtual void refreshUPnP2() = 0;
    // The tree shows this source, or stops showing it: why discovery could not start is told
    // while it shows.
    virtual void setShown(bool shown) = 0;
};
