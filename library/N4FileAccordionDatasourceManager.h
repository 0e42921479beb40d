#pragma once
// The local folder tree: the folders under the application's home. The root sits above the
// Documents folder and shows only it; expanding a folder lists its subfolders from the disk.
// Files never become rows on their own, links are never followed, and the private folder
// stays hidden while it is locked. Nothing watches the disk: a folder shows what it held
// when it was last expanded.

#include "library/DatasourceManager.h"

#include <memory>
#include <string>

inline constexpr const char* kDocumentsFolderName = "Documents";
// Hidden at every depth, compared exactly (case-sensitive).
inline constexpr const char* kPrivateFolderName = "PG"; // only while the lock is on
inline constexpr const char* kThumbnailsFolderName = ".Thumbnails";
inline constexpr const char* kHiddenFolderName = ".zvflash";

class N4FileAccordionDatasourceManager : public DatasourceManager {
public:
    // creationDate ascending, type ascending, name descending, modificationDate ascending.
    static std::shared_ptr<SortDescriptorArray> defaultSortDescriptors();

    // initWithRootPath:sortDescriptors: `rootPath` is the folder above Documents; it is
    // resolved once, so the rows' full names are canonical paths. `sortDescriptors` is kept
    // as the same array object.
    N4FileAccordionDatasourceManager(const std::string& rootPath, std::shared_ptr<SortDescriptorArray> sortDescriptors);

    void expandBranchAtIndex(int row) override;
    // Refuses the Documents row itself.
    bool deleteFileAtIndex(int row) override;
    bool createDirectoryAtIndexWithName(int row, const std::string& name) override;
    bool createFileAtIndexWithName(int row, const std::string& name) override;
    bool duplicateFileAtIndexWithName(int row, const std::string& name) override;

    // Takes away the rows of folders that the lock now hides, with every row shown below them,
    // and reports each removed row.
    void removeLockedRows();

    // Whether `name` is one path component: not empty, not "." or "..", no "/" and no NUL.
    static bool isSingleComponent(const std::string& name);

private:
    enum class Creation { directory, file };

    // The folder that receives a new entry for `row`: Documents for a negative row, a folder
    // row (expanded first when collapsed), or the folder holding a file row.
    N4FileRef directoryToInsertFileAtIndex(int row);
    bool create(int row, const std::string& name, Creation kind);
    // Appends a node for the new item to `parent`'s entry and reports its row.
    void addCreatedNode(const N4FileRef& parent, const std::string& name);
    // Whether the folder lies inside a private folder while the lock is on.
    bool isHiddenByLock(const N4File& folder) const;
    N4FileArray listSubfolders(const N4FileRef& folder) const;

    // The Documents row, if the root has one.
    N4FileRef home_;
};
