#pragma once
// What a tap on a grid cell asks of the screens around the grid. The detail screen shows the
// title and opens items; the folder tree keeps the edit list of ticked files. Neither is a
// dependency of the grid: each implements its interface and the grid finds it at tap time.

#include "library/EditListHolder.h"

#include <memory>
#include <string>

class ImageAsset;

class AssetCollectionViewDelegate {
public:
    virtual ~AssetCollectionViewDelegate() = default;
    // The name of the item just ticked.
    virtual void setItemTitle(const std::string& title) = 0;
    // A path or URL, from `percent` of its length, or from `seconds` when that is set.
    virtual void playVideoFromFrom2(const std::string& path, int percent, int seconds) = 0;
    virtual void playDocFrom(const std::string& path, const void* from) = 0;
    // Opens the slideshow at `asset`, which has just been included in it.
    virtual void showSlideshowWindow(const std::shared_ptr<ImageAsset>& asset) = 0;
};
