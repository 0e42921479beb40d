#pragma once
// The one libsmbclient context of the process. Every use of it (the share browser's listings on
// the main thread, the engine's reads on its demux thread) goes through smb_context_lock(), since
// the library's context is not thread-safe. The authentication callback gives a server's user
// name and password only to that server.

#include <mutex>
#include <string>

// Held around every libsmbclient call.
std::unique_lock<std::recursive_mutex> smb_context_lock();

// Initialises the context once it succeeds (later calls return 0): 0, or a negative errno.
int smb_context_init();
bool smb_context_initialized();

// The credentials for `server` (the host as written in the URL). An empty user means guest.
void smb_set_server_credentials(const std::string& server, const std::string& user, const std::string& password);
void smb_forget_server_credentials(const std::string& server);

// What the authentication callback hands out for `server`: false (guest) for unknown servers.
bool smb_credentials_for(const std::string& server, std::string* user, std::string* password);
