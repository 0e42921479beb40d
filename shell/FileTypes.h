#pragma once
// What kind of thing a file is, from its extension, and the icon that each file name gets.
// Main thread only; the lists and the icon table are written once and only read afterwards.

#include "platform/graphics/Image.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The extension lists, lower-case, in their fixed order ("ogm" stands twice in avFile).
struct FileTypeLists {
    std::vector<std::string> docFile;
    std::vector<std::string> avFile;
    std::vector<std::string> picFile;
};

// Built on the first call, which launch makes; the same lists for the life of the process.
const FileTypeLists& file_type_lists();

// Exact and case-sensitive: every caller passes the lower-cased extension.
bool is_playable_extension(std::string_view extension);
bool is_pic_extension(std::string_view extension);
bool is_doc_extension(std::string_view extension);

constexpr size_t FILE_TYPE_ICON_COUNT = 38;
// Slots that callers name: folders in share listings, and every name that no pattern matches.
constexpr int FOLDER_ICON_SLOT = 35;
constexpr int LOCKED_FOLDER_ICON_SLOT = 36;
constexpr int UNKNOWN_ICON_SLOT = 37;

// The bundle image of each slot.
extern const std::array<const char*, FILE_TYPE_ICON_COUNT> file_type_icon_names;
// Loaded by setup_file_type_icons and kept for the life of the process.
extern std::array<std::shared_ptr<gfx::Image>, FILE_TYPE_ICON_COUNT> file_type_icons;

// Loads every slot from the bundle; a missing image is logged and its slot stays empty.
void setup_file_type_icons();

// The slot for a file name: the first pattern of the table found anywhere in the ASCII
// lower-cased name, so "a.mp3.avi" is an mp3. The whole name is examined, however long.
// A null name gets the unknown slot.
int file_type_icon_slot(const char* name);

// The icon of the name's slot; falls back to the unknown icon, then to a blank image, so the
// result is never null even when the bundle lacks the images.
std::shared_ptr<gfx::Image> file_type_icon(const char* name);
