/*
 * Runs a slideshow filter over a view by laying a GL layer above it and redrawing that layer as an
 * animation advances. SlideshowFilterTransition::add takes the old picture from the window, then
 * hands one shared FilterState to the layer's drawer and to the animation track. On each step the
 * track stores the progress and asks for a redraw, and the drawer reads it. At the end the track
 * removes the layer and frees the GL objects.
 */
#include "library/SlideshowFilterTransition.h"

#include "library/SlideshowFilterRenderer.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Transition.h"
#include "platform/ui/Window.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <string>

namespace {

// Kept alive by the closures that share it, so it outlasts the call to add.
struct FilterState {
    explicit FilterState(SlideshowFilter f)
        : filter(std::move(f))
    {
    }
    SlideshowFilter filter;
    std::shared_ptr<gfx::Image> from;
    SlideshowFilterTransition::PictureSource newPicture;
    SlideshowFilterRenderer renderer;
    // Not owned and possibly gone by the end: check with windowExists before using it.
    ui::Window* window = nullptr;
    float progress = 0;
    // Once set it stays, so a shader that doesn't build is tried and logged once, not at every
    // frame.
    bool failed = false;
};

// Compares addresses only and never looks into `window`, so a pointer to a destroyed window may be
// passed.
bool windowExists(const ui::Window* window)
{
    const auto& all = ui::Window::allWindows();
    return std::find(all.begin(), all.end(), window) != all.end();
}

void drawFilter(FilterState& state, const gfx::GLTarget& target)
{
    std::string error;
    if (!state.failed) {
        auto to = state.newPicture ? state.newPicture() : nullptr;
        if (state.renderer.draw(state.filter, state.from, to, state.progress, target, &error))
            return;
        state.failed = true;
        foundation::NSLog("Slideshow filter not drawn: %s", error.c_str());
    }
    // Clear, so the new content shows at once.
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    // glClear obeys the scissor rectangle, which would leave part of the layer uncleared.
    glDisable(GL_SCISSOR_TEST);
    // Fully transparent, so the view beneath shows through.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

} // namespace

void SlideshowFilterTransition::add(ui::View& view, SlideshowFilter filter, double duration, PictureSource newPicture,
    std::function<void(bool finished)> didStop)
{
    ui::AnimationGroup group;
    group.duration = duration;
    // The filter's time runs evenly, a quarter of it after a quarter of the duration; any easing
    // is the shader's own.
    group.curve = ui::AnimationCurve::linear;
    group.completion = std::move(didStop);

    ui::Window* window = view.window();
    ui::View* parent = view.superview();
    // The old picture is what the window showed last, a transition under way included.
    auto from = window && parent ? window->pictureOfRect(view.frameInWindow()) : nullptr;
    if (!from) {
        // The run below has no track, and so no key by which it could replace a transition under
        // way.
        ui::Animator::shared().cancel(&view, ui::kLayerTransitionKey);
        ui::Animator::shared().run(std::move(group), {});
        return;
    }

    auto state = std::make_shared<FilterState>(std::move(filter));
    state->from = std::move(from);
    state->newPicture = std::move(newPicture);
    state->window = window;

    auto overlay = gfx::Layer::create();
    overlay->setName(kLayerName);
    overlay->setBounds({ 0, 0, view.frame().width(), view.frame().height() });
    // The layer becomes a sibling of the view's layer, so it is placed in the superview's
    // coordinates.
    overlay->setPosition(view.center());
    overlay->setGLDrawer([state](const gfx::GLTarget& target) { drawFilter(*state, target); });
    parent->layer().insertSublayerAbove(overlay, &view.layer());

    ui::AnimationTrack track;
    track.owner = &view;
    track.key = ui::kLayerTransitionKey;
    // The layer is held by plain pointer here; the reference in `finish` keeps it alive as long as
    // the track. The view's layer is held weakly, so the transition doesn't prolong its life.
    track.apply = [state, layer = overlay.get(), viewLayer = std::weak_ptr<gfx::Layer>(view.layerPointer())](float t) {
        state->progress = t;
        // A view taken out of its superview leaves no transition behind where it was.
        auto shown = viewLayer.lock();
        if (!shown || shown->superlayer() != layer->superlayer()) {
            layer->setHidden(true);
            return;
        }
        layer->setNeedsDisplay();
    };
    track.finish = [state, overlay] {
        overlay->removeFromSuperlayer();
        // Drops the drawer's share of the state, even if something else still holds the layer.
        overlay->setGLDrawer(nullptr);
        // The view may be on its way out: nothing of it is asked for again.
        state->newPicture = nullptr;
        // releaseGL needs the context current. If the window is gone, the renderer's destructor
        // parks the objects instead.
        if (windowExists(state->window))
            state->window->withGLContext([&] { state->renderer.releaseGL(); });
    };
    std::vector<ui::AnimationTrack> tracks;
    tracks.push_back(std::move(track));
    ui::Animator::shared().run(std::move(group), std::move(tracks));
}
