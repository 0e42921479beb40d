// The shell's calls into the layers above it, which this test binary does not link: the
// application delegate that the screen tests launch names them. None of the tests here plays,
// browses or resigns into those layers.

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
