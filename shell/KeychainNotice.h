#pragma once
// Tells the user when the keychain file could not be read: the saved SMB passwords and the
// private folder's passcode are then not available, and the file was kept for recovery.

inline constexpr const char* kKeychainNoticeTitle = "Passwords";

// Starts listening for the keychain's set-aside notice and opens the keychain, so that an
// unreadable file is found (and reported) at launch rather than in the middle of some task.
void watch_keychain_notices();
