// The shell's calls into the UPnP layer, which this test binary does not link: the application
// delegate that the folder-tree hook names them. None of the tests here becomes active or
// resigns through the delegate.

#include "shell/LifecycleHooks.h"

void start_upnp_thread()
{
}

void upnp_request_stop()
{
}
