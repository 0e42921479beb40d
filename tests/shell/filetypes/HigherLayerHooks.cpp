// The shell's calls into the layers above it, which this test binary does not link: the
// application delegate's code names them. The tests here launch the delegate but never
// resign it while a playback runs.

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
