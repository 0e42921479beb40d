#pragma once
// Pictures a media server names by address (album art, photos): fetched at once on the
// calling thread, http and https only, with time limits and a size cap so a slow or hostile
// server cannot hold the screen or fill the memory.

#include "platform/graphics/Image.h"

#include <memory>
#include <string>

constexpr long REMOTE_PICTURE_CONNECT_SECONDS = 3;
constexpr long REMOTE_PICTURE_TOTAL_SECONDS = 8;
constexpr size_t REMOTE_PICTURE_MAX_BYTES = 16 * 1024 * 1024;

// Null when the address is not http(s), the fetch fails or is too big, or it is no picture.
std::shared_ptr<gfx::Image> fetch_remote_picture(const std::string& url);
