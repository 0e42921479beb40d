#pragma once
// A media server's entry as the UPnP source hands it over: "NAME" (title), "TYPE" (non-zero
// for an item, zero for a container), "url" (the resource address), "icon" (album art), and
// further details. Shared between the source's list and the items made from it.

#include "platform/foundation/Value.h"

#include <memory>

using UPnPMediaItem = std::shared_ptr<foundation::Dictionary>;
