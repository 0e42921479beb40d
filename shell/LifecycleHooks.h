#pragma once
// Calls that the application delegate's life cycle makes into higher subsystems. They are
// declared here and defined by the subsystem that owns them, so the shell never includes
// a header of a layer above it.

// Playback controller: the engine's stop command; does nothing without a playback.
int cmd_stop();
// Playback controller: ends a running playback and returns once its Stopped has been delivered
// (serving the main loop meanwhile); nothing happens without one.
void stop_playback_and_wait();
// UPnP data source: starts the control-point thread once the previous one has ended.
void start_upnp_thread();
// UPnP thread: tells the control-point thread to end.
void upnp_request_stop();
// SMB share browser: an open browser returns to its server list.
void smb_browser_pop_on_resign();
