#include "shell/DesktopEntry.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SystemLog.h"

#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

constexpr const char* kEntryName = "zvplayer.desktop";
// The refresher of the type cache (desktop-file-utils), found on PATH.
constexpr const char* kCacheTool = "update-desktop-database";

// What the application opens: its own scheme and the media it plays.
constexpr const char* kMimeTypes = "x-scheme-handler/zvp;"
                                   "video/mp4;video/x-m4v;video/quicktime;video/x-matroska;video/webm;video/x-msvideo;"
                                   "video/mpeg;video/mp2t;video/x-flv;video/x-ms-wmv;video/x-ms-asf;video/3gpp;"
                                   "video/ogg;video/dv;application/vnd.rn-realmedia;"
                                   "audio/mpeg;audio/mp4;audio/aac;audio/x-wav;audio/flac;audio/ogg;audio/x-matroska;"
                                   "audio/x-ms-wma;audio/x-ape;";

// A path as one argument of an Exec line: when it must be quoted, the characters that stay special inside
// quotes escaped (with the escape itself escaped: the value's own unescaping comes first), and "%" doubled
// so it is no field code.
std::string execArgument(const std::string& path)
{
    // A plain path stays unquoted: the desktop's simplest openers split the line at spaces.
    if (path.find_first_of(" \t\n\"'\\><~|&;$*?#()`%=") == std::string::npos)
        return path;
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '\\')
            quoted += "\\\\\\\\";
        else if (c == '"' || c == '`' || c == '$')
            quoted += std::string("\\\\") + c;
        else if (c == '%')
            quoted += "%%";
        else
            quoted += c;
    }
    return quoted + "\"";
}

void refreshTypeCache(const std::string& folder)
{
    pid_t pid;
    const char* argv[] = { kCacheTool, "-q", folder.c_str(), nullptr };
    if (::posix_spawnp(&pid, kCacheTool, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        foundation::NSLog("%s is not installed: the desktop learns of %s at its next scan", kCacheTool, kEntryName);
        return;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
}

} // namespace

std::string desktop_applications_folder()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return std::string(data) + "/applications";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/applications";
}

std::string desktop_entry_text(const std::string& executable)
{
    return std::string("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=zvplayer\n"
                       "GenericName=Media player\n"
                       "Comment=Plays video and music, keeps a media library\n"
                       "Exec=")
        + execArgument(executable)
        + " %u\n"
          "Terminal=false\n"
          "Categories=AudioVideo;Player;Video;\n"
          "MimeType="
        + kMimeTypes + "\n";
}

bool register_desktop_entry(const std::string& executable)
{
    const std::string folder = desktop_applications_folder();
    const std::string path = folder + "/" + kEntryName;
    const std::string text = desktop_entry_text(executable);
    auto& files = foundation::FileManager::defaultManager();
    if (files.contentsAtPath(path) == text)
        return true;
    foundation::FileError error;
    if (!files.createDirectoryAtPath(folder, true, &error) || !foundation::writeFileAtomically(path, text, 0644)) {
        foundation::NSLog("cannot register on the desktop (%s): zvp:// links will not reach zvplayer", path.c_str());
        return false;
    }
    foundation::NSLog("registered on the desktop: %s", path.c_str());
    refreshTypeCache(folder);
    return true;
}
