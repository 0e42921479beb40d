#pragma once
// The control point's own thread and the functions through which the rest of the system
// uses it without touching the UPnP library: start, stop, send a command, read the results.
//
// One thread at a time owns the UPnP library and the controller: a thread started while an
// earlier one is still stopping begins its work when that one has ended. A stop request
// stops every thread started before it, also one that has not yet begun running.

#include "network/upnp/UPnPServerObserver.h"
#include "platform/foundation/Value.h"

#include <optional>
#include <string>

// The observer told of each start of a control point and of each media server found; not
// owned, and it must outlive every control-point thread. nullptr removes it.
void upnp_set_server_observer(UPnPServerObserver* observer);
// The network interface the next control-point thread binds to; "" (the default) takes the
// one named to play the Wi-Fi, else the first suitable one (see UPnPEngine::setInterfaceName).
void upnp_set_interface(const std::string& name);

// The thread's body: builds the UPnP engine, a control point searching for
// "upnp:rootdevice" and the controller, serves until a stop is requested (polling every
// 100 ms), then tears everything down. The argument is ignored.
void* upnp_thread_main(void* argument);
// Starts upnp_thread_main on a new thread; never blocks on an earlier thread. 0, or the
// error of the thread's creation.
int upnp_start_thread();
// Waits until the threads started so far have ended (after upnp_request_stop). On the main
// thread it keeps serving the main queue, so a pending server hand-off can finish.
void upnp_join_thread();

// Runs a command ("setms", "ls", "cd", "info", ... ; a trailing line feed is dropped) on the
// calling thread; does nothing without a running controller.
void upnp_command(const char* command, const char* argument);
// The entries of the last "ls" (UPnPListEntry); none without a running controller.
std::optional<foundation::Array> upnp_browse_results();
// The result of the last "info" (UPnPItemInfo); none without a running controller or when
// the last "info" found nothing.
std::optional<foundation::Dictionary> upnp_info_result();
// Asks every control-point thread started so far to end.
void upnp_request_stop();
// Whether a controller is published: from the moment it exists until its thread has
// stopped the engine and deleted it.
bool upnp_is_running();
