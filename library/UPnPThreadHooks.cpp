#include "shell/LifecycleHooks.h"

// The UPnP control point comes with the network sources; until then there is no thread to start.
void start_upnp_thread()
{
}
