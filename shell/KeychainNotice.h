#pragma once
// Tells the user when the keychain file could not be read: the saved SMB passwords and the
// private folder's passcode are then not available, and the file was kept for recovery.

#include <string>

inline constexpr const char* kKeychainNoticeTitle = "Passwords";

// Starts listening for the keychain's set-aside notice and opens the keychain, so that an
// unreadable file is found (and reported) at launch rather than in the middle of some task.
void watch_keychain_notices();

// The alert's text for a file set aside at `path` (`kept`: left in place, nothing is stored).
std::string keychain_notice_message(const std::string& path, bool kept);
