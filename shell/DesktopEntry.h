#pragma once
// The application's entry on the desktop: "zvplayer.desktop" in the user's applications folder,
// naming the "zvp" scheme and the media types, so that a browser's zvp:// link and the file
// manager's "Open with" reach this binary (which hands the item to a running instance).

#include <string>

// $XDG_DATA_HOME/applications, else ~/.local/share/applications.
std::string desktop_applications_folder();

// The entry's text for the binary at `executable` (an absolute path).
std::string desktop_entry_text(const std::string& executable);

// Writes the entry when it is missing or names another binary, then refreshes the desktop's
// type cache of that folder when the tool for it is installed. False (logged) when it cannot
// be written.
bool register_desktop_entry(const std::string& executable);
