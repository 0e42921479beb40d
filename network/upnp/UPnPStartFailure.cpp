#include "network/upnp/UPnPStartFailure.h"

#include "platform/foundation/Bundle.h"
#include "shell/ConnectionFailureTexts.h"
#include "shell/MessageAlert.h"

#include <upnp/upnp.h>

namespace {

// English, the keys of the translations.
constexpr const char* kNoSocket = "The network port is taken or the network is not ready.";
constexpr const char* kLibraryFailed = "The UPnP library did not start.";

// Main thread: the last start's result, the failure told since the last start that worked (0
// for none), and whether the media servers are on screen.
int gLastStart = UPNP_E_SUCCESS;
int gToldFailure = UPNP_E_SUCCESS;
bool gServersShown = false;

void tellFailure()
{
    if (!gServersShown || gLastStart == UPNP_E_SUCCESS || gLastStart == gToldFailure)
        return;
    gToldFailure = gLastStart;
    show_message_alert(UPNP_START_FAILURE_TITLE, upnp_start_failure_text(gLastStart));
}

} // namespace

std::string upnp_start_failure_text(int status)
{
    const char* text = kLibraryFailed;
    switch (status) {
    case UPNP_E_INVALID_INTERFACE:
        text = NO_NETWORK_TEXT;
        break;
    case UPNP_E_NETWORK_ERROR:
    case UPNP_E_SOCKET_BIND:
    case UPNP_E_LISTEN:
    case UPNP_E_OUTOF_SOCKET:
    case UPNP_E_SOCKET_ERROR:
        text = kNoSocket;
        break;
    default:
        break;
    }
    return foundation::Bundle::mainBundle().localizedString(text);
}

void upnp_report_start(int status)
{
    gLastStart = status;
    if (status == UPNP_E_SUCCESS)
        gToldFailure = UPNP_E_SUCCESS;
    tellFailure();
}

void upnp_set_start_failure_shown(bool shown)
{
    gServersShown = shown;
    tellFailure();
}
