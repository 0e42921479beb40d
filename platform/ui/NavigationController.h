#pragma once
// A stack of screens under a navigation bar, with an optional toolbar; pushing slides the new
// screen in from the right, popping slides it out.

#include "platform/ui/NavigationBar.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

namespace ui {

class NavigationController : public ViewController {
public:
    explicit NavigationController(std::shared_ptr<ViewController> root = nullptr);
    ~NavigationController() override;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);
    ViewController* topViewController() const { return stack_.empty() ? nullptr : stack_.back().get(); }
    ViewController* visibleViewController() const;

    void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
    // The popped screen (null at the root).
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToViewController(ViewController* controller, bool animated);

    NavigationBar* navigationBar();
    Toolbar* toolbar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    bool isToolbarHidden() const { return toolbarHidden_; }
    void setToolbarHidden(bool hidden, bool animated = false);

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // How long a push or pop slides, in seconds.
    static constexpr double kSlideDuration = 0.3;

protected:
    void loadView() override;

private:
    friend class NavigationContainerView;
    void layout();
    // Lays the bars out again after one was shown or hidden.
    void relayoutBars(bool animated);
    void updateBars();
    Rect contentFrame() const;
    void transition(ViewController* from, ViewController* to, bool animated, bool forward);

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<NavigationBar> bar_;
    std::shared_ptr<Toolbar> toolbar_;
    bool barHidden_ = false;
    bool toolbarHidden_ = true;
    bool visible_ = false;
};

} // namespace ui
