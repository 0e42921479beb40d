#pragma once
// A screen: owns its view, made on first use by loadView (or a named layout); is told when it
// appears and disappears, when the interface rotates, and presents other screens modally.

#include "platform/ui/NavigationItem.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class NavigationController;

enum class ModalTransitionStyle { coverVertical, flipHorizontal, crossDissolve, partialCurl };
enum class ModalPresentationStyle { fullScreen, pageSheet, formSheet, currentContext };

class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
public:
    ViewController() = default;
    ~ViewController() override;

    // The view, loaded on first access.
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(std::shared_ptr<View> view);
    Responder* nextResponder() const override;

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    NavigationItem& navigationItem() { return navigationItem_; }
    // The nearest navigation controller holding this screen.
    NavigationController* navigationController() const;
    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
    void setHidesBottomBarWhenPushed(bool h) { hidesBottomBarWhenPushed_ = h; }
    const std::vector<std::shared_ptr<BarButtonItem>>& toolbarItems() const { return toolbarItems_; }
    void setToolbarItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    bool wantsFullScreenLayout() const { return wantsFullScreenLayout_; }
    void setWantsFullScreenLayout(bool v) { wantsFullScreenLayout_ = v; }
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated);
    // A bar item that toggles editing ("Edit" / "Done").
    std::shared_ptr<BarButtonItem> editButtonItem();
    Size contentSizeForViewInPopover() const { return popoverSize_; }
    void setContentSizeForViewInPopover(Size s) { popoverSize_ = s; }

    // Appearance, called by whoever shows the view (windows, navigation, presentation, containers).
    virtual void viewWillAppear(bool) { }
    virtual void viewDidAppear(bool) { }
    virtual void viewWillDisappear(bool) { }
    virtual void viewDidDisappear(bool) { }
    virtual void viewWillLayoutSubviews() { }
    virtual void viewDidLayoutSubviews() { }

    // Rotation.
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation) { return true; }
    virtual void willRotateToInterfaceOrientation(InterfaceOrientation, double) { }
    virtual void willAnimateRotationToInterfaceOrientation(InterfaceOrientation, double) { }
    virtual void didRotateFromInterfaceOrientation(InterfaceOrientation) { }
    InterfaceOrientation interfaceOrientation() const;

    // Containment.
    ViewController* parentViewController() const { return parent_; }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
    void addChildViewController(std::shared_ptr<ViewController> child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController*) { }
    virtual void didMoveToParentViewController(ViewController*) { }

    // Modal presentation.
    ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
    void setModalTransitionStyle(ModalTransitionStyle s) { transitionStyle_ = s; }
    ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle s) { presentationStyle_ = s; }
    void presentViewController(
        std::shared_ptr<ViewController> controller, bool animated, std::function<void()> completion = {});
    void presentModalViewController(std::shared_ptr<ViewController> controller, bool animated)
    {
        presentViewController(std::move(controller), animated);
    }
    // Dismisses the screen this one presented, or else this one from its presenter.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    void dismissModalViewControllerAnimated(bool animated) { dismissViewControllerAnimated(animated); }
    ViewController* presentedViewController() const { return presented_.get(); }
    ViewController* presentingViewController() const;
    // The screen presented last of those still up, whoever presented it (a pane, a child of a
    // navigation controller); null when none is.
    static ViewController* topmostPresentedViewController();
    // Where a presented screen sits in the window.
    Rect presentedFrame(const Rect& windowBounds) const;

    // Sends the rotation callbacks to this screen, the screens it presents and (for containers
    // that forward nothing themselves) its children.
    void forwardRotation(InterfaceOrientation to, InterfaceOrientation from, double duration, int step);

protected:
    // Makes the view; the default is an empty view.
    virtual void loadView();
    virtual void viewDidLoad() { }
    // Whether rotation callbacks go to the children on their own (containers that forward by
    // hand say no).
    virtual bool forwardsRotationToChildren() const { return true; }

private:
    std::shared_ptr<View> view_;
    std::string title_;
    NavigationItem navigationItem_;
    bool hidesBottomBarWhenPushed_ = false;
    bool wantsFullScreenLayout_ = false;
    bool editing_ = false;
    Size popoverSize_ { 320, 1100 };
    std::vector<std::shared_ptr<BarButtonItem>> toolbarItems_;
    std::shared_ptr<BarButtonItem> editItem_;
    ViewController* parent_ = nullptr;
    std::vector<std::shared_ptr<ViewController>> children_;
    ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::coverVertical;
    ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::fullScreen;
    std::shared_ptr<ViewController> presented_;
    ViewController* presenting_ = nullptr;
    bool dismissing_ = false;
    // While this screen is on its way out: the end of that way out. The animation that runs it
    // owns it; a presentation that cannot wait ends it early through this handle.
    std::weak_ptr<std::function<void()>> endDismissal_;
};

// Interface layouts: builders registered under the layout's name.
using LayoutBuilder = std::function<std::shared_ptr<ViewController>()>;
void registerLayout(const std::string& name, LayoutBuilder builder);
// A new controller from the layout; null when no layout has that name.
std::shared_ptr<ViewController> loadLayout(const std::string& name);

} // namespace ui
