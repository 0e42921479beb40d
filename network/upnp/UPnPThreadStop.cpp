#include "shell/LifecycleHooks.h"

// The UPnP control point comes with the network sources; until then no thread runs.
void upnp_request_stop() {}
