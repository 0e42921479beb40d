#pragma once
// What the user reads when the control point cannot start: an alert titled "UPnP" with the
// reason in words, instead of a media-server list that stays empty. Main thread only.

#include <string>

constexpr const char* UPNP_START_FAILURE_TITLE = "UPnP";

// The reason for a UPnP library error of the start, in the user's language.
std::string upnp_start_failure_text(int status);

// Told of every start (0, or the library's error). The last failure shows the alert while the
// media servers are on screen, unless the same failure has shown since the last start that
// worked: each activation starts the control point again, and an offline machine would say it
// every time.
void upnp_report_start(int status);

// Whether the media servers are on screen; a failure not yet told shows as they come.
void upnp_set_start_failure_shown(bool shown);
