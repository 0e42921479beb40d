/*
 * Keeps a screen's view, its place among containers and the modal screens over it, and carries
 * appearance and rotation callbacks along those links. Owning pointers run downward, through
 * children_ and presented_, while parent_ and presenting_ are plain pointers back up. A
 * presentation goes to the end of the presented_ chain; a dismissal finishes through one closure,
 * run by its animation or early by a new presentation. A shared list of weak pointers records the
 * order of presentation across the chains, so the topmost screen can be found without walking
 * them. Named layouts are builders in a table, run anew at each load.
 */
#include "platform/ui/ViewController.h"

#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Transition.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <map>
#include <utility>

namespace ui {

namespace {
// The screens up, in the order they were presented.
std::vector<std::weak_ptr<ViewController>>& presentedScreens()
{
    // Weak, so being listed keeps no screen alive; topmostPresentedViewController and the end of a
    // dismissal clear out expired entries.
    static std::vector<std::weak_ptr<ViewController>> screens;
    return screens;
}

// How long a modal screen takes to come and go, in seconds.
constexpr double kPresentationDuration = 0.3;
// The size of a form sheet on the tablet.
constexpr Size kFormSheetSize { 540, 620 };

// Runs a dismissal's end once: moved out first, so it is not destroyed while it runs and a
// second call (the animation's end after an early one) finds nothing.
void endOnce(std::function<void()>& end)
{
    if (auto run = std::exchange(end, nullptr))
        run();
}
} // namespace

ViewController::~ViewController()
{
    // The view can be shared and outlive this screen, so its pointer back is cleared, unless
    // another controller has taken the view since.
    if (view_ && view_->viewController() == this)
        view_->setViewController(nullptr);
    // A screen outliving its presenter is up no more.
    if (presented_ && presented_->presenting_ == this)
        presented_->presenting_ = nullptr;
}

std::shared_ptr<View> ViewController::view()
{
    if (!view_) {
        // An override must hand over its view through setView, and must not call view() before
        // that: view_ is still null and loading would start over.
        loadView();
        if (!view_)
            setView(std::make_shared<View>());
        // Comes after view_ is set, so an override can call view() without loading again.
        viewDidLoad();
    }
    return view_;
}

void ViewController::loadView()
{
    Rect b = Screen::mainScreen().applicationFrame();
    setView(std::make_shared<View>(Rect(0, 0, b.width(), b.height())));
}

void ViewController::setView(std::shared_ptr<View> view)
{
    if (view_ && view_->viewController() == this)
        view_->setViewController(nullptr);
    view_ = std::move(view);
    if (view_)
        view_->setViewController(this);
}

Responder* ViewController::nextResponder() const
{
    if (view_ && view_->superview())
        return view_->superview();
    return parent_;
}

void ViewController::setTitle(const std::string& title)
{
    title_ = title;
    navigationItem_.setTitle(title);
}

NavigationController* ViewController::navigationController() const
{
    for (ViewController* p = parent_; p; p = p->parent_)
        if (auto* nav = dynamic_cast<NavigationController*>(p))
            return nav;
    return nullptr;
}

void ViewController::setToolbarItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool)
{
    toolbarItems_ = std::move(items);
    if (auto* nav = navigationController(); nav && nav->topViewController() == this)
        nav->toolbar()->setItems(toolbarItems_);
}

void ViewController::setEditing(bool editing, bool)
{
    editing_ = editing;
    if (editItem_) {
        editItem_->setTitle(editing ? "Done" : "Edit");
        editItem_->setStyle(editing ? BarButtonItemStyle::done : BarButtonItemStyle::bordered);
    }
}

std::shared_ptr<BarButtonItem> ViewController::editButtonItem()
{
    if (!editItem_) {
        // The action calls the virtual setEditing, so an override takes part. It captures a plain
        // this: the screen owns the item, and a shared pointer here would be a cycle.
        editItem_ = BarButtonItem::withTitle(editing_ ? "Done" : "Edit", BarButtonItemStyle::bordered,
            [this](BarButtonItem&) { setEditing(!editing_, true); });
    }
    return editItem_;
}

InterfaceOrientation ViewController::interfaceOrientation() const
{
    if (Application* app = Application::sharedApplication())
        return app->statusBarOrientation();
    return InterfaceOrientation::portrait;
}

void ViewController::addChildViewController(std::shared_ptr<ViewController> child)
{
    if (!child || child.get() == this)
        return;
    if (child->parent_ == this)
        return;
    // A child has one parent: it leaves the former one first, or it would stand in two children_
    // lists. The will callback runs before the link is made, while a removal calls the did
    // callback after the link is gone.
    child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    child->parent_ = this;
    children_.push_back(std::move(child));
}

