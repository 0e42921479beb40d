#pragma once
// The saved servers' user names and passwords as the SMB client hands them out. A share browser
// of a saved server, and an smb:// URL that reaches the application from outside, both give the
// client the saved credentials of that one server (guest for a server nobody saved), so the
// authentication callback sends them to it and to no other.

#include "network/smb/KeychainServices.h"
#include "shell/URLSchemeOpener.h"

#include <optional>
#include <string>

// Makes the saved server's user name and its password (from the keychain, or an older
// settings.plist's) the ones the client gives that server. False, with nothing handed out, when
// they do not fit the callback's buffers: cut, they would be someone else's.
[[nodiscard]] bool smb_use_saved_credentials(const foundation::Dictionary& server);

// The saved server (Documents/settings.plist) that an smb:// URL names: the one typed as the
// URL's host and port, else the first one on the same server (host without port), which the
// client's callback cannot tell apart; nothing when none is saved.
std::optional<foundation::Dictionary> smb_saved_server_for_url(const std::string& url);

// What a tap on a file in the share browser does before the player gets its address, for an
// smb:// URL from outside: the saved server's credentials (none for an unsaved server), and the
// client started. Nothing when the URL may be played, else why not.
std::optional<OpenRefusal> prepare_outside_smb_url(const std::string& url);

// Has the application's URL entry prepare smb:// URLs with prepare_outside_smb_url.
void register_smb_url_preparer();
