#include "shell/LifecycleHooks.h"

// The SMB share browser comes with the network sources; until then none is open.
void smb_browser_pop_on_resign() {}
