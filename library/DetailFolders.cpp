#include "library/DetailFolders.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SystemLog.h"

using foundation::FileManager;

bool ensure_folder_at(const std::string& path)
{
    auto& fm = FileManager::defaultManager();
    auto attributes = fm.attributesOfItemAtPath(path);
    if (attributes && attributes->type == foundation::FileType::Directory)
        return true;
    foundation::FileError error;
    if (attributes && !fm.removeItemAtPath(path, &error)) {
        foundation::NSLog("cannot clear %s for a folder: %s", path.c_str(), error.description.c_str());
        return false;
    }
    if (!fm.createDirectoryAtPath(path, true, &error)) {
        foundation::NSLog("cannot create the folder %s: %s", path.c_str(), error.description.c_str());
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
        if (attributes && attributes->type == foundation::FileType::Directory) {
            doc2Cache(from, to);
            continue;
        }
        foundation::NSLog("move %s -> %s", from.c_str(), to.c_str());
        foundation::FileError error;
        fm.moveItemAtPath(from, to, &error);
        foundation::NSLog("%s", error.description.c_str());
    }
}
