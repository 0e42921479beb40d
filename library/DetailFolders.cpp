/*
 * Prepares folders and files on disk through the shared file manager, and reports trouble through
 * the log or a return value. ensure_folder_at first asks what a path leads to and only then what
 * the entry itself is; the copy and the move test the entry alone. doc2Cache works one folder
 * level at a time and calls itself for each subfolder.
 */
#include "library/DetailFolders.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SystemLog.h"
#include "shell/MessageAlert.h"

using foundation::FileManager;

namespace {

// The folders are prepared before the window shows: the alert waits for the main loop.
void tellUserNotAFolder(const std::string& path)
{
    // The path is captured by value because the block runs after this function and its caller have
    // returned.
    foundation::RunLoop::main().post([path] {
        show_message_alert(foundation::lastPathComponent(path),
            foundation::Bundle::mainBundle().localizedString(kNotAFolderMessage) + "\n\n" + path);
    });
}

} // namespace

bool ensure_folder_at(const std::string& path)
{
    auto& fm = FileManager::defaultManager();
    // The entry itself: "Downloads/" names the link, not what it leads to.
    const std::string entry = foundation::withoutTrailingSlashes(path);
    bool isDirectory = false;
    if (fm.fileExistsAtPath(entry, &isDirectory) && isDirectory)
        return true;
    // The attributes belong to the entry itself, so a link whose target is gone still counts as
    // present here and nothing is created in its place.
    if (fm.attributesOfItemAtPath(entry)) {
        foundation::NSLog(
            "%s is neither a folder nor a link to one; it is left as it is and nothing is kept there", entry.c_str());
        tellUserNotAFolder(entry);
        return false;
    }
    foundation::FileError error;
    if (!fm.createDirectoryAtPath(entry, true, &error)) {
        foundation::NSLog("cannot create the folder %s: %s", entry.c_str(), error.description.c_str());
        return false;
    }
    return true;
}

void copy_bundle_resource_if_missing(const std::string& name, const std::string& type, const std::string& destination)
{
    auto& fm = FileManager::defaultManager();
    if (fm.attributesOfItemAtPath(destination))
        return;
    std::string source = foundation::Bundle::mainBundle().pathForResource(name, type);
    // A missing resource leaves the file missing; the screens cope without it.
    if (!source.empty())
        fm.copyItemAtPath(source, destination);
}

void doc2Cache(const std::string& source, const std::string& target)
{
    auto& fm = FileManager::defaultManager();
    // No parents are made: each call creates its target before going down a level, so only the
    // parent of the topmost target must exist beforehand.
    if (!fm.attributesOfItemAtPath(target))
        fm.createDirectoryAtPath(target, false);
    auto names = fm.contentsOfDirectoryAtPath(source);
    if (!names)
        return;
    for (auto it = names->rbegin(); it != names->rend(); ++it) {
        std::string from = foundation::stringByAppendingPathComponent(source, *it);
        std::string to = foundation::stringByAppendingPathComponent(target, *it);
        foundation::NSLog("%s", to.c_str());
        auto attributes = fm.attributesOfItemAtPath(from);
        // A link to a folder has its own type, not Directory, so it falls through to the move
        // below.
        if (attributes && attributes->type == foundation::FileType::Directory) {
            doc2Cache(from, to);
            continue;
        }
        foundation::NSLog("move %s -> %s", from.c_str(), to.c_str());
        foundation::FileError error;
        // The result is not tested: a file that cannot be moved stays where it is and the loop
        // goes on to the next name.
        fm.moveItemAtPath(from, to, &error);
        foundation::NSLog("%s", error.description.c_str());
    }
}
