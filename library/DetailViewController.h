#pragma once
// The detail pane: the media screen beside the folder tree. This holds its toolbar with the
// split-container actions, the grid-style menu and the settings launcher; the pane's media
// area is the black scroller below the toolbar.

#include "library/DetailSorterViewControllerDelegate.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/Toolbar.h"
#include "shell/Panes.h"
#include "shell/SGPopoverControllerDelegate.h"
#include "shell/SGPopoverModalOptionControllerDelegate.h"

#include <memory>
#include <optional>

class SGPopoverController;

class DetailViewController : public DetailPane,
                             public SGPopoverModalOptionControllerDelegate,
                             public SGPopoverControllerDelegate,
                             public ui::PopoverControllerDelegate,
                             public DetailSorterViewControllerDelegate {
public:
    static constexpr ui::Size kStyleButtonSize { 120, 23 };
    static constexpr float kStyleButtonFontSize = 14;
    static constexpr float kWrappedItemFontSize = 16;

    ~DetailViewController() override;

    void setSplitController(MGSplitViewController* split) override { splitController_ = split; }
    MGSplitViewController* splitController() const { return splitController_; }
    void willBeInactive() override { }
    void configureView() override;
    void resizeAssetView();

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
    // The grid style the style button shows, 0 to 3.
    int subviewsLayoutType() const { return subviewsLayoutType_; }

    // Split container.
    void splitViewControllerPopoverControllerWillPresentViewController(
        MGSplitViewController&, ui::PopoverController*, ui::ViewController*) override;
    void splitViewControllerWillChangeSplitOrientationToVertical(MGSplitViewController&, bool) override;
    void splitViewControllerWillMoveSplitToPosition(MGSplitViewController&, float) override;
    std::optional<float> splitViewControllerConstrainSplitPositionSplitViewSize(
        MGSplitViewController&, float proposed, ui::Size) override;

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
    void setGridStyle(int style);
    void closeSystemPopover();

    MGSplitViewController* splitController_ = nullptr;
    std::shared_ptr<ui::Toolbar> toolbar_;
    std::shared_ptr<ui::BarButtonItem> toggleItem_, wrappedItem_, settingsItem_;
    std::shared_ptr<ui::Button> customBtn_;
    std::shared_ptr<ui::ScrollView> thumbScrollView_;
    std::shared_ptr<ui::SwipeGestureRecognizer> recognizer_;
    std::shared_ptr<SGPopoverController> systemPopover_;
    std::shared_ptr<ui::PopoverController> sorterPopoverController_;
    int modalOption_ = 0;
    int subviewsLayoutType_ = 0;
};
