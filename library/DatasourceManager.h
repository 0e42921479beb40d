#pragma once
// The data behind the folder tree's accordion: a flat list of rows in which the children of
// every expanded folder follow their folder, and for the invisible root and every expanded
// folder its children in display order. The local and the media-server sources fill it;
// the pane shows `mergedRootBranch` and sends the operations below with row indexes.
//
// Invariants: there is an entry for the root and for every folder expanded and not
// collapsed since, and for nothing else; every row is a child in exactly one entry; the rows
// are the depth-first flattening of the entries. Main thread only.

#include "library/DatasourceManagerDelegate.h"
#include "library/N4File.h"
#include "library/SortDescriptor.h"
#include "library/UPnPMediaItem.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class DatasourceManager {
public:
    using SortDescriptorArray = std::vector<SortDescriptor>;

    DatasourceManager();
    virtual ~DatasourceManager();
    DatasourceManager(const DatasourceManager&) = delete;
    DatasourceManager& operator=(const DatasourceManager&) = delete;

    const N4FileArray& mergedRootBranch() const { return mergedRootBranch_; }
    const N4FileRef& rootDirectory() const { return rootDirectory_; }
    // The node's children in display order, or null when it has no entry (not expanded).
    const N4FileArray* branchOf(const N4FileRef& node) const;
    size_t branchCount() const { return unmergedBranches_.size(); }
    // The row showing `node` (by identity), or -1.
    int rowOfNode(const N4FileRef& node) const;
    // The node at `row`, or null when there is no such row.
    N4FileRef nodeAtRow(int row) const;

    // Shared with whoever edits the order (the sort menu acts on the same array).
    const std::shared_ptr<SortDescriptorArray>& sortDescriptors() const { return sortDescriptors_; }
    void setSortDescriptors(std::shared_ptr<SortDescriptorArray> descriptors)
    {
        sortDescriptors_ = std::move(descriptors);
    }

    // Not owned: the pane owns its sources.
    DatasourceManagerDelegate* delegate() const { return delegate_; }
    void setDelegate(DatasourceManagerDelegate* delegate) { delegate_ = delegate; }

    // Items of the container expanded last (media-server source only).
    const std::vector<UPnPMediaItem>& upnpArray() const { return upnpArray_; }

    // Shows the folder's children under its row and reports the inserted rows.
    virtual void expandBranchAtIndex(int row);
    // Takes away the rows below the folder, deepest expanded levels first, each level
    // reporting its own removed rows.
    virtual void collapseBranchAtIndex(int row);
    // Re-sorts every entry with the sort descriptors and rebuilds the rows.
    virtual void sort();
    // Removes the row's item from the disk and its row from the tree (not reported: the
    // caller deletes the table row). True when the row left the tree; false when nothing was
    // removed, or when the item is still on the disk and so keeps its row.
    virtual bool deleteFileAtIndex(int row);
    // Creates a folder, an empty file or a copy of the row's file under `name` (one path
    // component) in the row's folder (a negative row: the top of the tree the user reaches,
    // Documents in the local tree) and reports its new row.
    // False, with the tree unchanged, when nothing was created.
    virtual bool createDirectoryAtIndexWithName(int row, const std::string& name);
    virtual bool createFileAtIndexWithName(int row, const std::string& name);
    virtual bool duplicateFileAtIndexWithName(int row, const std::string& name);
    virtual void reloadAllBranches() { }
    virtual void moveFileFromIndexToIndex(int, int) { }

protected:
    virtual void sortBranches();
    // Rebuilds the rows from the entries.
    void mergeBranches();
    // Stores `children` as the entry of the node at `row`, inserts them after it, marks the
    // node expanded and reports the new rows (an empty report for no children).
    void insertBranchAfterRow(int row, const N4FileRef& node, N4FileArray children);
    // The entry holding `node` among its children, or none.
    N4FileArray* branchHolding(const N4FileRef& node);
    N4FileRef parentOf(const N4FileRef& node) const;
    void reportInsertedRows(int first, int count);
    void reportRemovedRows(int first, int count);

    std::shared_ptr<SortDescriptorArray> sortDescriptors_;
    N4FileArray mergedRootBranch_;
    // Keyed by node identity.
    std::map<N4FileRef, N4FileArray> unmergedBranches_;
    N4FileRef rootDirectory_;
    DatasourceManagerDelegate* delegate_ = nullptr;
    std::vector<UPnPMediaItem> upnpArray_;
};
