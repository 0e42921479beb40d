/*
 * Resolves the path a client names, one component at a time, so that a link or ".." is checked
 * where it occurs and not in the finished text. `rootedPath` starts from the base or current
 * folder, looks up each name with `lstat` until one is missing, and replaces `resolved` by the
 * real path of what it finds. A name not found as given is looked for once more by its composed
 * form.
 */
#include "network/UI/FtpPaths.h"

#include "network/UI/FolderEntries.h"
#include "network/UI/FtpArguments.h"
#include "platform/foundation/PathConfinement.h"

#include <glib.h>

#include <cerrno>
#include <sys/stat.h>
#include <vector>

namespace ftp {

namespace {

// The entry of `folder` whose composed (NFC) name is that of `name`, when `name` itself is
// not there: a name stored decomposed is listed composed, and clients ask for it that way.
std::optional<std::string> entryWithComposedName(const std::string& folder, const std::string& name)
{
    // An "é" stored as "e" plus U+0301 (three bytes) is found when the client asks for U+00E9 (two
    // bytes), since both compose to the same text.
    std::string wanted = composed(name);
    FolderEntries entries(folder);
    while (std::optional<std::string> candidate = entries.next())
        if (*candidate != name && g_utf8_validate(candidate->data(), static_cast<gssize>(candidate->size()), nullptr)
            && composed(*candidate) == wanted)
            return candidate;
    return std::nullopt;
}

} // namespace

std::string composed(const std::string& text)
{
    // GLib returns null for text that is not valid UTF-8, and otherwise a new string that must be
    // released with `g_free`.
    gchar* normal = g_utf8_normalize(text.data(), static_cast<gssize>(text.size()), G_NORMALIZE_NFC);
    if (!normal)
        return text;
    std::string result(normal);
    g_free(normal);
    return result;
}

bool isFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string parentOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    // "/media/a" gives "/media"; "/a" and a bare "a" both give "/".
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::optional<std::string> rootedPath(
    const std::string& baseDir, const std::string& currentDir, const std::string& argument, bool followFinalLink)
{
    std::string resolved = !argument.empty() && argument[0] == '/' ? baseDir : currentDir;
    if (!foundation::isPathInside(resolved, baseDir))
        return std::nullopt;
    std::vector<std::string> components;
    for (std::string& component : split(argument, '/'))
        if (!component.empty() && component != ".")
            components.push_back(std::move(component));

    // Once a component is missing, the rest is appended without looking at the disk, so a name for
    // a new file still gets a path: under "/srv", "new/a.txt" becomes "/srv/new/a.txt".
    bool missing = false;
    for (size_t i = 0; i < components.size(); ++i) {
        const std::string& component = components[i];
        if (component == "..") {
            // Climbing out of something that does not exist says nothing about where we are.
            if (missing || resolved == baseDir)
                return std::nullopt;
            resolved = parentOf(resolved);
            continue;
        }
        std::string next = resolved == "/" ? "/" + component : resolved + "/" + component;
        if (missing) {
            resolved = next;
            continue;
        }
        struct stat st;
        // `lstat` finds a dangling link where `stat` would report ENOENT. Taken as missing, such a
        // link would be handed back as a free name and could lead a write outside the base folder.
        int found = ::lstat(next.c_str(), &st);
        if (found != 0 && errno == ENOENT) {
            // Listings show names composed: find the stored name a listed one stands for.
            if (auto stored = entryWithComposedName(resolved, component)) {
                next = resolved == "/" ? "/" + *stored : resolved + "/" + *stored;
                found = ::lstat(next.c_str(), &st);
            } else {
                // Reading the folder may have changed errno, and the test below depends on it.
                errno = ENOENT;
            }
        }
        if (found != 0) {
            if (errno != ENOENT && errno != ENOTDIR)
                return std::nullopt;
            missing = true;
            resolved = next;
            continue;
        }
        bool last = i + 1 == components.size();
        // The link's own folder has been resolved and checked by now, so only its last name stays
        // unresolved.
        if (last && !followFinalLink && S_ISLNK(st.st_mode)) {
            resolved = next;
            continue;
        }
        std::optional<std::string> real = foundation::realPath(next);
        if (!real || !foundation::isPathInside(*real, baseDir))
            return std::nullopt;
        // A later ".." climbs from the link's target: with "/srv/a" linked to "/srv/x/y", "a/.."
        // gives "/srv/x".
        resolved = std::move(*real);
    }
    return resolved;
}

} // namespace ftp
