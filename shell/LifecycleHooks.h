#pragma once
// Calls that the application delegate's life cycle makes into higher subsystems. They are
// declared here and defined by the subsystem that owns them, so the shell never includes
// a header of a layer above it.

// Playback controller: the engine's stop command; does nothing without a playback.
int cmd_stop();
// UPnP data source: starts the control-point thread once the previous one has ended.
void start_upnp_thread();
// UPnP thread: tells the control-point thread to end.
void upnp_request_stop();
// SMB share browser: an open browser returns to its server list.
void smb_browser_pop_on_resign();
