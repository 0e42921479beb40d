#pragma once
// The detail pane: the media screen beside the folder tree. It prepares the folders under
// Documents, owns the one playback controller and the playback records, and holds the
// toolbar with the split-container actions, the grid-style menu and the settings launcher;
// the pane's media area is the black scroller below the toolbar.

#include "library/AssetCollection.h"
#include "library/AssetCollectionView.h"
#include "library/AssetCollectionViewDelegate.h"
#include "library/AssetTableView.h"
#include "library/AssetTableViewDelegate.h"
#include "library/DetailSorterViewControllerDelegate.h"
#include "library/FileInfoStore.h"
#include "library/Mp4PlayerController.h"
#include "library/SlidesShowController.h"
#include "library/UPnPMediaItem.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/PhotoBrowser.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/Toolbar.h"
#include "player/ui/DetailPlaybackHost.h"
#include "shell/FileOpeners.h"
#include "shell/Panes.h"
#include "shell/SGPopoverControllerDelegate.h"
#include "shell/SGPopoverModalOptionControllerDelegate.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CoreController;
class N4File;
class RootLayerView;
class SGPopoverController;
namespace gfx {
class Image;
}

class DetailViewController : public DetailPane,
                             public SGPopoverModalOptionControllerDelegate,
                             public SGPopoverControllerDelegate,
                             public ui::PopoverControllerDelegate,
                             public DetailSorterViewControllerDelegate,
                             public ui::SearchBarDelegate,
                             public AssetCollectionViewDelegate,
                             public AssetTableViewDelegate,
                             public DetailPlaybackHost,
                             public Mp4PlaybackHost,
                             public SlideshowHost,
                             public FileOpeners,
                             public ui::PhotoBrowserDelegate {
public:
    // The bar's own controls: the tablet's, and the phone's narrower ones, so that an upright
    // phone's bar holds the master's toggle, the search field, the sort arrows and the list switch.
    struct BarControlSizes {
        float searchWidth;
        ui::Size sort, list, style;
    };
    static constexpr BarControlSizes kTabletBarControls { 160, { 80, 23 }, { 80, 23 }, { 120, 23 } };
    static constexpr BarControlSizes kPhoneBarControls { 116, { 60, 23 }, { 72, 23 }, { 96, 23 } };
    static const BarControlSizes& barControlSizes();
    // On the phone the bar leaves out the last of its places, and upright six more.
    static constexpr std::size_t kPhoneDroppedPlaces = 1;
    static constexpr std::size_t kPhoneUprightDroppedPlaces = 6;
    static constexpr float kStyleButtonFontSize = 14;
    static constexpr float kWrappedItemFontSize = 16;
    // A grid cell and its gap.
    static constexpr float kTabletGridStep = 170;
    static constexpr float kPhoneGridStep = 160;
    static constexpr double kModeSwitchDuration = 2.0;
    static constexpr gfx::Size kLauncherIconSize { 30, 30 };
    // The sort control's arrows.
    static constexpr int kAscendingSegment = 0;
    static constexpr int kDescendingSegment = 1;

    DetailViewController();
    ~DetailViewController() override;

    void setSplitController(MGSplitViewController* split) override { splitController_ = split; }
    MGSplitViewController* splitController() const { return splitController_; }
    void willBeInactive() override { }
    void willTerminate() override { endPlayback(); }
    void configureView() override;
    // Places the pane beside the master from the split position (landscape), once at set-up.
    void configureView2();
    void resizeAssetView();
    // The grid's height from its item count, so the scroller reaches every cell.
    void calcThumbScrollView();
    // The toolbar's items for the idiom and, on the phone, the orientation.
    void setBarItems();

    // Grid or list, sorting and searching.
    void listValueChanged();
    void switchUiMode();
    bool listMode() const { return listMode_; }
    void sortingValueChanged();
    bool sortsAscending() const { return sortsAscending_; }
    // Lights the arrow of that direction and orders the grid, the list and the collection by it.
    void setSortsAscending(bool ascending);
    void updateSortDescriptors();
    void filterSongs();
    void applyPrediate(AssetPredicate predicate);
    void doneSearchingClicked();
    bool searching() const { return searching_; }
    void searchBarTextDidBeginEditing(ui::SearchBar&) override;
    void searchBarTextDidChange(ui::SearchBar&, const std::string& text) override;
    void searchBarSearchButtonClicked(ui::SearchBar&) override { filterSongs(); }

    AssetCollectionView* assetCollectionView() const { return assetCollectionView_.get(); }
    // The edit list whose ticks the grid and the list show (the folder tree's). Not owned.
    void setEditListHolder(EditListHolder* holder);
    AssetTableView* assetTableView() const { return assetTableView_.get(); }
    ui::SearchBar* searchBar() const { return searchBar_.get(); }
    ui::SegmentedControl* sortingSegmentedControl() const { return sortingSegmentedControl_.get(); }
    ui::SegmentedControl* listSegmentedControl() const { return listSegmentedControl_.get(); }

    // Folders and files under Documents, the records, the playback controller, then what
    // waits in Caches/Media moves into Documents.
    void moveSettingFiles();
    void doc2CacheTo(const std::string& source, const std::string& target);

    // Folders shown (the folder tree sends these): a local folder, a media server's entries,
    // or the current local folder again after files were pasted or deleted.
    void folderChanged(const N4File& folder);
    void upnpFolderChanged(std::vector<UPnPMediaItem> items);
    void reloadAssetCollection();
    // The lock went on: a viewer or player showing the private folder's item closes, and a
    // folder of it shown here is replaced by nothing.
    void privateFolderLocked();
    const std::shared_ptr<AssetCollection>& assetCollection() const { return assetCollection_; }
    void setAssetCollection(std::shared_ptr<AssetCollection> collection) { assetCollection_ = std::move(collection); }
    const std::string& currentDir() const { return currentDir_; }

    // Playing and viewing. `percent` resumes the own player, `seconds` the system movie player.
    void playVideoFromFrom2(const std::string& path, int percent, int seconds) override;
    // The same over an explicit presenter (the browser and the bookmark list pass themselves).
    void playVideo2FromFrom2On(const std::string& path, int percent, int seconds, ui::ViewController* presenter);
    static bool isMp4(const std::string& path);
    void playVideoListRow(const std::string& path, int row) override;
    std::optional<std::string> nextEP() override;
    std::optional<std::string> prevEP() override;
    void playStarted() override { }
    void slideStopped() override { }
    void playStopped() override;
    // Ends the playback on display, in the own player or the system movie player, as its Done
    // would: its record is kept and its screen closes.
    void endPlayback();
    void playDocFrom(const std::string& path, const void* from) override;
    void playPicFrom(const std::string& path, const void* from) override;
    void showSlideshowWindow(const std::shared_ptr<ImageAsset>& asset) override;
    // Sent by the grid and the folder tree; nothing to show.
    void setItemTitle(const std::string&) override { }
    int currentPlayIndex() const { return currentPlayIndex_; }
    const std::shared_ptr<RootLayerView>& rootView() const { return rootView_; }

    std::size_t numberOfPhotosInPhotoBrowser() override { return photos_.size(); }
    std::shared_ptr<gfx::Image> photoBrowserPhotoAtIndex(std::size_t index) override;

    // Stores the record (and thumbnail) of the stop of `lastPlayedPath`.
    void writeSnapshotToFileImg(foundation::Dictionary record, const gfx::Image* img) override;
    const foundation::Array& getFileInfo() const;
    const std::string& lastPlayedPath() const { return lastPlayedPath_; }
    void setLastPlayedPath(std::string path) { lastPlayedPath_ = std::move(path); }
    CoreController* coreControl() const { return coreControl_.get(); }

    const std::string& homePath() const { return homePath_; }
    const std::string& upnpPath() const { return upnpPath_; }
    const std::string& uploadPath() const { return uploadPath_; }
    const std::string& downloadPath() const { return downloadPath_; }
    const std::string& savePath() const { return savePath_; }

    void viewDidAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation) override { configureView(); }

    // Toolbar and gesture actions.
    void handleSwipeFrom(ui::SwipeGestureRecognizer& recognizer);
    void toggleMasterView();
    void toggleVertical();
    void toggleDividerStyle();
    void toggleMasterBeforeDetail();
    void toggleAssetStyleEvent(ui::View* sender, const ui::Event* event);
    void configureArrowDirectionOptionEvent(ui::View* sender, const ui::Event* event);
    void showSettings();

    ui::Toolbar* toolbar() const { return toolbar_.get(); }
    ui::BarButtonItem* settingsItem() const { return settingsItem_.get(); }
    ui::BarButtonItem* toggleItem() const { return toggleItem_.get(); }
    ui::Button* customBtn() const { return customBtn_.get(); }
    ui::ScrollView* thumbScrollView() const { return thumbScrollView_.get(); }
    SGPopoverController* systemPopover() const { return systemPopover_.get(); }
    ui::PopoverController* sorterPopoverController() const { return sorterPopoverController_.get(); }
    int modalOption() const { return modalOption_; }
    // The grid's style, which the style button shows, 0 to 3.
    int subviewsLayoutType() const { return assetCollectionView_ ? assetCollectionView_->subviewsLayoutType() : 0; }

    // Split container.
    void splitViewControllerPopoverControllerWillPresentViewController(
        MGSplitViewController&, ui::PopoverController*, ui::ViewController*) override;
    void splitViewControllerWillChangeSplitOrientationToVertical(MGSplitViewController&, bool) override;
    void splitViewControllerWillMoveSplitToPosition(MGSplitViewController&, float) override;
    std::optional<float> splitViewControllerConstrainSplitPositionSplitViewSize(
        MGSplitViewController&, float proposed, ui::Size) override;
    // The master moved, showed, hid or changed side: the pane's content follows.
    void splitViewControllerDidLayoutSubviews(MGSplitViewController&) override;
    // How much of the pane's leading side the master covers now.
    float masterCover();

    // Grid-style menus: the phone's popover menu and the tablet's popover.
    void sgPopoverModalOptionControllerOptionSelected(SGPopoverModalOptionController&, int option) override;
    void popoverControllerDidDismissPopover2(SGPopoverController&) override;
    void detailSorterViewControllerDidUpdateStyle(DetailSorterViewController&, int style) override;
    void popoverControllerDidDismissPopover(ui::PopoverController& popover) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void setup();
    // The screen that presents players and viewers: the pane on the tablet, the split
    // container on the phone.
    ui::ViewController* presenter();
    std::optional<std::string> stepEP(int step);
    void buildToolbarItems();
    void launch(const std::function<void(ui::ViewController&)>& launcher);
    // The view that shows the collection now: the list in list mode, else the grid.
    void giveCollectionToShownView();
    void showCollection(std::shared_ptr<AssetCollection> collection);
    // Remembers what the screen just presented over `on` shows, so the lock can close it.
    void rememberViewer(const std::string& path, ui::ViewController* on);
    void setGridStyle(int style);
    void closeSystemPopover();

    MGSplitViewController* splitController_ = nullptr;
    EditListHolder* editListHolder_ = nullptr;
    std::string homePath_, upnpPath_, downloadPath_, uploadPath_, savePath_;
    std::unique_ptr<FileInfoStore> fileInfo_;
    std::unique_ptr<CoreController> coreControl_;
    std::string lastPlayedPath_;
    int currentPlayIndex_ = 0;
    std::shared_ptr<RootLayerView> rootView_;
    std::vector<std::string> photos_;
    // The file (or, for the slideshow, a picture of the folder) that the screen presented last
    // shows, and that screen while it lives.
    std::string viewedPath_;
    std::weak_ptr<ui::ViewController> viewer_;
    std::shared_ptr<AssetCollection> assetCollection_;
    std::string currentDir_;
    std::shared_ptr<ui::Toolbar> toolbar_;
    std::shared_ptr<ui::BarButtonItem> toggleItem_, wrappedItem_, settingsItem_;
    // The items the bar offers for the idiom and orientation, before what does not fit stays out.
    std::vector<std::shared_ptr<ui::BarButtonItem>> toolbarItems_;
    std::shared_ptr<ui::BarButtonItem> searchItem_, sortItem_, listItem_, dividerItem_, verticalItem_, orderItem_;
    // The Wi-Fi transfer, browser and bookmark launchers; null where no screen was registered.
    std::array<std::shared_ptr<ui::BarButtonItem>, 3> launcherItems_;
    std::shared_ptr<ui::SearchBar> searchBar_;
    std::shared_ptr<ui::SegmentedControl> sortingSegmentedControl_, listSegmentedControl_;
    std::shared_ptr<AssetCollectionView> assetCollectionView_;
    std::shared_ptr<AssetTableView> assetTableView_;
    bool listMode_ = false;
    bool searching_ = false;
    bool letUserSelectRow_ = true;
    std::string sortKey_ = "filename";
    bool sortsAscending_ = true;
    // Whether an arrow was chosen, so an order is imposed.
    bool sorted_ = false;
    std::shared_ptr<ui::Button> customBtn_;
    std::shared_ptr<ui::ScrollView> thumbScrollView_;
    std::shared_ptr<ui::SwipeGestureRecognizer> recognizer_;
    std::shared_ptr<SGPopoverController> systemPopover_;
    std::shared_ptr<ui::PopoverController> sorterPopoverController_;
    int modalOption_ = 0;
};

// The one detail screen, set when its view loads; other screens reach it through this.
extern DetailViewController* detail_screen;
