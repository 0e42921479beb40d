// The application delegate's calls into the network layer, which this test binary does not
// link. None of the tests here resigns with a server or share browser open.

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
