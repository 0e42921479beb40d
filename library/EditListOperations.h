#pragma once
// The file operations behind the folder tree's edit list: which entries an operation acts on,
// and moving entries into a folder. Moves never replace what is already at the target, never
// put a folder inside itself, and move a link rather than what it points at.

#include <string>
#include <vector>

struct EditListOutcome {
    enum class Result {
        done, // moved or removed
        samePlace, // already in the target folder: nothing to do
        exists, // something of that name is already at the target
        intoItself, // a folder asked to move into itself or below
        missing, // nothing at the path any more
        failed, // the file system refused; `reason` says why
    };
    std::string path;
    Result result = Result::done;
    std::string reason;
};

// The path with its folder resolved but its last component kept as it is, so a link is named
// as the link and not as what it points at.
std::string canonicalEntryPath(const std::string& path);

// The entries an operation acts on. A folder of the list that holds other entries is the
// folder being viewed with files ticked in it: it is left out (and put in `kept`), so that
// only the ticked files are acted on.
std::vector<std::string> editListTargets(
    const std::vector<std::string>& entries, std::vector<std::string>* kept = nullptr);

// Moves every entry into `folder` under its own last path component, last entry first.
std::vector<EditListOutcome> moveEntriesIntoFolder(const std::vector<std::string>& entries, const std::string& folder);

// How the delete confirmation names an entry: its path below `home`, and for a folder (not a
// link to one) that everything inside it goes too, with how many items that is.
std::string deletionLine(const std::string& path, const std::string& home);

// One line per entry that was not done ("name: why"), for the user; empty when all went well.
std::string describeFailures(const std::vector<EditListOutcome>& outcomes);
