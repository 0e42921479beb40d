/*
 * Settles where the application keeps its data and remembers the command line. Initialization
 * stores the arguments, picks the root folder, then creates the folder tree and narrows its
 * permissions. The other directory getters append fixed names to the root, which falls back to the
 * default when none was set. One mutex guards the shared record and is not recursive, so no method
 * may call another that locks while holding it.
 */
#include "platform/foundation/Container.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/SystemLog.h"

#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace foundation {

namespace {

constexpr const char* appFolderName = "zvplayer";

// Process-wide container state; `mutex` guards every field.
struct State {
    std::mutex mutex;
    std::string home;
    std::vector<std::string> arguments;
};

State& state()
{
    static State s;
    return s;
}

std::string userHome()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    char buffer[1024];
    passwd entry;
    passwd* found = nullptr;
    // `pw_dir` points into `buffer`; the return copies it into a string before the buffer goes
    // away.
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/tmp";
}

std::string defaultHome()
{
    // Only an absolute XDG_DATA_HOME counts; a relative one is to be ignored.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return stringByAppendingPathComponent(data, appFolderName);
    return stringByAppendingPathComponent(userHome() + "/.local/share", appFolderName);
}

std::string absolute(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    // With a null buffer getcwd allocates the result, which is why it is freed here.
    char* cwd = ::getcwd(nullptr, 0);
    std::string base = cwd ? cwd : "/";
    std::free(cwd);
    return stringByAppendingPathComponent(base, path);
}

void createFolders(const std::string& home)
{
    auto& manager = FileManager::defaultManager();
    // The empty entry is the root itself. A folder that cannot be made is logged and the rest are
    // still tried.
    for (const char* sub : { "", "Documents", "Library", "Library/Caches", "Library/Preferences" }) {
        std::string folder = *sub ? home + "/" + sub : home;
        FileError error;
        if (!manager.createDirectoryAtPath(folder, true, &error))
            NSLog("Cannot create the folder %s: %s", folder.c_str(), error.reason.c_str());
    }
    // The container holds the user's settings, lists and private folder: no one else may look
    // in, whatever the umask or an older version made of it.
    for (const char* sub : { "", "Library", "Library/Preferences" }) {
        std::string folder = *sub ? home + "/" + sub : home;
        if (!manager.restrictToOwner(folder))
            NSLog("Cannot make the folder %s private", folder.c_str());
    }
}

std::optional<std::string> findOption(const std::vector<std::string>& arguments, const std::string& name)
{
    const std::string flag = "--" + name;
    // arguments[0] is the program.
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A bare "--" ends the options; what follows is never matched.
        if (argument == "--")
            break;
        if (argument == flag) {
            // The first match decides. A following argument that starts with "--" is taken as the
            // next option, not as the value, so `--home --x` gives no value, while one starting
            // with a single dash is accepted.
            if (i + 1 < arguments.size() && arguments[i + 1].rfind("--", 0) != 0)
                return arguments[i + 1];
            return std::nullopt;
        }
        // The "=" must come right after the flag: for "--home" (6 characters), "--home=/x" gives
        // "/x" from position 7, and "--homepage=1" does not match.
        if (argument.size() > flag.size() && argument.compare(0, flag.size(), flag) == 0
            && argument[flag.size()] == '=')
            return argument.substr(flag.size() + 1);
    }
    return std::nullopt;
}

} // namespace

void Container::initialize(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc && argv && argv[i]; ++i)
        arguments.emplace_back(argv[i]);
    // Searched before the list is moved into the shared state.
    std::optional<std::string> home = findOption(arguments, "home");
    {
        // The block releases the lock before initializeWithHome takes the same mutex; without it
        // the call would deadlock.
        std::lock_guard lock(state().mutex);
        state().arguments = std::move(arguments);
    }
    // An empty value, as in `--home=`, counts as not given.
    if (home && !home->empty())
        initializeWithHome(absolute(*home));
    else
        initializeWithHome(defaultHome());
}

void Container::initializeWithHome(const std::string& home)
{
    // A relative folder is tied to the current directory now, so a later chdir does not move the
    // container.
    std::string clean = stringByAppendingPathComponent(absolute(home), "");
    {
        std::lock_guard lock(state().mutex);
        state().home = clean;
    }
    createFolders(clean);
}

const std::string& Container::home()
{
    std::lock_guard lock(state().mutex);
    // Without an earlier initialization the default is settled here, but no folders are created.
    if (state().home.empty())
        state().home = defaultHome();
    return state().home;
}

std::vector<std::string> Container::searchPathForDirectories(SearchPathDirectory directory)
{
    switch (directory) {
    case SearchPathDirectory::Documents:
        return { documentsDirectory() };
    case SearchPathDirectory::Caches:
        return { cachesDirectory() };
    case SearchPathDirectory::Library:
        return { libraryDirectory() };
    }
    return {};
}

std::string Container::documentsDirectory()
{
    return home() + "/Documents";
}
std::string Container::cachesDirectory()
{
    return home() + "/Library/Caches";
}
std::string Container::preferencesDirectory()
{
    return home() + "/Library/Preferences";
}
std::string Container::libraryDirectory()
{
    return home() + "/Library";
}

std::optional<std::string> Container::option(const std::string& name)
{
    std::lock_guard lock(state().mutex);
    return findOption(state().arguments, name);
}

const std::vector<std::string>& Container::arguments()
{
    std::lock_guard lock(state().mutex);
    return state().arguments;
}

} // namespace foundation
