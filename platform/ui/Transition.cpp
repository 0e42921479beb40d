/*
 * Animates a view from its old look to its new content, using a temporary layer with a picture of
 * what the window last showed. Both entry points take that picture first, then describe the motion
 * as a track: apply sets the state for a progress from 0 to 1, and finish removes the picture and
 * restores the view's layer. One returns its tracks for the caller to run, the other starts them
 * itself.
 */
#include "platform/ui/Transition.h"

#include "platform/ui/Window.h"

#include <cmath>

namespace ui {

namespace {

// How far the viewer is from a flipping view, in points.
constexpr float kFlipEyeDistance = 1000;

// A layer showing the view's old picture, laid over (or under) the view's layer.
std::shared_ptr<gfx::Layer> oldPicture(View& view, bool above)
{
    Window* window = view.window();
    View* parent = view.superview();
    // The picture goes in beside the view's own layer, so a view without a parent or a window gets
    // none.
    if (!window || !parent)
        return nullptr;
    auto image = window->pictureOfRect(view.frameInWindow());
    if (!image)
        return nullptr;
    auto overlay = gfx::Layer::create();
    overlay->setContents(image);
    overlay->setBounds({ 0, 0, view.frame().width(), view.frame().height() });
    overlay->setPosition(view.center());
    overlay->setName("transition");
    if (above)
        parent->layer().insertSublayerAbove(overlay, &view.layer());
    else
        parent->layer().insertSublayerBelow(overlay, &view.layer());
    return overlay;
}

} // namespace

std::vector<AnimationTrack> contentTransitionTracks(View& view, ContentTransitionKind kind)
{
    auto overlay = oldPicture(view, true);
    if (!overlay)
        return {};
    std::vector<AnimationTrack> tracks;
    AnimationTrack track;
    track.owner = &view;
    track.key = kContentTransitionKey;
    // This strong reference keeps the picture alive while apply uses a bare pointer to it. The
    // view is held by bare pointer too, so it must outlive the track.
    track.finish = [overlay, v = &view] {
        overlay->removeFromSuperlayer();
        v->restoreLayer();
    };
    gfx::Layer* viewLayer = &view.layer();
    if (kind == ContentTransitionKind::crossDissolve) {
        track.apply = [o = overlay.get()](float t) { o->setOpacity(1 - t); };
    } else {
        float sign = kind == ContentTransitionKind::flipFromLeft ? 1.0f : -1.0f;
        gfx::Transform3D base = viewLayer->transform();
        viewLayer->setHidden(true);
        // The old face turns away in the first half, the new one turns in during the second.
        track.apply = [o = overlay.get(), viewLayer, sign, base, v = &view](float t) {
            auto turn = [](float angle) {
                return gfx::Transform3D::rotationY(angle).concat(gfx::Transform3D::perspective(kFlipEyeDistance));
            };
            // Both faces are edge-on at the halfway swap, which hides it: from the left, the old
            // one turns from 0 to 90 degrees and the new one from -90 to 0.
            if (t < 0.5f) {
                o->setHidden(false);
                o->setTransform(turn(sign * float(M_PI) * t));
                viewLayer->setHidden(true);
            } else {
                o->setHidden(true);
                viewLayer->setHidden(v->isHidden());
                viewLayer->setTransform(base.concat(turn(sign * float(M_PI) * (t - 1))));
            }
        };
    }
    tracks.push_back(std::move(track));
    return tracks;
}

void addTransition(View& view, const Transition& transition)
{
    // For fade and reveal the old picture must cover the new content until it goes; for moveIn and
    // push it lies underneath.
    bool above = transition.type == TransitionType::fade || transition.type == TransitionType::reveal;
    auto overlay = oldPicture(view, above);
    AnimationGroup group;
    group.duration = transition.duration;
    group.curve = transition.curve;
    group.completion = transition.didStop;
    // The group still goes to the animator, with no tracks, so that didStop is passed on.
    if (!overlay) {
        Animator::shared().run(std::move(group), {});
        return;
    }
    Rect f = view.frame();
    float dx = 0, dy = 0;
    switch (transition.subtype) {
    case TransitionSubtype::fromLeft:
        dx = -f.width();
        break;
    case TransitionSubtype::fromRight:
        dx = f.width();
        break;
    case TransitionSubtype::fromTop:
        dy = -f.height();
        break;
    case TransitionSubtype::fromBottom:
        dy = f.height();
        break;
    }
    Point c = view.center();
    gfx::Layer* o = overlay.get();
    gfx::Layer* l = &view.layer();
    AnimationTrack track;
    track.owner = &view;
    track.key = kLayerTransitionKey;
    track.finish = [overlay, v = &view] {
        overlay->removeFromSuperlayer();
        v->restoreLayer();
    };
    switch (transition.type) {
    case TransitionType::fade:
        track.apply = [o](float t) { o->setOpacity(1 - t); };
        break;
    case TransitionType::moveIn:
        track.apply = [l, c, dx, dy](float t) { l->setPosition({ c.x + dx * (1 - t), c.y + dy * (1 - t) }); };
        break;
    case TransitionType::push:
        // From the right at a width of 320, t = 0.25 puts the new content 240 right of the centre
        // and the old 80 left, so they stay edge to edge.
        track.apply = [l, o, c, dx, dy](float t) {
            l->setPosition({ c.x + dx * (1 - t), c.y + dy * (1 - t) });
            o->setPosition({ c.x - dx * t, c.y - dy * t });
        };
        break;
    case TransitionType::reveal:
        // The old picture leaves the way the subtype points to.
        track.apply = [o, c, dx, dy](float t) { o->setPosition({ c.x - dx * t, c.y - dy * t }); };
        break;
    }
    // Sets the starting state now; otherwise the new content could show in its final place before
    // the first step.
    track.apply(0);
    std::vector<AnimationTrack> tracks;
    tracks.push_back(std::move(track));
    Animator::shared().run(std::move(group), std::move(tracks));
}

} // namespace ui
