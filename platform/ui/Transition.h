#pragma once
// Transitions of a view's content: the old picture (what the window showed) goes away while the
// new content comes in, by fading, moving in, pushing, revealing or flipping.

#include "platform/ui/Animator.h"
#include "platform/ui/View.h"

#include <functional>
#include <string>
#include <vector>

namespace ui {

enum class TransitionType { fade, moveIn, push, reveal };
enum class TransitionSubtype { fromLeft, fromRight, fromTop, fromBottom };

struct Transition {
    TransitionType type = TransitionType::fade;
    TransitionSubtype subtype = TransitionSubtype::fromLeft;
    double duration = 0.25;
    AnimationCurve curve = AnimationCurve::easeInOut;
    std::function<void(bool finished)> didStop;
};

// Starts `transition` on `view`: its new content (changed in this turn of the loop, before or
// after the call) replaces what the window last showed of it.
void addTransition(View& view, const Transition& transition);

// The animation keys of transitions on a view (after its property keys).
inline constexpr int kContentTransitionKey = 100;
inline constexpr int kLayerTransitionKey = 101;

enum class ContentTransitionKind { crossDissolve, flipFromLeft, flipFromRight };
// Tracks that turn the view's old picture into its new content; none when the view is not on
// screen yet.
std::vector<AnimationTrack> contentTransitionTracks(View& view, ContentTransitionKind kind);

} // namespace ui
