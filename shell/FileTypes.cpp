/*
 * Classifies files by extension and picks icons by file name. The two use different tables: the
 * extension checks want a whole lower-case extension without its dot and compare it exactly, while
 * file_type_icon_slot() searches the name for dotted patterns. A slot number ties kIconPatterns,
 * file_type_icon_names and file_type_icons together, so the three must stay in step.
 * setup_file_type_icons() has to run before icons are asked for; until then every name gets the
 * blank image.
 */
#include "shell/FileTypes.h"

#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <cstdint>

namespace {

struct IconPattern {
    const char* pattern;
    int slot;
};

// Tested in this order, and the first found wins: ".rmvb" must come before ".rm".
constexpr IconPattern kIconPatterns[] = {
    { ".mp3", 0 },
    { ".jpg", 1 },
    { ".gif", 1 },
    { ".png", 1 },
    { ".jpeg", 1 },
    { ".mov", 2 },
    { ".divx", 3 },
    { ".mpg", 4 },
    { ".mpeg", 5 },
    { ".mp4", 6 },
    { ".avi", 7 },
    { ".wmv", 8 },
    { ".wma", 9 },
    { ".flv", 10 },
    { ".aac", 11 },
    { ".asf", 12 },
    { ".m3u", 13 },
    { ".mka", 14 },
    { ".mkv", 15 },
    { ".rmvb", 20 },
    { ".rm", 16 },
    { ".wav", 17 },
    { ".ape", 18 },
    { ".flac", 19 },
    { ".ogg", 21 },
    { ".pdf", 22 },
    { ".doc", 23 },
    { ".ppt", 24 },
    { ".xls", 25 },
    { ".htm", 26 },
    { ".rtf", 28 },
    { ".7z", 29 },
    { ".bz2", 30 },
    { ".gz", 31 },
    { ".tar", 32 },
    { ".zip", 33 },
    { ".rar", 34 },
};

// A linear search that compares without building a string. An empty extension is in none of the
// lists, so a file without one belongs to no kind.
bool contains(const std::vector<std::string>& list, std::string_view extension)
{
    return std::find(list.begin(), list.end(), extension) != list.end();
}

// Stands in for a slot whose image could not be loaded.
const std::shared_ptr<gfx::Image>& blankIcon()
{
    static const std::shared_ptr<gfx::Image> blank = [] {
        // A single RGBA8 pixel, four bytes to the row, with alpha zero.
        const std::uint32_t transparent = 0;
        return gfx::Image::fromPixels(&transparent, 1, 1, 4, gfx::PixelFormat::RGBA8);
    }();
    return blank;
}

} // namespace

// The position is the slot: "rmvb.png" stands at index 20 to match its pattern, and the last three
// names sit at 35, 36 and 37, the constants that callers use. A name inserted in the middle shifts
// all that follow.
const std::array<const char*, FILE_TYPE_ICON_COUNT> file_type_icon_names = {
    "mp3icon.png",
    "pic.png",
    "mov.png",
    "divx.png",
    "mpg.png",
    "mpg.png",
    "mp4i.png",
    "avi.png",
    "wmv.png",
    "wma.png",
    "flv.png",
    "aac.png",
    "asf.png",
    "m3u.png",
    "mka.png",
    "mkv.png",
    "rm.png",
    "wav.png",
    "ape.png",
    "flac.png",
    "rmvb.png",
    "ogg.png",
    "pdf.png",
    "doc.png",
    "ppt.png",
    "xls.png",
    "htm.png",
    "txt.png",
    "rtf.png",
    "7z.png",
    "bz2.png",
    "gz.png",
    "tar.png",
    "zip.png",
    "rar.png",
    "foldericon.png",
    "foldericon_locked.png",
    "unknownIcon.png",
};

std::array<std::shared_ptr<gfx::Image>, FILE_TYPE_ICON_COUNT> file_type_icons;

const FileTypeLists& file_type_lists()
{
    static const FileTypeLists lists {
        { "rtf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "xml", "txt", "pdf", "html", "htm" },
        { "swf", "ts", "vp3", "vp6", "vp7", "vc1", "ogm", "ogm", "mpg2", "mpe", "mnv", "mjpg", "mjp", "m2ts", "dvr",
            "dv", "dat", "mp3", "m4v", "3gp", "m4a", "mov", "qt", "vob", "asx", "divx", "xvid", "mpg", "mpeg", "mp4",
            "avi", "wmv", "wma", "flv", "aac", "asf", "mka", "mkv", "wav", "ape", "flac", "rm", "rmvb", "ogg", "webm" },
        { "jpg", "jpeg", "png", "tif", "tiff" },
    };
    return lists;
}

bool is_playable_extension(std::string_view extension)
{
    return contains(file_type_lists().avFile, extension);
}

bool is_pic_extension(std::string_view extension)
{
    return contains(file_type_lists().picFile, extension);
}

bool is_doc_extension(std::string_view extension)
{
    return contains(file_type_lists().docFile, extension);
}

void setup_file_type_icons()
{
    for (size_t slot = 0; slot < FILE_TYPE_ICON_COUNT; ++slot) {
        file_type_icons[slot] = ui::Image::imageNamed(file_type_icon_names[slot]);
        if (!file_type_icons[slot])
            foundation::NSLog("setupIcons: the bundle has no %s", file_type_icon_names[slot]);
    }
}

int file_type_icon_slot(const char* name)
{
    if (!name)
        return UNKNOWN_ICON_SLOT;
    const std::string lower = foundation::asciiLowercase(name);
    // "backup.tar.gz" gives 31, as ".gz" is tested before ".tar", and "page.html" gives 26 through
    // ".htm".
    for (const IconPattern& p : kIconPatterns)
        if (lower.find(p.pattern) != std::string::npos)
            return p.slot;
    return UNKNOWN_ICON_SLOT;
}

std::shared_ptr<gfx::Image> file_type_icon(const char* name)
{
    // The slot is within the table for any name, null included, so the index needs no check; an
    // empty slot falls through to the next choice.
    if (const auto& icon = file_type_icons[static_cast<size_t>(file_type_icon_slot(name))])
        return icon;
    if (const auto& unknown = file_type_icons[UNKNOWN_ICON_SLOT])
        return unknown;
    return blankIcon();
}
