// The calls into layers this test binary does not link (the UPnP thread and the share
// browser); no test here resigns with either running.

#include "shell/LifecycleHooks.h"

void start_upnp_thread()
{
}

void upnp_request_stop()
{
}

void smb_browser_pop_on_resign()
{
}
