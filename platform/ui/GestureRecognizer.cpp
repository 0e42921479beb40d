/*
 * Runs the state machine that gestures share. The handleTouches... calls filter touches by the
 * enabled, touching and finished state and pass the rest to the virtual touches... hooks, from
 * which a subclass moves on through setState. That runs the actions, informs dependent recognizers
 * and goes back to possible once the touch is over. A recognition that must wait for another
 * gesture is parked in pendingRecognition_ and settled by dependencyFinished. Recognizers link to
 * each other by raw pointers held on both sides.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/View.h"

#include <algorithm>

namespace ui {

GestureRecognizer::GestureRecognizer(Action action)
{
    if (action)
        actions_.push_back(std::move(action));
}

GestureRecognizer::~GestureRecognizer()
{
    // Each side holds a raw pointer to the other, so both lists must forget this object.
    // std::erase removes every match, which also covers a pair linked twice.
    for (GestureRecognizer* d : dependents_)
        std::erase(d->mustFail_, this);
    for (GestureRecognizer* m : mustFail_)
        std::erase(m->dependents_, this);
}

void GestureRecognizer::addTarget(Action action)
{
    actions_.push_back(std::move(action));
}

void GestureRecognizer::setEnabled(bool e)
{
    enabled_ = e;
    if (!e && state_ != GestureRecognizerState::possible) {
        // Only a gesture whose actions have already heard of a start gets a cancel. With a touch
        // still down setState leaves the state at cancelled, so it is forced to possible
        // afterwards.
        if (state_ == GestureRecognizerState::began || state_ == GestureRecognizerState::changed)
            setState(GestureRecognizerState::cancelled);
        state_ = GestureRecognizerState::possible;
        pendingRecognition_ = false;
        reset();
    }
}

void GestureRecognizer::setView(View* view)
{
    view_ = view;
    state_ = GestureRecognizerState::possible;
    pendingRecognition_ = false;
    touching_ = false;
    reset();
}

void GestureRecognizer::requireGestureRecognizerToFail(GestureRecognizer* other)
{
    if (!other || other == this)
        return;
    mustFail_.push_back(other);
    other->dependents_.push_back(this);
}

Point GestureRecognizer::locationInView(const View* view) const
{
    // location_ is kept in window space, which a null view stands for in the conversion.
    return view ? view->convertPointFromView(location_, nullptr) : location_;
}

bool GestureRecognizer::waitingForDependency() const
{
    // A recognizer without a view or disabled cannot hold others back. Any other blocks until its
    // state is failed, so one still at possible blocks too.
    return std::any_of(mustFail_.begin(), mustFail_.end(), [](GestureRecognizer* g) {
        return g->view() && g->isEnabled() && g->state() != GestureRecognizerState::failed;
    });
}

void GestureRecognizer::fire()
{
    // Copies: an action may change the recognizer's targets or remove it from its view.
    auto actions = actions_;
    for (auto& a : actions)
        a(*this);
}

void GestureRecognizer::setState(GestureRecognizerState state)
{
    // state_ is left as it was and no action runs yet. A tap that requires a double tap to fail
    // waits here after its touch has ended.
    if (state == GestureRecognizerState::ended && waitingForDependency()) {
        // Recognised, but only counts once the other gesture has failed.
        pendingRecognition_ = true;
        return;
    }
    state_ = state;
    if (state == GestureRecognizerState::began || state == GestureRecognizerState::changed
        || state == GestureRecognizerState::ended)
        recognizedDuringTouch_ = true;
    switch (state) {
    case GestureRecognizerState::began:
    case GestureRecognizerState::changed:
    case GestureRecognizerState::cancelled:
        fire();
        break;
    case GestureRecognizerState::ended:
        fire();
        for (GestureRecognizer* d : std::vector<GestureRecognizer*>(dependents_))
            d->dependencyFinished(this);
        break;
    // Dependents must hear of this before resetIfFinished, which may return the state to possible;
    // waitingForDependency would then count this one as not failed. The list is copied because a
    // dependent's action may change the links.
    case GestureRecognizerState::failed:
        for (GestureRecognizer* d : std::vector<GestureRecognizer*>(dependents_))
            d->dependencyFinished(this);
        break;
    case GestureRecognizerState::possible:
        break;
    }
    resetIfFinished();
}

void GestureRecognizer::dependencyFinished(GestureRecognizer* dependency)
{
    if (!pendingRecognition_)
        return;
    // The other gesture won, so the parked recognition is dropped and its actions do not run.
    if (dependency->state() == GestureRecognizerState::ended) {
        pendingRecognition_ = false;
        state_ = GestureRecognizerState::failed;
        resetIfFinished();
        return;
    }
    // Another dependency may still be open, and then the recognition stays parked. Otherwise
    // setState now passes its waiting check and fires.
    if (!waitingForDependency()) {
        pendingRecognition_ = false;
        setState(GestureRecognizerState::ended);
    }
}

bool GestureRecognizer::isFinished() const
{
    return state_ == GestureRecognizerState::ended || state_ == GestureRecognizerState::failed
        || state_ == GestureRecognizerState::cancelled;
}

void GestureRecognizer::resetIfFinished()
{
    // A finished state is held while the touch is down, so the rest of the same touch cannot start
    // the gesture again.
    if (!touching_ && isFinished() && !pendingRecognition_) {
        state_ = GestureRecognizerState::possible;
        reset();
    }
}

void GestureRecognizer::handleTouchesBegan(const Touches& touches, const Event& event)
{
    if (!enabled_ || touches.empty())
        return;
    // An unset filter accepts every touch. A refused one does not set touching_.
    if (shouldReceiveTouch && !shouldReceiveTouch(*this, *touches.front()))
        return;
    touching_ = true;
    recognizedDuringTouch_ = false;
    location_ = touches.front()->locationInView(nullptr);
    if (state_ == GestureRecognizerState::possible && !pendingRecognition_)
        touchesBegan(touches, event);
}

void GestureRecognizer::handleTouchesMoved(const Touches& touches, const Event& event)
{
    if (!enabled_ || !touching_)
        return;
    location_ = touches.front()->locationInView(nullptr);
    if (!isFinished() && !pendingRecognition_)
        touchesMoved(touches, event);
}

void GestureRecognizer::handleTouchesEnded(const Touches& touches, const Event& event)
{
    if (!enabled_ || !touching_)
        return;
    location_ = touches.front()->locationInView(nullptr);
    if (!isFinished() && !pendingRecognition_)
        touchesEnded(touches, event);
    // Cleared only after the hook, so a state finished inside it lasts until the reset on the next
    // line.
    touching_ = false;
    resetIfFinished();
}

void GestureRecognizer::handleTouchesCancelled(const Touches& touches, const Event& event)
{
    if (!enabled_ || !touching_)
        return;
    if (!isFinished())
        touchesCancelled(touches, event);
    touching_ = false;
    resetIfFinished();
}

void GestureRecognizer::touchesCancelled(const Touches&, const Event&)
{
    // A gesture that had begun tells its actions that it was cancelled; one that had not fails
    // without running them, which can release its dependents.
    if (state_ == GestureRecognizerState::began || state_ == GestureRecognizerState::changed)
        setState(GestureRecognizerState::cancelled);
    else
        setState(GestureRecognizerState::failed);
}

} // namespace ui
