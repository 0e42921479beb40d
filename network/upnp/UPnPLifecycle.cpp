#include "network/upnp/UPnPThread.h"
#include "platform/foundation/SystemLog.h"
#include "shell/LifecycleHooks.h"

// Sent on every activation. The new thread begins its work once a thread still stopping
// from the last resignation has ended, and this call never waits for it.
void start_upnp_thread()
{
    if (int error = upnp_start_thread())
        foundation::NSLog("UPnP: the control point's thread did not start (%d)", error);
}
