#include "library/AssetCollection.h"

#include "library/MediaNames.h"
#include "library/PrivateFolderLock.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/SystemLog.h"
#include "shell/FileTypes.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <unordered_map>

namespace {

bool isServerItem(const UPnPMediaItem& entry)
{
    auto it = entry->find("TYPE");
    return it != entry->end() && it->second.integerValue() != 0;
}

// A folder's entries with the type the listing gives (DT_UNKNOWN where it gives none); none
// for a folder that cannot be read.
std::vector<std::pair<std::string, unsigned char>> typedEntries(const std::string& path)
{
    std::vector<std::pair<std::string, unsigned char>> entries;
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return entries;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            entries.emplace_back(std::move(name), entry->d_type);
    }
    ::closedir(dir);
    return entries;
}

} // namespace

void AssetsObserver::assetsInserted(AssetCollection& collection, std::size_t first, std::size_t count)
{
    for (std::size_t i = first; i < first + count; ++i)
        assetInserted(collection, i);
}

AssetCollection::AssetCollection(std::string rootPath)
    : rootPath_(std::move(rootPath))
{
}

AssetCollection::AssetCollection(std::vector<UPnPMediaItem> upnpArray)
    : upnpArray_(std::move(upnpArray))
{
}

const std::vector<std::shared_ptr<ImageAsset>>& AssetCollection::assets() const
{
    if (!arranged_)
        arranged_ = arrayController_.arrangeObjects(assets_);
    return *arranged_;
}

void AssetCollection::insertObjectInAssetsAtIndex(std::shared_ptr<ImageAsset> asset, std::size_t index)
{
    index = std::min(index, assets_.size());
    assets_.insert(assets_.begin() + static_cast<std::ptrdiff_t>(index), std::move(asset));
    arranged_.reset();
    for (AssetsObserver* observer : std::vector<AssetsObserver*>(observers_))
        observer->assetInserted(*this, index);
}

void AssetCollection::appendAssets(std::vector<std::shared_ptr<ImageAsset>> assets)
{
    if (assets.empty())
        return;
    std::size_t first = assets_.size();
    assets_.insert(assets_.end(), std::make_move_iterator(assets.begin()), std::make_move_iterator(assets.end()));
    arranged_.reset();
    for (AssetsObserver* observer : std::vector<AssetsObserver*>(observers_))
        observer->assetsInserted(*this, first, assets_.size() - first);
}

void AssetCollection::removeObjectFromAssetsAtIndex(std::size_t index)
{
    if (index >= assets_.size())
        return;
    // The item lives until every observer has heard of its removal.
    auto removed = assets_[index];
    assets_.erase(assets_.begin() + static_cast<std::ptrdiff_t>(index));
    arranged_.reset();
    for (AssetsObserver* observer : std::vector<AssetsObserver*>(observers_))
        observer->assetRemoved(*this, index);
}

void AssetCollection::addAsset(std::shared_ptr<ImageAsset> asset)
{
    insertObjectInAssetsAtIndex(std::move(asset), assets_.size());
}

void AssetCollection::removeAsset(const ImageAsset* asset)
{
    auto it = std::find_if(assets_.begin(), assets_.end(), [asset](const auto& a) { return a.get() == asset; });
    if (it != assets_.end())
        removeObjectFromAssetsAtIndex(static_cast<std::size_t>(it - assets_.begin()));
}

std::shared_ptr<ImageAsset> AssetCollection::assetForFilename(const std::string& name) const
{
    for (auto& asset : assets())
        if (asset->filename() == name)
            return asset;
    return nullptr;
}

void AssetCollection::setSort(std::vector<SortDescriptor> descriptors)
{
    arrayController_.setSortDescriptors(std::move(descriptors));
    arranged_.reset();
}

void AssetCollection::setFilterPredicate(AssetPredicate predicate)
{
    arrayController_.setFilterPredicate(std::move(predicate));
    arranged_.reset();
}

void AssetCollection::addObserver(AssetsObserver* observer)
{
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void AssetCollection::removeObserver(AssetsObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void AssetCollection::startRefresh()
{
    if (inRefresh_)
        return;
    inRefresh_ = true;
    foundation::NSLog("000");
    if (rootPath_)
        refreshLocal();
    else
        refreshUPnP();
    foundation::NSLog("111");
    inRefresh_ = false;
}

void AssetCollection::refreshUPnP()
{
    // Every item, also those a search hides, and a copy: adding items below changes the list.
    const auto current = assets_;
    for (const auto& entry : upnpArray_) {
        if (!entry || !isServerItem(entry))
            continue;
        std::string title = upnp_entry_text(entry, "NAME");
        bool known = std::any_of(current.begin(), current.end(), [&](const auto& a) { return a->path() == title; });
        if (known)
            continue;
        std::string ext = server_item_extension(entry);
        if (ImageAsset::isPictureType(ext) || is_playable_extension(ext))
            addAsset(std::make_shared<ImageAsset>(title, entry));
    }
}

void AssetCollection::refreshLocal()
{
    auto& fm = foundation::FileManager::defaultManager();
    // Every item, also those a search hides, and a copy: adding items below changes the list.
    const auto current = assets_;
    // The private folder lists nothing while it is locked, wherever the request comes from.
    auto entries
        = is_locked_away(*rootPath_) ? std::vector<std::pair<std::string, unsigned char>> {} : typedEntries(*rootPath_);
    // The first item of each name, as a linear search would find it.
    std::unordered_map<std::string, std::size_t> byName;
    for (std::size_t i = current.size(); i-- > 0;)
        byName[current[i]->filename()] = i;
    std::vector<bool> listed(current.size(), false);
    std::vector<std::shared_ptr<ImageAsset>> vanished;
    std::vector<std::pair<std::string, unsigned char>> fresh;
    for (auto& [name, type] : entries) {
        auto it = byName.find(name);
        if (it == byName.end()) {
            fresh.emplace_back(std::move(name), type);
            continue;
        }
        listed[it->second] = true;
        // The entry itself, as the listing names it: a plain lstat, no owner names looked up.
        struct stat st;
        if (::lstat(foundation::stringByAppendingPathComponent(*rootPath_, name).c_str(), &st) != 0)
            vanished.push_back(current[it->second]);
        byName.erase(it);
    }
    for (std::size_t i = 0; i < current.size(); ++i)
        if (!listed[i])
            vanished.push_back(current[i]);
    for (const auto& asset : vanished)
        removeAsset(asset.get());

    std::vector<std::shared_ptr<ImageAsset>> added;
    for (const auto& [name, type] : fresh) {
        if (name == "upload.html" || type == DT_DIR)
            continue;
        std::string path = foundation::stringByAppendingPathComponent(*rootPath_, name);
        bool folder = false;
        // A folder named like a film is still a folder, even behind a link. A plain file needs
        // no look at the disk: a folder of thousands of clips would pay a call per file.
        if (type != DT_REG && (!fm.fileExistsAtPath(path, &folder) || folder))
            continue;
        std::string ext = foundation::lowercasePathExtension(name);
        if (ImageAsset::isPictureType(ext) || is_playable_extension(ext) || is_doc_extension(ext)
            || is_pic_extension(ext))
            added.push_back(std::make_shared<ImageAsset>(path));
    }
    // The views hear of a folder's new items in one go and lay them out once.
    appendAssets(std::move(added));
}
