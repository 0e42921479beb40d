#pragma once
// The master pane: the folder tree. One table shows the rows of the current source (the local
// folders under Documents, or the media servers); a tap on a folder opens or closes it and
// shows its media in the detail screen. The source button switches the source or opens a
// screen of another source over the pane; the sort menu re-orders the local tree. The pane
// also keeps the edit list: the local folder tapped last and the files ticked in the grid. A
// row, a grid cell or a list row is ticked exactly while its item is on the list.

#include "library/AssetCollectionViewDelegate.h"
#include "library/DatasourceManager.h"
#include "library/DatasourceManagerDelegate.h"
#include "library/EditListOperations.h"
#include "library/FileOperationAlerts.h"
#include "library/N4FileAccordionDatasourceManager.h"
#include "library/TreeSortMenu.h"
#include "library/TreeSourceMenu.h"
#include "library/UPnPSourceControls.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "shell/Panes.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class SGPopoverController;
namespace gfx {
class Image;
}

// What the tree asks of the detail screen beyond what that screen offers today: a tapped row
// that is not a folder is shown by name with its large icon. The pane calls it when the
// detail screen implements it.
class DetailItemDisplay {
public:
    virtual ~DetailItemDisplay() = default;
    virtual void setDetailItem(const std::string& name) = 0;
    virtual void showBackgroundImage(std::shared_ptr<gfx::Image> image) = 0;
};