void ViewController::removeFromParentViewController()
{
    if (!parent_)
        return;
    ViewController* parent = parent_;
    // The parent's list may hold the last owner; self keeps this screen alive through the erase
    // and the callback after it.
    auto self = shared_from_this();
    parent_ = nullptr;
    std::erase_if(parent->children_, [this](auto& c) { return c.get() == this; });
    didMoveToParentViewController(nullptr);
}

ViewController* ViewController::presentingViewController() const
{
    if (presenting_)
        return presenting_;
    // A screen inside a presented container counts as presented by the container's presenter.
    for (ViewController* p = parent_; p; p = p->parent_)
        if (p->presenting_)
            return p->presenting_;
    return nullptr;
}

Rect ViewController::presentedFrame(const Rect& windowBounds) const
{
    if (currentIdiom() == UserInterfaceIdiom::Pad
        && (presentationStyle_ == ModalPresentationStyle::formSheet
            || presentationStyle_ == ModalPresentationStyle::pageSheet)) {
        // Sheets are centred. In a 1024 by 768 window a form sheet sits at x 512 - 270 = 242, y
        // 384 - 310 = 74; a page sheet is 768 wide at x 128 and takes the full height.
        Size s = kFormSheetSize;
        if (presentationStyle_ == ModalPresentationStyle::pageSheet)
            s = { std::min(768.0f, windowBounds.width()), windowBounds.height() };
        return { windowBounds.midX() - s.width / 2, windowBounds.midY() - s.height / 2, s.width, s.height };
    }
    return windowBounds;
}

void ViewController::presentViewController(
    std::shared_ptr<ViewController> controller, bool animated, std::function<void()> completion)
{
    if (!controller)
        return;
    // A screen on its way out presents nothing: it goes at once, and this one presents, so the
    // new screen has a presenter that stays.
    if (presented_ && presented_->dismissing_)
        if (auto end = presented_->endDismissal_.lock())
            endOnce(*end);
    // The topmost presented screen presents.
    if (presented_) {
        // If A presents B and B presents C, a call on A passes through B to C, whose presented_ is
        // empty, and C becomes the presenter.
        presented_->presentViewController(std::move(controller), animated, std::move(completion));
        return;
    }
    // isViewLoaded is asked first so that looking for a window does not load the view; a screen
    // that is in no window uses the key window.
    Window* window = isViewLoaded() ? view_->window() : nullptr;
    if (!window)
        window = Window::keyWindow();
    if (!window)
        return;
    // The links and the list are set first, so the new screen is already the topmost when
    // orientToTopScreen runs. The turn in its place comes before the frame is worked out, so the
    // target is measured in the window as turned.
    presented_ = controller;
    controller->presenting_ = this;
    presentedScreens().push_back(controller);
    // A screen that does not take the interface's orientation turns it, as a device would.
    if (Application* app = Application::sharedApplication())
        app->orientToTopScreen();
    auto v = controller->view();
    Rect target = controller->presentedFrame(window->bounds());
    v->setFrame(target);
    v->setAutoresizingMask(controller->presentationStyle_ == ModalPresentationStyle::fullScreen
            ? ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight
            : ViewAutoresizingFlexibleLeftMargin | ViewAutoresizingFlexibleRightMargin
                | ViewAutoresizingFlexibleTopMargin | ViewAutoresizingFlexibleBottomMargin);
    viewWillDisappear(animated);
    controller->viewWillAppear(animated);
    window->addSubview(v);
    // Owns both screens until the transition ends, so neither can go while its did callback is
    // due.
    auto done = [self = shared_from_this(), controller, animated, completion] {
        self->viewDidDisappear(animated);
        controller->viewDidAppear(animated);
        if (completion)
            completion();
    };
    if (!animated) {
        done();
        return;
    }
    switch (controller->transitionStyle_) {
    case ModalTransitionStyle::crossDissolve:
        v->setAlpha(0);
        View::animateWithDuration(
            kPresentationDuration, [v] { v->setAlpha(1); }, [done](bool) { done(); });
        break;
    case ModalTransitionStyle::flipHorizontal:
        View::transitionWithView(
            window, kPresentationDuration * 2, AnimationOptionTransitionFlipFromRight, {}, [done](bool) { done(); });
        break;
    // Also taken by partialCurl. In a window 480 high a full-height view starts with its centre at
    // 480 + 240 = 720, its top edge on the window's bottom, and slides to 240.
    default: {
        // Up from below the window.
        v->setCenter({ target.midX(), window->bounds().height() + target.height() / 2 });
        View::animateWithDuration(
            kPresentationDuration,
            [v, target] {
                v->setCenter({ target.midX(), target.midY() });
            },
            [done](bool) { done(); });
        break;
    }
    }
}

