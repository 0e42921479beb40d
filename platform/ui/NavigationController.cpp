/*
 * Keeps a stack of screens and shows the last one in a container view, beneath a navigation bar
 * and a toolbar. Push, pop and replace change the stack first and then call transition, which
 * swaps the views, refreshes the bars, lays out and slides if asked. Bars and frames are worked
 * out from the new top of the stack, so that order matters. Before the view is loaded only the
 * stack and flags change, and loadView builds the picture from them.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>

namespace ui {

class NavigationContainerView : public View {
public:
    NavigationContainerView(Rect frame, NavigationController* owner)
        : View(frame)
        , owner_(owner)
    {
    }
    // Passes a change of the container's size on to the controller, which places bars and screen.
    void layoutSubviews() override { owner_->layout(); }

private:
    NavigationController* owner_;
};

NavigationController::NavigationController(std::shared_ptr<ViewController> root)
{
    if (root) {
        addChildViewController(root);
        stack_.push_back(std::move(root));
    }
}

NavigationController::~NavigationController()
{
    // The bar outlives the screens (the view holds it): it lets go of their items first.
    if (bar_)
        bar_->showItem(nullptr, nullptr, {});
}

void NavigationController::loadView()
{
    Rect b = Screen::mainScreen().applicationFrame();
    auto v = std::make_shared<NavigationContainerView>(Rect(0, 0, b.width(), b.height()), this);
    v->setClipsToBounds(true);
    // Set before the rest, because layout and contentFrame go through view.
    setView(v);
    bar_ = std::make_shared<NavigationBar>(Rect(0, 0, b.width(), NavigationBar::kHeight));
    toolbar_ = std::make_shared<Toolbar>(Rect(0, b.height() - Toolbar::kHeight, b.width(), Toolbar::kHeight));
    toolbar_->setHidden(toolbarHidden_);
    bar_->setHidden(barHidden_);
    // Added first so that the toolbar and the bar lie above it.
    if (auto* top = topViewController())
        v->addSubview(top->view());
    v->addSubview(toolbar_);
    v->addSubview(bar_);
    updateBars();
    layout();
}

NavigationBar* NavigationController::navigationBar()
{
    // The bars are made in loadView, so asking for one loads the view.
    view();
    return bar_.get();
}

Toolbar* NavigationController::toolbar()
{
    view();
    return toolbar_.get();
}

ViewController* NavigationController::visibleViewController() const
{
    if (ViewController* p = presentedViewController())
        return p;
    return topViewController();
}

Rect NavigationController::contentFrame() const
{
    // The check keeps a mere question about the frame from loading the view.
    Rect b = isViewLoaded() ? const_cast<NavigationController*>(this)->view()->bounds() : Rect();
    float top = barHidden_ ? 0 : NavigationBar::kHeight;
    ViewController* t = topViewController();
    bool toolbarShown = !toolbarHidden_ && !(t && t->hidesBottomBarWhenPushed());
    float bottom = toolbarShown ? Toolbar::kHeight : 0;
    // In a view of 320 by 460 with the bar shown and no toolbar this is 0, 44, 320, 416. An
    // unloaded view would give a negative height, which becomes 0.
    return { 0, top, b.width(), std::max(0.0f, b.height() - top - bottom) };
}

void NavigationController::layout()
{
    if (!bar_)
        return;
    Rect b = view()->bounds();
    bar_->setFrame({ 0, 0, b.width(), NavigationBar::kHeight });
    bar_->setHidden(barHidden_);
    ViewController* t = topViewController();
    // The same rule as in contentFrame; the two must agree, or the screen would overlap the
    // toolbar or leave a gap.
    bool toolbarShown = !toolbarHidden_ && !(t && t->hidesBottomBarWhenPushed());
    toolbar_->setFrame({ 0, b.height() - Toolbar::kHeight, b.width(), Toolbar::kHeight });
    toolbar_->setHidden(!toolbarShown);
    // Leaves alone a screen whose view is not loaded or sits in another parent.
    if (t && t->isViewLoaded() && t->view()->superview() == view().get())
        t->view()->setFrame(contentFrame());
}

void NavigationController::updateBars()
{
    if (!bar_)
        return;
    ViewController* t = topViewController();
    // The item second from the top names the back button; at the root there is none, so no button
    // is made.
    NavigationItem* back = stack_.size() > 1 ? &stack_[stack_.size() - 2]->navigationItem() : nullptr;
    bar_->showItem(t ? &t->navigationItem() : nullptr, back, [this] { popViewControllerAnimated(true); });
    toolbar_->setItems(t ? t->toolbarItems() : std::vector<std::shared_ptr<BarButtonItem>> {});
}

void NavigationController::transition(ViewController* from, ViewController* to, bool animated, bool forward)
{
    // Outside a window there is no slide, and the screens get no appearance calls from here.
    bool shown = isViewLoaded() && view()->window();
    if (!isViewLoaded())
        return;
    auto container = view();
    if (to) {
        auto v = to->view();
        if (shown)
            to->viewWillAppear(animated);
        // Going in right above the leaving view keeps the new one under the bars; index 0 does the
        // same when nothing leaves.
        if (from)
            container->insertSubviewAbove(v, from->view().get());
        else
            container->insertSubviewAtIndex(v, 0);
    }
    if (from && shown)
        from->viewWillDisappear(animated);
    updateBars();
    layout();
    auto fromView = from ? from->view() : nullptr;
    auto toView = to ? to->view() : nullptr;
    // Keeps the leaving screen alive until it has left.
    std::shared_ptr<ViewController> keepFrom = from ? from->shared_from_this() : nullptr;
    std::shared_ptr<ViewController> keepTo = to ? to->shared_from_this() : nullptr;
    // Runs at once or after the slide, and ignores its flag, so the leaving view is removed even
    // if the slide was cut short.
    auto finish = [keepFrom, keepTo, fromView, shown, animated](bool) {
        if (fromView)
            fromView->removeFromSuperview();
        if (keepFrom && shown)
            keepFrom->viewDidDisappear(animated);
        if (keepTo && shown)
            keepTo->viewDidAppear(animated);
    };
    // Without a slide nothing more has to move, since layout has already given the new view its
    // frame.
    if (!animated || !shown || !fromView || !toView) {
        finish(true);
        return;
    }
    float w = container->bounds().width();
    Rect target = contentFrame();
    if (forward) {
        toView->setFrame(target.offsetBy(w, 0));
    } else {
        // On a pop the returning view belongs underneath, so that the leaving one slides off it.
        container->insertSubviewBelow(toView, fromView.get());
        toView->setFrame(target.offsetBy(-w / 3, 0));
    }
    // The leaving view moves from its own frame, which may differ in height from the target. At
    // width 320 a push brings the new view from 320 to 0 and moves the old one by about -107; a
    // pop moves the old one by 320 and brings the other back from about -107.
    Rect fromStart = fromView->frame();
    View::animateWithDuration(
        kSlideDuration,
        [=] {
            toView->setFrame(target);
            fromView->setFrame(fromStart.offsetBy(forward ? -w / 3 : w, 0));
        },
        finish);
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated)
{
    // A screen can be on the stack just once, so pushing it again does nothing, as does pushing
    // null.
    if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end())
        return;
    // Read before the push, which changes the top.
    ViewController* from = topViewController();
    addChildViewController(controller);
    stack_.push_back(controller);
    controller->didMoveToParentViewController(this);
    transition(from, controller.get(), animated, true);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated)
{
    // The root is not popped.
    if (stack_.size() <= 1)
        return nullptr;
    // This reference keeps the screen and its navigation item alive until the bar has let go of
    // the item.
    auto top = stack_.back();
    stack_.pop_back();
    transition(top.get(), topViewController(), animated, false);
    top->willMoveToParentViewController(nullptr);
    top->removeFromParentViewController();
    return top;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    ViewController* controller, bool animated)
{
    auto it = std::find_if(stack_.begin(), stack_.end(), [&](auto& c) { return c.get() == controller; });
    // A controller that is not on the stack, or already on top, pops nothing.
    if (it == stack_.end() || it + 1 == stack_.end())
        return {};
    // Copied before the erase. From A, B, C, D back to B this holds C and D, and the slide goes
    // straight from D to B.
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    // The screens between leave without being seen.
    auto top = stack_.back();
    stack_.erase(it + 1, stack_.end());
    transition(top.get(), topViewController(), animated, false);
    for (auto& c : popped) {
        c->willMoveToParentViewController(nullptr);
        c->removeFromParentViewController();
    }
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated)
{
    if (stack_.empty())
        return {};
    // With just the root on the stack, the root is the top and the result is empty.
    return popToViewController(stack_.front().get(), animated);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated)
{
    // Keeps the old top alive past the change of stack, as the bar still points to its item until
    // updateBars runs.
    auto oldTop = stack_.empty() ? nullptr : stack_.back();
    for (auto& c : stack_)
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) {
            c->willMoveToParentViewController(nullptr);
            c->removeFromParentViewController();
        }
    stack_ = std::move(controllers);
    for (auto& c : stack_)
        addChildViewController(c);
    // A new top slides in as a push does. With the same top the screens below may still differ, so
    // the back button is refreshed.
    if (topViewController() != oldTop.get())
        transition(oldTop.get(), topViewController(), animated, true);
    else
        updateBars();
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    barHidden_ = hidden;
    relayoutBars(animated);
}

void NavigationController::setToolbarHidden(bool hidden, bool animated)
{
    toolbarHidden_ = hidden;
    relayoutBars(animated);
}

void NavigationController::relayoutBars(bool animated)
{
    // Until the view is loaded the flag is enough, as loadView reads it.
    if (!isViewLoaded())
        return;
    // Running layout inside the animation block lets the frames it sets move over time.
    if (animated)
        View::animateWithDuration(kSlideDuration, [this] { layout(); });
    else
        layout();
}

void NavigationController::viewWillAppear(bool animated)
{
    // The four appearance calls are passed to the top screen here when the whole controller comes
    // or goes; transition makes them for changes within the stack.
    if (auto* t = topViewController())
        t->viewWillAppear(animated);
}

void NavigationController::viewDidAppear(bool animated)
{
    if (auto* t = topViewController())
        t->viewDidAppear(animated);
}

void NavigationController::viewWillDisappear(bool animated)
{
    if (auto* t = topViewController())
        t->viewWillDisappear(animated);
}

void NavigationController::viewDidDisappear(bool animated)
{
    if (auto* t = topViewController())
        t->viewDidDisappear(animated);
}

} // namespace ui
