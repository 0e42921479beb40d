#pragma once
// Opens the settings screen from the keyboard: F2, or "," while no text field takes the
// typing. `--open-screen settings` opens it once launch has run, `--open-screen lock` its
// passcode screen as the lock switch opens it (for screenshots).

void install_settings_shortcut();