ViewController* ViewController::topmostPresentedViewController()
{
    auto& screens = presentedScreens();
    // Searches from the newest back, dropping screens that are gone or no longer presented. One
    // still animating out keeps presenting_ until its end runs, so it counts as up.
    while (!screens.empty()) {
        if (auto c = screens.back().lock(); c && c->presenting_)
            return c.get();
        screens.pop_back();
    }
    return nullptr;
}

void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion)
{
    if (!presented_) {
        // With nothing presented here, the presenter dismisses this screen or the container around
        // it. With no presenter either, the call does nothing and completion is not run.
        if (ViewController* presenter = presentingViewController())
            presenter->dismissViewControllerAnimated(animated, std::move(completion));
        return;
    }
    if (presented_->dismissing_)
        return;
    // A screen presented by the presented one goes with it.
    if (presented_->presented_)
        presented_->dismissViewControllerAnimated(false);
    auto controller = presented_;
    controller->dismissing_ = true;
    auto v = controller->view();
    controller->viewWillDisappear(animated);
    viewWillAppear(animated);
    // Run by the animation's end, or earlier by a presentation that cannot wait for it.
    auto end
        = std::make_shared<std::function<void()>>([self = shared_from_this(), controller, v, animated, completion] {
              v->removeFromSuperview();
              // A fade leaves alpha at 0 and a flip leaves the view hidden; both are undone so the
              // screen can be presented again.
              v->setAlpha(1);
              v->setHidden(false);
              controller->viewDidDisappear(animated);
              controller->dismissing_ = false;
              // Unlinked before the last callbacks, so viewDidAppear or completion can present
              // another screen from here at once.
              controller->presenting_ = nullptr;
              if (self->presented_ == controller)
                  self->presented_.reset();
              std::erase_if(presentedScreens(), [&](const std::weak_ptr<ViewController>& w) {
                  auto c = w.lock();
                  return !c || c == controller;
              });
              // Back to how the device is held, where the screen now on top allows it.
              if (Application* app = Application::sharedApplication())
                  app->orientToTopScreen();
              self->viewDidAppear(animated);
              if (completion)
                  completion();
          });
    Window* window = v->window();
    if (!animated || !window) {
        endOnce(*end);
        return;
    }
    // Weak, since the closure itself holds the controller and owning it from there would make a
    // cycle.
    controller->endDismissal_ = end;
    auto finished = [end](bool) { endOnce(*end); };
    switch (controller->transitionStyle_) {
    case ModalTransitionStyle::crossDissolve:
        View::animateWithDuration(
            kPresentationDuration, [v] { v->setAlpha(0); }, finished);
        break;
    case ModalTransitionStyle::flipHorizontal:
        View::transitionWithView(
            window, kPresentationDuration * 2, AnimationOptionTransitionFlipFromLeft, [v] { v->setHidden(true); },
            finished);
        break;
    default: {
        float y = window->bounds().height() + v->bounds().height() / 2;
        View::animateWithDuration(
            kPresentationDuration,
            [v, y] {
                v->setCenter({ v->center().x, y });
            },
            finished);
        break;
    }
    }
}

void ViewController::forwardRotation(InterfaceOrientation to, InterfaceOrientation from, double duration, int step)
{
    // step picks the callback: 0 before the turn, 1 within its animation, others after it. This
    // screen hears first, then its children, then the one it presented.
    switch (step) {
    case 0:
        willRotateToInterfaceOrientation(to, duration);
        break;
    case 1:
        willAnimateRotationToInterfaceOrientation(to, duration);
        break;
    default:
        didRotateFromInterfaceOrientation(from);
        break;
    }
    // Copied, since a callback may add or remove children while the loop runs.
    if (forwardsRotationToChildren())
        for (auto& c : std::vector<std::shared_ptr<ViewController>>(children_))
            c->forwardRotation(to, from, duration, step);
    if (presented_)
        presented_->forwardRotation(to, from, duration, step);
}

namespace {
std::map<std::string, LayoutBuilder>& layouts()
{
    // Made at the first call, so layouts can be registered from static initialisers of other files
    // whatever their order.
    static std::map<std::string, LayoutBuilder> table;
    return table;
}
} // namespace

void registerLayout(const std::string& name, LayoutBuilder builder)
{
    layouts()[name] = std::move(builder);
}

std::shared_ptr<ViewController> loadLayout(const std::string& name)
{
    // An unknown name is looked up with find, as operator[] would add an empty builder for it.
    auto it = layouts().find(name);
    return it == layouts().end() ? nullptr : it->second();
}

} // namespace ui
