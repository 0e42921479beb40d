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

    std::vector<std::shared_ptr<ImageAsset>> arrangeObjects(const std::vector<std::shared_ptr<ImageAsset>>& objects) const;

private:
    std::vector<SortDescriptor> sortDescriptors_;
    AssetPredicate filterPredicate_;
};

// The order of two items under one descriptor: negative, zero or positive.
int compare_assets(const Asset& a, const Asset& b, const SortDescriptor& descriptor);
