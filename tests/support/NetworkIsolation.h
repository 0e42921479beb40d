#pragma once
// Tests talk only to peers on this machine, and the application under test must not find the
// machine's own network either: its media-server search and its announcements would go out on it.

namespace testsupport {

// Where the process may have a network of its own (root), it moves into one with loopback and a
// Wi-Fi that leads nowhere: nothing it or its children send can leave, whatever interface they
// pick. Elsewhere, or where that Wi-Fi cannot be made, the application is told that loopback
// plays the Wi-Fi, which its media-server search follows and the library refuses. Either way no test reaches the
// system's message bus, through which the announcements would reach the host's daemon. Runs before any test, on the
// only thread.
void keepOffTheMachinesNetwork();

} // namespace testsupport
