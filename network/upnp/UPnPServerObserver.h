#pragma once
// What the control point tells the folder tree: a media server was found, and whether the
// control point could start at all. The UPnP data source implements it and registers itself
// with upnp_set_server_observer.

#include <string>

class UPnPServerObserver {
public:
    virtual ~UPnPServerObserver() = default;
    // Called on a thread of the UPnP library; returns once the server's row exists. It may
    // wait for the main thread, so nothing that stops the control point may wait for it
    // without serving the main queue.
    virtual void msAdded(const std::string& friendlyName) = 0;
    // Called on the control point's thread once it tried to start the UPnP library: 0, or the
    // library's (negative) error, after which no server will be found until the next start.
    virtual void controlPointStarted(int status) { (void)status; }
};
