#pragma once
// Turns a collection's items into the arranged array the views read: filtered first, then
// sorted. Setting either never rearranges by itself; the next arrangement applies it.

#include "library/SortDescriptor.h"

#include <memory>
#include <vector>

class ImageAsset;

class MyArrayController {
public:
    const std::vector<SortDescriptor>& sortDescriptors() const { return sortDescriptors_; }
    void setSortDescriptors(std::vector<SortDescriptor> descriptors) { sortDescriptors_ = std::move(descriptors); }
    const AssetPredicate& filterPredicate() const { return filterPredicate_; }
    void setFilterPredicate(AssetPredicate predicate) { filterPredicate_ = std::move(predicate); }

    std::vector<std::shared_ptr<ImageAsset>> arrangeObjects(
        const std::vector<std::shared_ptr<ImageAsset>>& objects) const;

private:
    std::vector<SortDescriptor> sortDescriptors_;
    AssetPredicate filterPredicate_;
};

// Orders the items by the descriptors, the first deciding first; equal items keep their order.
void sort_assets(std::vector<std::shared_ptr<ImageAsset>>& assets, const std::vector<SortDescriptor>& descriptors);
