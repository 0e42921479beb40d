#include "library/N4FileAccordionDatasourceManager.h"

#include "library/PrivateFolderLock.h"

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SystemLog.h"
#include "shell/Settings.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kNewFolderMode = 0777; // narrowed by the umask
constexpr mode_t kNewFileMode = 0666;

std::string canonicalPath(const std::string& path)
{
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        std::string result = real;
        std::free(real);
        return result;
    }
    return foundation::stringByAppendingPathComponent(path, "");
}

bool isSkippedName(const std::string& name, bool locked)
{
    return name == kThumbnailsFolderName || name == kHiddenFolderName || (locked && name == kPrivateFolderName);
}

bool existsWithoutFollowing(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

std::shared_ptr<DatasourceManager::SortDescriptorArray> N4FileAccordionDatasourceManager::defaultSortDescriptors()
{
    return std::make_shared<SortDescriptorArray>(SortDescriptorArray {
        { "creationDate", true },
        { "type", true },
        { "name", false },
        { "modificationDate", true },
    });
}

N4FileAccordionDatasourceManager::N4FileAccordionDatasourceManager(
    const std::string& rootPath, std::shared_ptr<SortDescriptorArray> sortDescriptors)
{
    sortDescriptors_ = std::move(sortDescriptors);
    const std::string root = canonicalPath(rootPath);

    N4FileArray children;
    auto documents = std::make_shared<N4File>(kDocumentsFolderName, root);
    documents->setLevel(0);
    // lstat-based: a link named Documents is not the home folder.
    if (documents->isDirectory()) {
        children.push_back(documents);
        home_ = documents;
    }

    rootDirectory_ = std::make_shared<N4File>(
        foundation::lastPathComponent(root), foundation::stringByDeletingLastPathComponent(root));
    rootDirectory_->setLevel(-1);
    rootDirectory_->setExpanded(true);
    unmergedBranches_[rootDirectory_] = std::move(children);
    sortBranches();
    mergeBranches();
}

bool N4FileAccordionDatasourceManager::isSingleComponent(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

bool N4FileAccordionDatasourceManager::isHiddenByLock(const N4File& folder) const
{
    return is_locked_away(folder.fullName(), rootDirectory_->fullName());
}

void N4FileAccordionDatasourceManager::removeLockedRows()
{
    // From the last row up: a hidden folder's rows below it are hidden too and go first.
    for (int row = static_cast<int>(mergedRootBranch_.size()) - 1; row >= 0; --row) {
        N4FileRef node = mergedRootBranch_[static_cast<size_t>(row)];
        if (!isHiddenByLock(*node))
            continue;
        if (branchOf(node))
            collapseBranchAtIndex(row);
        mergedRootBranch_.erase(mergedRootBranch_.begin() + row);
        if (N4FileArray* holder = branchHolding(node))
            holder->erase(std::find(holder->begin(), holder->end(), node));
        reportRemovedRows(row, 1);
    }
}

N4FileArray N4FileAccordionDatasourceManager::listSubfolders(const N4FileRef& folder) const
{
    N4FileArray children;
    // A private folder shown before the lock went on lists nothing until it is unlocked.
    if (isHiddenByLock(*folder))
        return children;
    const std::string path = folder->fullName();
    // Never through a link, even one swapped in since the row was made.
    foundation::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0)
        return children;
    DIR* dir = ::fdopendir(fd.get());
    if (!dir)
        return children;
    (void)fd.release(); // the stream owns it now
    const bool locked = is_private_folder_locked();
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == ".." || isSkippedName(name, locked))
            continue;
        // Files never become rows: those the listing names as files are passed without a
        // look at the disk, which a folder of thousands of clips would otherwise pay per file.
        if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)
            continue;
        auto child = std::make_shared<N4File>(name, path);
        child->setLevel(folder->level() + 1);
        if (child->isDirectory())
            children.push_back(std::move(child));
    }
    ::closedir(dir);
    return children;
}

