// The calls of the application delegate into the engine and the network layer, which this test
// binary does not link. None of the tests here launches the application delegate.

#include "shell/LifecycleHooks.h"

int cmd_stop()
{
    return 0;
}

void stop_playback_and_wait()
{
}

void start_upnp_thread()
{
}

void upnp_request_stop()
{
}

void smb_browser_pop_on_resign()
{
}
