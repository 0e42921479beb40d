#pragma once
// The media items of one local folder or one media-server container. A scan reconciles the
// items with the folder's files or the container's entries and tells every observer of each
// insertion and removal at its index in the scan order.

#include "library/ImageAsset.h"
#include "library/MyArrayController.h"
#include "library/UPnPMediaItem.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class AssetCollection;

// Watches the items of a collection (the grid and the list).
class AssetsObserver {
public:
    virtual ~AssetsObserver() = default;
    virtual void assetInserted(AssetCollection&, std::size_t rawIndex) = 0;
    virtual void assetRemoved(AssetCollection&, std::size_t rawIndex) = 0;
    // Items at the raw indexes first to first + count - 1 came in at once (a folder's scan);
    // by default heard one index at a time, in ascending order.
    virtual void assetsInserted(AssetCollection& collection, std::size_t first, std::size_t count);
};

class AssetCollection {
public:
    static constexpr int kPreviewImagePixelsPerSide = 80;

    // initWithRootURL: a local folder.
    explicit AssetCollection(std::string rootPath);
    // initWithArray: a container's entries.
    explicit AssetCollection(std::vector<UPnPMediaItem> upnpArray);

    // The arranged items (filtered and sorted), kept until the items, the filter or the sort
    // change: a reference lasts only until then.
    const std::vector<std::shared_ptr<ImageAsset>>& assets() const;
    // The items in scan order.
    const std::vector<std::shared_ptr<ImageAsset>>& rawAssets() const { return assets_; }

    void insertObjectInAssetsAtIndex(std::shared_ptr<ImageAsset> asset, std::size_t index);
    // Appends the items and tells the observers once.
    void appendAssets(std::vector<std::shared_ptr<ImageAsset>> assets);
    void removeObjectFromAssetsAtIndex(std::size_t index);
    void addAsset(std::shared_ptr<ImageAsset> asset);
    void removeAsset(const ImageAsset* asset);
    // The first arranged item of that file name, or null.
    std::shared_ptr<ImageAsset> assetForFilename(const std::string& name) const;

    void setSort(std::vector<SortDescriptor> descriptors);
    void setFilterPredicate(AssetPredicate predicate);
    const MyArrayController& arrayController() const { return arrayController_; }

    // Scans now, on the calling thread, unless a scan is running.
    void startRefresh();
    bool inRefresh() const { return inRefresh_; }

    // Empty for a container.
    const std::optional<std::string>& rootURL() const { return rootPath_; }
    int previewImagePixelsPerSide() const { return kPreviewImagePixelsPerSide; }

    // Observers are not owned; they remove themselves before they go.
    void addObserver(AssetsObserver* observer);
    void removeObserver(AssetsObserver* observer);

private:
    void refreshLocal();
    void refreshUPnP();

    std::optional<std::string> rootPath_;
    std::vector<UPnPMediaItem> upnpArray_;
    std::vector<std::shared_ptr<ImageAsset>> assets_;
    MyArrayController arrayController_;
    // assets(), arranged once per change: a large folder is filtered and sorted once, not on
    // every look (a slideshow step, a layout, a keystroke's second reader).
    mutable std::optional<std::vector<std::shared_ptr<ImageAsset>>> arranged_;
    std::vector<AssetsObserver*> observers_;
    bool inRefresh_ = false;
};
