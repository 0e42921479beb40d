/*
 * Keeps a file tree in two forms: unmergedBranches_ maps each open folder to its children, and
 * mergedRootBranch_ is the flat list of rows on show. Opening and closing a folder edit both forms
 * and report the changed rows to the delegate, while sort orders the branches and rebuilds the
 * flat list from them. The root's children are the top rows, but the root itself has no row.
 */
#include "library/DatasourceManager.h"

#include <algorithm>

namespace {

std::vector<ui::IndexPath> indexPaths(int first, int count)
{
    std::vector<ui::IndexPath> paths;
    // A negative count gives an empty list, as the loop below does not run either.
    paths.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        paths.push_back(ui::IndexPath::forRow(first + i, 0));
    return paths;
}

} // namespace

DatasourceManager::DatasourceManager() = default;
DatasourceManager::~DatasourceManager() = default;

// Null means the folder has no branch; an open folder without children gives an empty array
// instead.
const N4FileArray* DatasourceManager::branchOf(const N4FileRef& node) const
{
    auto it = unmergedBranches_.find(node);
    return it == unmergedBranches_.end() ? nullptr : &it->second;
}

int DatasourceManager::rowOfNode(const N4FileRef& node) const
{
    auto it = std::find(mergedRootBranch_.begin(), mergedRootBranch_.end(), node);
    return it == mergedRootBranch_.end() ? -1 : static_cast<int>(it - mergedRootBranch_.begin());
}

N4FileRef DatasourceManager::nodeAtRow(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= mergedRootBranch_.size())
        return nullptr;
    return mergedRootBranch_[static_cast<size_t>(row)];
}

void DatasourceManager::expandBranchAtIndex(int)
{
}

// Closes open subfolders first, so each level removes and reports just its own children. Take a
// folder at row 2 with children A and B, where A is open with 3 children. Collapsing A removes
// rows 4 to 6, which brings B from row 7 to row 4; then rows 3 and 4 go, reported as first row 3,
// count 2.
void DatasourceManager::collapseBranchAtIndex(int row)
{
    N4FileRef node = nodeAtRow(row);
    if (!node)
        return;
    auto it = unmergedBranches_.find(node);
    // A plain file has nothing to close. A directory without a branch goes on: it is marked closed
    // and a removal of 0 rows is reported.
    if (it == unmergedBranches_.end() && !node->isDirectory())
        return;
    int count = 0;
    if (it != unmergedBranches_.end()) {
        // A copy: the nested collapses below change the map.
        const N4FileArray children = it->second;
        // The children before j are collapsed already, so child j sits at row + 1 + j.
        for (size_t j = 0; j < children.size(); ++j) {
            if (unmergedBranches_.count(children[j]))
                collapseBranchAtIndex(row + 1 + static_cast<int>(j));
        }
        count = static_cast<int>(children.size());
        auto first = mergedRootBranch_.begin() + row + 1;
        mergedRootBranch_.erase(first, first + count);
        unmergedBranches_.erase(node);
    }
    node->setExpanded(false);
    reportRemovedRows(row + 1, count);
}

void DatasourceManager::sort()
{
    // Has to come first, because the merge copies the children in the order they have in their
    // branches.
    sortBranches();
    mergeBranches();
}

bool DatasourceManager::deleteFileAtIndex(int)
{
    return false;
}

bool DatasourceManager::createDirectoryAtIndexWithName(int, const std::string&)
{
    return false;
}

bool DatasourceManager::createFileAtIndexWithName(int, const std::string&)
{
    return false;
}

bool DatasourceManager::duplicateFileAtIndexWithName(int, const std::string&)
{
    return false;
}

void DatasourceManager::sortBranches()
{
    if (!sortDescriptors_)
        return;
    for (auto& [node, children] : unmergedBranches_)
        sort_files(children, *sortDescriptors_);
}

void DatasourceManager::mergeBranches()
{
    mergedRootBranch_.clear();
    if (!rootDirectory_)
        return;
    // The top rows go in first, as the loop below can place children only after a folder that
    // already has a row.
    if (const N4FileArray* top = branchOf(rootDirectory_))
        mergedRootBranch_ = *top;
    // Pointers to the map's entries avoid copying the arrays; they hold because the map is not
    // changed here.
    std::vector<const std::pair<const N4FileRef, N4FileArray>*> keys;
    for (const auto& entry : unmergedBranches_) {
        if (entry.first != rootDirectory_)
            keys.push_back(&entry);
    }
    // A folder is one level deeper than its parent, so it is in place before its own
    // children are inserted after it.
    std::stable_sort(
        keys.begin(), keys.end(), [](const auto* a, const auto* b) { return a->first->level() < b->first->level(); });
    for (const auto* entry : keys) {
        auto at = std::find(mergedRootBranch_.begin(), mergedRootBranch_.end(), entry->first);
        // A folder without a row, such as one inside a closed parent, keeps its branch but shows
        // no children.
        if (at == mergedRootBranch_.end())
            continue;
        mergedRootBranch_.insert(at + 1, entry->second.begin(), entry->second.end());
    }
}

void DatasourceManager::insertBranchAfterRow(int row, const N4FileRef& node, N4FileArray children)
{
    // Counted before the array is moved into the map. The row must be that of the node, or -1 for
    // the root, so that the children land right after it.
    const int count = static_cast<int>(children.size());
    mergedRootBranch_.insert(mergedRootBranch_.begin() + row + 1, children.begin(), children.end());
    unmergedBranches_[node] = std::move(children);
    node->setExpanded(true);
    // Reported last, so the delegate finds the rows already in place.
    reportInsertedRows(row + 1, count);
}

// The result points into the map, so it must not be used after that branch is erased.
N4FileArray* DatasourceManager::branchHolding(const N4FileRef& node)
{
    for (auto& [parent, children] : unmergedBranches_) {
        if (std::find(children.begin(), children.end(), node) != children.end())
            return &children;
    }
    return nullptr;
}

// For a child of the root this gives the root, which has no row; null means that no open branch
// holds the node.
N4FileRef DatasourceManager::parentOf(const N4FileRef& node) const
{
    for (const auto& [parent, children] : unmergedBranches_) {
        if (std::find(children.begin(), children.end(), node) != children.end())
            return parent;
    }
    return nullptr;
}

void DatasourceManager::reportInsertedRows(int first, int count)
{
    if (delegate_)
        delegate_->datasourceManagerDidInsertRowsAtIndexPaths(*this, indexPaths(first, count));
}

void DatasourceManager::reportRemovedRows(int first, int count)
{
    if (delegate_)
        delegate_->datasourceManagerDidRemoveRowsAtIndexPaths(*this, indexPaths(first, count));
}