void N4FileAccordionDatasourceManager::expandBranchAtIndex(int row)
{
    N4FileRef node = nodeAtRow(row);
    if (!node || !node->isDirectory() || branchOf(node))
        return;
    // A folder that cannot be listed expands to no rows; it still counts as expanded.
    N4FileArray children = listSubfolders(node);
    if (sortDescriptors_)
        sort_files(children, *sortDescriptors_);
    insertBranchAfterRow(row, node, std::move(children));
}

bool N4FileAccordionDatasourceManager::deleteFileAtIndex(int row)
{
    N4FileRef node = nodeAtRow(row);
    // The home folder holds everything the application keeps: never removed from here.
    if (!node || node == home_)
        return false;
    if (branchOf(node))
        collapseBranchAtIndex(row);
    const std::string path = node->fullName();
    foundation::FileError error;
    if (!foundation::FileManager::defaultManager().removeItemAtPath(path, &error)) {
        foundation::NSLog("Error %s :%s", "deleteFileAtIndex", error.description.c_str());
        // What is still on the disk keeps its row: a failure must not look like a removal.
        if (existsWithoutFollowing(path))
            return false;
    }
    mergedRootBranch_.erase(mergedRootBranch_.begin() + row);
    if (N4FileArray* holder = branchHolding(node))
        holder->erase(std::find(holder->begin(), holder->end(), node));
    return true;
}

N4FileRef N4FileAccordionDatasourceManager::directoryToInsertFileAtIndex(int row)
{
    // Without a row the new item goes to the top of Documents: beside it, it would be out of
    // the tree's reach, and so of the user's, from the next start on.
    if (row < 0)
        row = home_ ? rowOfNode(home_) : -1;
    N4FileRef node = nodeAtRow(row);
    if (!node)
        return nullptr;
    if (!node->isDirectory())
        return parentOf(node);
    if (!branchOf(node))
        expandBranchAtIndex(row);
    return branchOf(node) ? node : nullptr;
}

void N4FileAccordionDatasourceManager::addCreatedNode(const N4FileRef& parent, const std::string& name)
{
    auto node = std::make_shared<N4File>(name, parent->fullName());
    node->setLevel(parent->level() + 1);
    // Read now, while it is certainly what was just made.
    node->type();
    unmergedBranches_[parent].push_back(node);
    // Not sorted: the new row follows its siblings until the next sort.
    mergeBranches();
    int row = rowOfNode(node);
    if (row >= 0)
        reportInsertedRows(row, 1);
}

bool N4FileAccordionDatasourceManager::create(int row, const std::string& name, Creation kind)
{
    if (!isSingleComponent(name))
        return false;
    N4FileRef parent = directoryToInsertFileAtIndex(row);
    if (!parent)
        return false;
    const std::string path = foundation::stringByAppendingPathComponent(parent->fullName(), name);
    if (kind == Creation::directory) {
        if (::mkdir(path.c_str(), kNewFolderMode) != 0)
            return false;
    } else {
        // Exclusive: an existing file of that name is never emptied.
        foundation::FileDescriptor fd(
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode));
        if (fd.get() < 0)
            return false;
    }
    addCreatedNode(parent, name);
    return true;
}

bool N4FileAccordionDatasourceManager::createDirectoryAtIndexWithName(int row, const std::string& name)
{
    return create(row, name, Creation::directory);
}

bool N4FileAccordionDatasourceManager::createFileAtIndexWithName(int row, const std::string& name)
{
    return create(row, name, Creation::file);
}

bool N4FileAccordionDatasourceManager::duplicateFileAtIndexWithName(int row, const std::string& name)
{
    N4FileRef node = nodeAtRow(row);
    if (!node || node->isDirectory() || !isSingleComponent(name))
        return false;
    N4FileRef parent = directoryToInsertFileAtIndex(row);
    if (!parent)
        return false;
    const std::string target = foundation::stringByAppendingPathComponent(parent->fullName(), name);
    foundation::FileError error;
    if (!foundation::FileManager::defaultManager().copyItemAtPath(node->fullName(), target, &error)) {
        foundation::NSLog("ERROR: %s, %s", "duplicateFileAtIndex", error.description.c_str());
        return false;
    }
    addCreatedNode(parent, name);
    return true;
}
