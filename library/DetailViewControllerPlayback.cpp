// The media pane's openers: the own player or the system movie player for playable items, the
// picture viewer and the slideshow, list-mode next and previous, and the playback hooks.

#include "library/DetailViewController.h"
#include "library/LibraryLaunchers.h"
#include "library/MediaNames.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/NavigationController.h"
#include "player/engine/CoreController.h"
#include "player/ui/RootLayerView.h"
#include "player/ui/ZVMovieViewController.h"
#include "shell/FileTypes.h"
#include "shell/MGSplitViewController.h"
#include "shell/Settings.h"

ui::ViewController* DetailViewController::presenter()
{
    // Without a split container the pane presents even on the phone, so this returns a screen in
    // every case and callers dereference it unchecked.
    if (ui::currentIdiom() == ui::UserInterfaceIdiom::Pad || !splitController_)
        return this;
    return splitController_;
}

bool DetailViewController::isMp4(const std::string& path)
{
    // The extension is lower-cased first, so "Clip.MP4" passes the lower-case comparisons below.
    std::string ext = foundation::lowercaseURLPathExtension(path);
    return ext == "mp4" || ext == "mov";
}

void DetailViewController::playVideoFromFrom2(const std::string& path, int percent, int seconds)
{
    playVideo2FromFrom2On(path, percent, seconds, presenter());
}

void DetailViewController::playVideo2FromFrom2On(
    const std::string& path, int percent, int seconds, ui::ViewController* on)
{
    // Leaving before the stop below means a call without a presenter does not disturb the current
    // playback.
    if (!on)
        return;
    // A playback still going ends first, under the item it played, and its end closes its own
    // screen: the screen made next is not one that end can reach.
    coreControl_->performStop();
    lastPlayedPath_ = path;
    // The system movie player takes only `seconds`; the own player further down takes only
    // `percent`.
    if (is_play_mp4_enabled() && isMp4(path)) {
        on->presentViewController(std::make_shared<Mp4PlayerController>(path, seconds), false);
        rememberViewer(path, on);
        return;
    }
    // The cast gives null for a layout of another type as well as for none; by then the earlier
    // playback has already been stopped.
    auto movie = std::dynamic_pointer_cast<ZVMovieViewController>(ui::loadLayout("DispView"));
    if (!movie) {
        foundation::NSLog("no movie screen to play %s", lastPlayedPath_.c_str());
        return;
    }
    // The block holds a plain pointer, so the presenter has to outlive the movie screen.
    movie->setDismissingBlock([on] { on->dismissViewControllerAnimated(true); });
    on->presentViewController(movie, true);
    // Has to follow the presentation, because it reads the presenter's presented screen.
    rememberViewer(path, on);
    coreControl_->playMediaFrom(path, percent);
    // The controller gets a plain pointer to this view as its display delegate; the shared pointer
    // kept here holds the view alive behind it.
    rootView_ = movie->rootView();
    if (rootView_) {
        rootView_->setupLayers();
        coreControl_->setDispDelegate(rootView_.get());
    }
}

void DetailViewController::playVideoListRow(const std::string& path, int row)
{
    // stepEP() counts from this row, so it has to be an index into the shown collection's
    // assets().
    currentPlayIndex_ = row;
    playVideoFromFrom2(path, 0, 0);
}

std::optional<std::string> DetailViewController::stepEP(int step)
{
    if (!listMode_ || !assetCollection_)
        return std::nullopt;
    const auto& items = assetCollection_->assets();
    if (items.empty())
        return std::nullopt;
    // No wrap-around: the index stays moved, so a later step goes on from there.
    currentPlayIndex_ += step;
    // With three items and index 2, a next step moves to 3 and returns nothing; a previous step
    // then returns to 2 and plays it.
    if (currentPlayIndex_ < 0 || static_cast<std::size_t>(currentPlayIndex_) >= items.size())
        return std::nullopt;
    const ImageAsset& item = *items[static_cast<std::size_t>(currentPlayIndex_)];
    // An unplayable item ends the step instead of being skipped, but the index rests on it, so
    // another step in the same direction passes it.
    if (!is_playable_extension(item.typeExtension()))
        return std::nullopt;
    lastPlayedPath_ = item.upnp() ? upnp_entry_text(item.upnp(), "url") : item.path();
    // The same screen goes on showing the new item, so only the path changes and viewer_ stays.
    viewedPath_ = lastPlayedPath_;
    coreControl_->playMediaFrom(lastPlayedPath_, 0);
    return lastPlayedPath_;
}

std::optional<std::string> DetailViewController::nextEP()
{
    return stepEP(1);
}

std::optional<std::string> DetailViewController::prevEP()
{
    return stepEP(-1);
}

void DetailViewController::playStopped()
{
    // In list mode, and for network items, nothing is refreshed.
    if (lastPlayedPath_.empty() || lastPlayedPath_.find("://") != std::string::npos || listMode_)
        return;
    assetCollectionView_->reloadAssetInfo(lastPlayedPath_);
}

void DetailViewController::endPlayback()
{
    if (coreControl_ && coreControl_->isPlaying())
        coreControl_->performStop();
    // The lock gives null once the screen is gone, and the cast gives null for other viewers, so
    // only a living system movie player is ended here.
    if (auto movie = std::dynamic_pointer_cast<Mp4PlayerController>(viewer_.lock()))
        movie->endPlayback();
}

void DetailViewController::playDocFrom(const std::string& path, const void*)
{
    const auto& open = library_launchers().documentViewer;
    if (!open) {
        foundation::NSLog("no document viewer to open %s", path.c_str());
        return;
    }
    // An unreadable file hands the viewer no data; it says so.
    std::string bytes = foundation::FileManager::defaultManager().contentsAtPath(path).value_or(std::string());
    open(*presenter(), foundation::lastPathComponent(path), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    rememberViewer(path, presenter());
}

void DetailViewController::playPicFrom(const std::string& path, const void*)
{
    // Set before the browser exists, since it asks this delegate for the count and the pictures;
    // one path makes a browser of one picture.
    photos_ = { path };
    auto browser = std::make_shared<ui::PhotoBrowser>(this);
    auto navigation = std::make_shared<ui::NavigationController>(browser);
    navigation->setModalTransitionStyle(ui::ModalTransitionStyle::crossDissolve);
    presenter()->presentViewController(navigation, true);
    rememberViewer(path, presenter());
}

std::shared_ptr<gfx::Image> DetailViewController::photoBrowserPhotoAtIndex(std::size_t index)
{
    return index < photos_.size() ? gfx::Image::fromFile(photos_[index]) : nullptr;
}

void DetailViewController::showSlideshowWindow(const std::shared_ptr<ImageAsset>& asset)
{
    if (!assetCollection_)
        return;
    show_slideshow(*presenter(), assetCollection_, asset);
    rememberViewer(asset ? asset->path() : std::string(), presenter());
    playStarted();
}

void DetailViewController::rememberViewer(const std::string& path, ui::ViewController* on)
{
    viewedPath_ = path;
    ui::ViewController* shown = on ? on->presentedViewController() : nullptr;
    // The weak pointer doesn't keep a closed screen alive, and when nothing was presented it is
    // emptied so that an earlier viewer is not mistaken for this one.
    viewer_ = shown ? shown->weak_from_this() : std::weak_ptr<ui::ViewController>();
}
