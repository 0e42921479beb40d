#pragma once
// What the control point tells the folder tree: a media server was found. The UPnP data
// source implements it and registers itself with upnp_set_server_observer.

#include <string>

class UPnPServerObserver {
public:
    virtual ~UPnPServerObserver() = default;
    // Called on a thread of the UPnP library; returns once the server's row exists. It may
    // wait for the main thread, so nothing that stops the control point may wait for it
    // without serving the main queue.
    virtual void msAdded(const std::string& friendlyName) = 0;
};
