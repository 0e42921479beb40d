#pragma once
// The folder tree's media-server source is built with the network layer's control point, a
// layer above the library, which defines this.

#include "library/DatasourceManager.h"
#include "library/DatasourceManagerDelegate.h"

#include <memory>

// A new media-server source reporting to `delegate` (not owned; may be null). Main thread.
// The application registers it in LibraryLaunchers.
std::shared_ptr<DatasourceManager> make_upnp_datasource(DatasourceManagerDelegate* delegate);
