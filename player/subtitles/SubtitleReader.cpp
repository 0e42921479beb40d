/*
 * Finds the subtitle files that belong to a movie, parses them into one shared list and makes the
 * first that parses the active one. read_subtitles_file runs the whole path: it drops the previous
 * sources, takes the sorted matches from find_subtitle_files, feeds each to add_subtitle_file and
 * hands the front of the list to the lookup. The lookup keeps a plain pointer to a source owned by
 * the list, so it must be detached before the list is cleared.
 */
#include "player/subtitles/SubtitleReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include "platform/foundation/AsciiCase.h"
#include "player/subtitles/SubtitleSources.h"
#include "player/subtitles/SubtitleTiming.h"

namespace {

// Main thread only (loading at playback start, freeing at stop).
std::vector<std::unique_ptr<subtitle_source>> sources;
std::string lastMoviePath;

// Matches looked at before the sort picks the first kSubtitleMaxSources (bounds a huge folder).
constexpr size_t kMaxMatchesScanned = 8192;

constexpr const char* kExtensions[]
    = { "utf", "utf8", "utf-8", "sub", "srt", "smi", "rt", "txt", "ssa", "aqt", "jss", "js", "ass" };

// Splits "dir/name.ext" into directory (with its "/"), and the name without extension.
void splitPath(const std::string& path, std::string& directory, std::string& name)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        // A bare file name gets "./", so the directory can be opened and joined with an entry name
        // like any other.
        directory = "./";
        name = path;
    } else {
        directory = path.substr(0, slash + 1);
        name = path.substr(slash + 1);
    }
}

std::string extensionOf(const std::string& name)
{
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// Cuts at the last dot only: "Film.en.srt" becomes "Film.en", whose key "film en" does not match
// the "film" of "Film.mkv".
std::string withoutExtension(const std::string& name)
{
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool isReadable(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void collect(const std::string& directory, const std::string& movieKey, std::vector<std::string>& found)
{
    DIR* dir = ::opendir(directory.c_str());
    if (!dir)
        return;
    while (struct dirent* entry = ::readdir(dir)) {
        // `found` is shared by both directory scans, so the bound covers their sum.
        if (found.size() >= kMaxMatchesScanned)
            break;
        std::string name = entry->d_name;
        if (!is_subtitle_extension(extensionOf(name)))
            continue;
        if (subtitle_name_key(withoutExtension(name)) != movieKey)
            continue;
        std::string path = directory + name;
        if (std::find(found.begin(), found.end(), path) != found.end() || !isReadable(path))
            continue;
        found.push_back(std::move(path));
    }
    ::closedir(dir);
}

} // namespace

// A separator is only remembered, and its space is written when the next letter or digit arrives.
// That drops separators at both ends and shrinks runs: "The_Film - (2010)" gives "the film 2010".
std::string subtitle_name_key(const std::string& name)
{
    std::string key;
    bool pendingSpace = false;
    // Read as unsigned because isalnum is undefined for negative values and a signed char could
    // never reach 0x80.
    for (unsigned char c : name) {
        // Bytes of multi-byte characters count as letters, so names in any script keep them.
        bool letterOrDigit = std::isalnum(c) || c >= 0x80;
        if (!letterOrDigit) {
            pendingSpace = !key.empty();
            continue;
        }
        if (pendingSpace)
            key += ' ';
        pendingSpace = false;
        key += foundation::asciiLower(static_cast<char>(c));
    }
    return key;
}

bool is_subtitle_extension(const std::string& extension)
{
    for (const char* known : kExtensions) {
        if (strcasecmp(extension.c_str(), known) == 0)
            return true;
    }
    return false;
}

std::vector<std::string> find_subtitle_files(const char* hint, const char* moviePath)
{
    std::vector<std::string> found;
    if (!moviePath)
        return found;
    std::string directory, name;
    splitPath(moviePath, directory, name);
    const std::string movieKey = subtitle_name_key(withoutExtension(name));
    collect(directory, movieKey, found);
    if (hint && *hint) {
        std::string hintDirectory = hint;
        // The slash is added before the comparison, so a hint of "/films" equals the movie
        // directory "/films/" and is not scanned twice.
        if (hintDirectory.back() != '/')
            hintDirectory += '/';
        if (hintDirectory != directory)
            collect(hintDirectory, movieKey, found);
    }
    // The order follows the current locale; names that collate equal keep scan order, the movie's
    // own directory first.
    std::stable_sort(found.begin(), found.end(),
        [](const std::string& a, const std::string& b) { return std::strcoll(a.c_str(), b.c_str()) < 0; });
    // Sorted before the cut, so the first files in collation order are always among those kept.
    if (found.size() > static_cast<size_t>(kSubtitleMaxSources))
        found.resize(kSubtitleMaxSources);
    return found;
}

void add_subtitle_file(const char* path, float frameRate)
{
    if (!path || sources.size() >= static_cast<size_t>(kSubtitleMaxSources))
        return;
    // A file that yields no source takes no slot, so the list never holds a null.
    if (auto source = parse_subtitle_file(path, frameRate))
        sources.push_back(std::move(source));
}

namespace {

void releaseSources()
{
    // Must come before the clear, which destroys the source the lookup still points to.
    set_active_subtitle_source(nullptr);
    sources.clear();
    subtitle_text_encoding = SubtitleEncoding::unknown;
}

} // namespace

std::string read_subtitles_file(const char* moviePath)
{
    // The engine may already have given this playback's frame rate: only the sources go.
    releaseSources();
    lastMoviePath = moviePath ? moviePath : "";
    if (lastMoviePath.empty())
        return {};
    // Files that fail to parse are passed over, so the active source need not come from the first
    // match.
    for (const std::string& path : find_subtitle_files("", lastMoviePath.c_str()))
        add_subtitle_file(path.c_str(), kSubtitleDefaultFrameRate);
    if (sources.empty())
        return {};
    const subtitle_source* active = sources.front().get();
    set_active_subtitle_source(active);
    // The movie view decodes with the encoding of the file it shows.
    subtitle_text_encoding = active->encoding;
    return active->filename;
}

// Unlike the release at the start of a load, this also resets the frame rate and the delay, so
// neither carries over to the next playback.
void sub_free()
{
    releaseSources();
    set_subtitle_frame_rate(0);
    set_subtitle_delay(0);
}

const std::vector<std::unique_ptr<subtitle_source>>& subtitle_sources()
{
    return sources;
}

const subtitle_source* active_subtitle_source()
{
    return sources.empty() ? nullptr : sources.front().get();
}