class N4AccordionViewController : public MasterPane,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public DatasourceManagerDelegate,
                                  public EditListHolder,
                                  public ui::PopoverControllerDelegate {
public:
    static constexpr float kRowHeight = 44;
    static constexpr float kIndentationWidth = 30;
    static constexpr ui::Size kPopoverSize { 320, 600 };
    static constexpr float kSourceButtonSize = 36;
    static constexpr double kFlipDuration = 0.5;

    // The sources of the source menu, by row.
    enum Source { local = 0, music, web, upnp, googleDocs, dropbox, box, samba, sourceCount };

    N4AccordionViewController();
    ~N4AccordionViewController() override;

    // The detail screen's grid and list show the ticks of this tree's edit list.
    void setDetailViewController(DetailPane* detail) override;
    void setSplitController(MGSplitViewController* split) override { split_ = split; }

    // Media servers: forget them, restart their discovery, or add one (from any thread).
    void refreshUPnP2() override;
    void refreshUPnP();
    void msAdded(const std::string& server);

    // The flip of the pane, its direction after the source shown.
    void animateMaster();
    int getCurrentMode() const { return currentCloud_; }
    // Performs a source-menu choice.
    void doOp(int n);

    // Bar actions.
    void showSortingMenu(ui::BarButtonItem* sender);
    void showSettings();
    void changeToEditMode();
    void changeToNormalMode();
    void switch2cloudEvent(ui::View* sender, const ui::Event* event);
    void hideMaster();
    void onrefresh();

    // Edit list.
    void addToEditlist(const std::string& path) override;
    void removeFromEditlist(const std::string& path) override;
    bool editListContains(const std::string& path) const override;
    // Empties the list unless a cut is pending.
    void undoCutDel();
    // The lock went on: the private folder's rows leave the tree, and its entries the edit list.
    void privateFolderLocked();
    void onCut();
    void updateButtons();
    const std::vector<std::string>& editList() const { return editList_; }
    bool cutPressed() const { return cutPressed_; }
    const std::string& currentDir() const { return currentDir_; }
    // Moves the list's entries into the folder tapped last; what could not be moved is reported.
    void onPaste();
    // Asks for confirmation with the list of what would be removed, then removes it.
    void onDel();
    // Prompts for a folder name; the folder goes inside the selected row's folder, or at the top.
    void onNewFolder();
    // Alerts the pane shows: the new-folder prompt, the delete confirmation, and the last
    // report of what failed (null once gone).
    ui::AlertView* createAlertView() const { return fileAlerts_.createAlertView(); }
    ui::TextField* nameField() const { return fileAlerts_.nameField(); }
    ui::AlertView* deleteAlertView() const { return fileAlerts_.deleteAlertView(); }
    ui::AlertView* failureAlertView() const { return fileAlerts_.failureAlertView(); }
    // The targets the open delete confirmation would remove.
    const std::vector<std::string>& pendingDeletion() const { return fileAlerts_.pendingDeletion(); }

    // The new-file menu (a popover from `sender`); each of its buttons confirms with an alert
    // whose OK creates a folder, an empty file or a copy of the selected file.
    enum class NewItem { directory, file, duplicate };
    void showCreateNewFileMenu(ui::BarButtonItem* sender);
    ui::PopoverController* fileCreatorPopoverController() const { return fileCreatorPopoverController_.get(); }
    // The menu's buttons, in the order of NewItem.
    const std::vector<std::shared_ptr<ui::Button>>& newFileButtons() const { return newFileButtons_; }
    ui::AlertView* newItemAlertView() const { return fileAlerts_.newItemAlertView(); }
    // Each takes the selected row (or the top of the tree), clears the selection and creates
    // "Directory<n>", "Directory<n>" or "Duplicate<n>" with n from 0 to 999.
    void createDirectory();
    void createFile();
    void duplicateFile();
    static constexpr ui::Size kNewFileMenuSize { 240, 176 };

    static constexpr int kCreateAlertTag = FileOperationAlerts::kCreateAlertTag;

    // Whether `path` names Documents, its Downloads, Media or private folder, however spelt.
    bool isFixedFolder(const std::string& path) const;

    // Takes away the cloud or SMB screen laid over the tree (its own close button calls this).
    void removeCoveringScreen();

    // Removes the row's item from the disk and then its row from the table. A row whose item
    // could not be removed stays, so the tree never hides what is still on the disk.
    bool deleteRowAtIndex(int row);

    // State, for the screens around the pane.
    int masterMode() const { return masterMode_; }
    int selectServer() const { return selectServer_; }
    int modalOption() const { return sourceMenu_->modalOption(); }
    DatasourceManager* datasourceManager() const { return datasourceManager_; }
    N4FileAccordionDatasourceManager* localSource() const { return localSource_.get(); }
    DatasourceManager* upnpSource() const { return upnpSource_.get(); }
    const std::shared_ptr<DatasourceManager::SortDescriptorArray>& sortDescriptors() const { return sortDescriptors_; }
    const std::string& homePath() const { return homePath_; }

    ui::TableView* tableView() const { return tableView_.get(); }
    ui::NavigationBar* navigationBar() const { return navigationBar_.get(); }
    ui::Toolbar* toolbar() const { return toolbar_.get(); }
    const ui::NavigationItem& titleItem() const { return titleItem_; }
    ui::Button* refreshButton() const { return refreshButton_.get(); }
    ui::Button* modeButton() const { return modeButton_.get(); }
    ui::ActivityIndicatorView* activityIndicator() const { return activityIndicator_.get(); }
    ui::BarButtonItem* cutButton() const { return cutButton_.get(); }
    ui::BarButtonItem* pasteButton() const { return pasteButton_.get(); }
    ui::BarButtonItem* delButton() const { return delButton_.get(); }
    ui::BarButtonItem* createButton() const { return createButton_.get(); }
    ui::BarButtonItem* sortButton() const { return sortButton_.get(); }
    // Opens the new-file menu (tablet only).
    ui::BarButtonItem* newFileButton() const { return newFileButton_.get(); }
    ui::PopoverController* cloudPopover() const { return sourceMenu_->popover(); }
    ui::PopoverController* sortPopover() const { return sortMenu_->popover(); }
    SGPopoverController* systemPopover() const { return sourceMenu_->optionMenu(); }
    // The cloud or SMB screen laid over the tree, if any.
    ui::NavigationController* navController() const { return navController_.get(); }

    // Table.
    int numberOfRowsInSection(ui::TableView&, int) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    std::optional<int> indentationLevelForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) override;
    std::optional<ui::TableViewCellEditingStyle> editingStyleForRowAtIndexPath(ui::TableView&, ui::IndexPath) override
    {
        return ui::TableViewCellEditingStyle::none;
    }
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

    // Data sources.
    void datasourceManagerDidInsertRowsAtIndexPaths(DatasourceManager&, const std::vector<ui::IndexPath>&) override;
    void datasourceManagerDidRemoveRowsAtIndexPaths(DatasourceManager&, const std::vector<ui::IndexPath>&) override;
    void datasourceManagerDidMSAdded(DatasourceManager&, const std::string&) override;

    // The new-file menu.
    void popoverControllerDidDismissPopover(ui::PopoverController& popover) override;
    bool popoverControllerShouldDismissPopover(ui::PopoverController&) override { return true; }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void setDatasource(int mode);
    void switch2Local();
    void switch2UPnP();
    void switch2Cloud();
    // The screen that presents modal screens from the source menu.
    ui::ViewController& presenter();
    // The sort menu re-ordered the local tree's descriptors.
    void sortChanged();
    void showNewItemAlert(NewItem kind);
    void closeNewFileMenu();
    void createNewItem(NewItem kind);
    void performDeletion(const std::vector<std::string>& targets);
    // Every change of the edit list goes through here: the buttons follow, and so does every
    // tick on screen whose item entered or left the list.
    void changeEditList(std::vector<std::string> list);
    void showTick(ui::TableViewCell& cell, const N4File& node) const;
    void createFolderNamed(const std::string& name);
    void reloadDetail();
    // The row of the local tree that shows `path` itself (a link is not its target), or -1.
    int localRowOf(const std::string& path) const;

    DetailPane* detail_ = nullptr;
    MGSplitViewController* split_ = nullptr;

    std::string homePath_, downPath_, mediaPath_, pgPath_;
    std::set<std::string> fixedFolders_; // canonical
    std::shared_ptr<DatasourceManager::SortDescriptorArray> sortDescriptors_;
    std::unique_ptr<N4FileAccordionDatasourceManager> localSource_;
    std::shared_ptr<DatasourceManager> upnpSource_;
    DatasourceManager* datasourceManager_ = nullptr;

    std::shared_ptr<ui::NavigationBar> navigationBar_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::Toolbar> toolbar_;
    ui::NavigationItem titleItem_;
    std::shared_ptr<ui::Button> refreshButton_, modeButton_;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicator_;
    std::shared_ptr<ui::BarButtonItem> cutButton_, pasteButton_, delButton_, createButton_, sortButton_, newFileButton_;
    std::shared_ptr<ui::SwipeGestureRecognizer> swipe_;

    std::shared_ptr<TreeSourceMenu> sourceMenu_;
    std::unique_ptr<TreeSortMenu> sortMenu_;
    std::shared_ptr<ui::NavigationController> navController_;

    FileOperationAlerts fileAlerts_;
    std::shared_ptr<ui::PopoverController> fileCreatorPopoverController_;
    std::vector<std::shared_ptr<ui::Button>> newFileButtons_;
    std::optional<ui::IndexPath> indexPath_;
    std::vector<std::string> editList_;
    bool cutPressed_ = false;
    std::string currentDir_;
    int currentCloud_ = 0;
    int masterMode_ = 0;
    int selectServer_ = 0;
    bool editing_ = false;
};
