/*
 * Turns the paths of an edit list into file system work and into the words the user reads about
 * it. Paths that are moved or weighed against each other are first brought to one canonical form,
 * so two spellings of a place compare as equal, while the results name entries as the caller
 * spelled them. One call narrows a list to its targets, another moves entries and yields an
 * outcome for each, and those outcomes can then be worded for an alert. Nothing is remembered
 * between calls, so the disk may have changed from one to the next.
 */
#include "library/EditListOperations.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/SystemLog.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Compares text only, so both paths must already be canonical and `folder` without a trailing
// slash. The separator test keeps "/a/bc" out of "/a/b"; the root needs its own case because its
// slash is already part of the prefix. A path is not inside itself.
bool isInside(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
        && (folder == "/" || path[folder.size()] == '/');
}

} // namespace

std::string canonicalEntryPath(const std::string& path)
{
    // The slashes go first, because filename() of "/a/b/" is empty and the entry's own name would
    // be lost.
    fs::path normal = fs::path(foundation::withoutTrailingSlashes(path)).lexically_normal();
    std::string name = normal.filename().string();
    // The root, "." and ".." have no name of their own to keep, so here the whole path is
    // resolved.
    if (name.empty() || name == "." || name == "..") {
        std::error_code error;
        fs::path whole = fs::weakly_canonical(normal, error);
        return foundation::withoutTrailingSlashes(error ? normal.string() : whole.string());
    }
    std::error_code error;
    // Only the parent has its links followed: if "/x" links to "/z", then "/x/l" becomes "/z/l"
    // even when "l" is a link too. The weak form accepts parts that do not exist, so an entry
    // already gone still gets a comparable path.
    fs::path parent = fs::weakly_canonical(normal.parent_path(), error);
    if (error)
        parent = normal.parent_path();
    return foundation::withoutTrailingSlashes((parent / name).string());
}

std::vector<std::string> editListTargets(const std::vector<std::string>& entries, std::vector<std::string>* kept)
{
    // Resolved once up front, since the pairwise test below reads each path many times.
    std::vector<std::string> canonical;
    canonical.reserve(entries.size());
    for (const auto& entry : entries)
        canonical.push_back(canonicalEntryPath(entry));
    std::vector<std::string> targets;
    for (size_t i = 0; i < entries.size(); ++i) {
        bool holdsOthers = false;
        // With "/d", "/d/a" and "/d/b" in the list, "/d" is kept and the two files are targets. An
        // entry listed twice stays twice, as equal paths do not hold each other.
        for (size_t j = 0; j < entries.size() && !holdsOthers; ++j)
            holdsOthers = j != i && isInside(canonical[j], canonical[i]);
        if (holdsOthers) {
            if (kept)
                kept->push_back(entries[i]);
        } else {
            targets.push_back(entries[i]);
        }
    }
    return targets;
}

std::vector<EditListOutcome> moveEntriesIntoFolder(const std::vector<std::string>& entries, const std::string& folder)
{
    std::vector<EditListOutcome> outcomes;
    const std::string destination = canonicalEntryPath(folder);
    struct stat folderInfo { };
    // stat follows a link, so a link to a folder serves as the destination; the entries below are
    // examined with lstat, which sees the link itself.
    bool folderOk = ::stat(destination.c_str(), &folderInfo) == 0 && S_ISDIR(folderInfo.st_mode);
    // Outcomes come back in this reversed order, so match them to entries by `path`, not by index.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        EditListOutcome outcome;
        outcome.path = *it;
        const std::string source = canonicalEntryPath(*it);
        const std::string name = foundation::lastPathComponent(source);
        const std::string target = foundation::stringByAppendingPathComponent(destination, name);
        foundation::NSLog("Move File from Path: %s to: %s/%s", it->c_str(), destination.c_str(), name.c_str());
        struct stat info { };
        // Tested before the folder, so an entry that vanished is reported as missing even if the
        // destination is gone too.
        if (::lstat(source.c_str(), &info) != 0) {
            outcome.result = EditListOutcome::Result::missing;
        } else if (!folderOk) {
            outcome.result = EditListOutcome::Result::failed;
            outcome.reason = "the target folder is gone";
        } else if (target == source) {
            // For "/a/b" moved into "/a" the target equals the source. Caught here, it does not
            // reach the move and come back as a name clash.
            outcome.result = EditListOutcome::Result::samePlace;
        } else if (S_ISDIR(info.st_mode) && (destination == source || isInside(destination, source))) {
            // Moving "/a" into "/a/b" ends here. A link to a folder does not, since lstat reports
            // it as a link.
            outcome.result = EditListOutcome::Result::intoItself;
        } else {
            foundation::FileError error;
            if (foundation::FileManager::defaultManager().moveItemAtPath(source, target, &error)) {
                outcome.result = EditListOutcome::Result::done;
            } else {
                // ENOTEMPTY is how a rename can refuse a folder that has contents at the target,
                // so it counts as a name already taken.
                outcome.result = error.code == EEXIST || error.code == ENOTEMPTY ? EditListOutcome::Result::exists
                                                                                 : EditListOutcome::Result::failed;
                outcome.reason = error.description;
                foundation::NSLog("Error: Description:%s Reason:%s Suggestion:%s", error.description.c_str(),
                    error.reason.c_str(), error.suggestion.c_str());
            }
        }
        outcomes.push_back(std::move(outcome));
    }
    return outcomes;
}

std::string deletionLine(const std::string& path, const std::string& home)
{
    // The added slash keeps a home of "/h/me" from shortening "/h/mexico/x".
    const std::string prefix = foundation::withoutTrailingSlashes(home) + "/";
    std::string line = path.starts_with(prefix) ? path.substr(prefix.size()) : path;
    struct stat info { };
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return line;
    // Links inside are removed as links, so they are counted but not followed.
    std::size_t items = 0;
    // The error-code forms keep the walk from throwing; an error ends the count. Subfolders count
    // as items themselves: one subfolder with two files gives 3.
    std::error_code error;
    for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error))
        ++items;
    if (items == 0)
        return line + " (empty folder)";
    return line + " (folder, with the " + std::to_string(items) + (items == 1 ? " item" : " items") + " inside it)";
}

std::string describeFailures(const std::vector<EditListOutcome>& outcomes)
{
    std::string text;
    for (const auto& outcome : outcomes) {
        std::string why;
        switch (outcome.result) {
        case EditListOutcome::Result::done:
        case EditListOutcome::Result::samePlace:
            // Continues the loop over outcomes, not the switch, so no line is written for this
            // entry.
            continue;
        case EditListOutcome::Result::exists:
            why = "an item of that name is already there";
            break;
        case EditListOutcome::Result::intoItself:
            why = "a folder cannot go inside itself";
            break;
        case EditListOutcome::Result::missing:
            why = "it is no longer there";
            break;
        case EditListOutcome::Result::failed:
            why = outcome.reason.empty() ? "it could not be changed" : outcome.reason;
            break;
        }
        // The break goes before each further line, so the text has none at its end.
        if (!text.empty())
            text += "\n";
        text += foundation::lastPathComponent(outcome.path) + ": " + why;
    }
    return text;
}
