#pragma once
// The private folder while its lock is on: a folder named "PG" is hidden at every depth below
// the home, nothing lists it, and whatever showed it closes when the lock goes on (the screens
// watch kPrivateFolderLockedNotification).

#include <string>

// Whether `path` lies in (or is) a folder named "PG" below `base` while the lock is on. Both are
// compared as canonical paths, so a link, a "//" or a trailing "/" changes nothing.
bool is_locked_away(const std::string& path, const std::string& base);
// The same below the Documents folder.
bool is_locked_away(const std::string& path);
