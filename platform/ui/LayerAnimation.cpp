/*
 * Turns a BasicAnimation into one AnimationTrack, whose apply writes the mixed value to the layer
 * and whose finish writes the end value or the earlier one, and hands it to the shared Animator. A
 * table from layer and key to a number lets later calls find the animation and cancel it; the
 * completion or a remove function takes the entry out again. Tracks and table hold bare layer
 * pointers, so a layer has to outlive its running animations.
 */
#include "platform/ui/LayerAnimation.h"

#include "platform/ui/Animator.h"

#include <cmath>
#include <map>
#include <set>

namespace ui {

namespace {

// Keys of the running layer animations, by layer, for removal and replacement.
std::map<const gfx::Layer*, std::map<std::string, int>>& keys()
{
    static std::map<const gfx::Layer*, std::map<std::string, int>> table;
    return table;
}

// Each accepted animation takes a new number, which tells it from an older one under the same key.
int nextKey = 1;

// Mixes element by element. Halfway from the identity to a quarter turn this gives 0.5 for both
// cosine and sine, a length of about 0.71 instead of 1, which is why pure rotations take another
// path.
gfx::Transform3D mixTransform(const gfx::Transform3D& a, const gfx::Transform3D& b, float t)
{
    gfx::Transform3D out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out.m[c][r] = a.m[c][r] + (b.m[c][r] - a.m[c][r]) * t;
    return out;
}

// A rotation about z interpolates by angle, so a quarter turn does not shrink on its way.
bool isZRotation(const gfx::Transform3D& t, float* angle)
{
    if (!t.isAffine())
        return false;
    gfx::AffineTransform a = t.affine();
    // A rotation has a = d, b = -c and a * a + b * b = 1, give or take rounding; a scale or a
    // shift fails. The identity passes, with angle 0.
    if (std::abs(a.a - a.d) > 1e-4f || std::abs(a.b + a.c) > 1e-4f || std::abs(a.a * a.a + a.b * a.b - 1) > 1e-3f
        || a.tx != 0 || a.ty != 0)
        return false;
    *angle = std::atan2(a.b, a.a);
    return true;
}

} // namespace

bool addAnimation(gfx::Layer& layer, const BasicAnimation& animation, const std::string& key)
{
    gfx::Layer* l = &layer;
    AnimationTrack track;
    if (animation.keyPath == "opacity") {
        if (!std::holds_alternative<float>(animation.toValue))
            return false;
        // A from-value that is unset or of another kind falls back to what the layer has now,
        // while a to-value of another kind is refused.
        float from
            = std::holds_alternative<float>(animation.fromValue) ? std::get<float>(animation.fromValue) : l->opacity();
        float to = std::get<float>(animation.toValue), model = l->opacity();
        bool keep = animation.keepsEndValue;
        track.apply = [l, from, to](float t) { l->setOpacity(from + (to - from) * t); };
        track.finish = [l, model, to, keep] { l->setOpacity(keep ? to : model); };
    } else if (animation.keyPath == "position") {
        if (!std::holds_alternative<Point>(animation.toValue))
            return false;
        Point from
            = std::holds_alternative<Point>(animation.fromValue) ? std::get<Point>(animation.fromValue) : l->position();
        Point to = std::get<Point>(animation.toValue), model = l->position();
        bool keep = animation.keepsEndValue;
        track.apply = [l, from, to](float t) {
            l->setPosition({ from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t });
        };
        track.finish = [l, model, to, keep] { l->setPosition(keep ? to : model); };
    } else if (animation.keyPath == "transform") {
        if (!std::holds_alternative<gfx::Transform3D>(animation.toValue))
            return false;
        gfx::Transform3D from = std::holds_alternative<gfx::Transform3D>(animation.fromValue)
            ? std::get<gfx::Transform3D>(animation.fromValue)
            : l->transform();
        gfx::Transform3D to = std::get<gfx::Transform3D>(animation.toValue), model = l->transform();
        bool keep = animation.keepsEndValue;
        float a0 = 0, a1 = 0;
        // Both ends must be rotations for the angle path. From 0 to a quarter turn, t = 0.5 gives
        // an eighth of a turn at full size.
        if (isZRotation(from, &a0) && isZRotation(to, &a1)) {
            track.apply = [l, a0, a1](float t) { l->setTransform(gfx::Transform3D::rotationZ(a0 + (a1 - a0) * t)); };
        } else {
            track.apply = [l, from, to](float t) { l->setTransform(mixTransform(from, to, t)); };
        }
        track.finish = [l, model, to, keep] { l->setTransform(keep ? to : model); };
    } else {
        return false;
    }
    // This comes after the checks, so a refused animation leaves the one running under the key
    // alone.
    removeAnimation(layer, key);
    int id = nextKey++;
    // With an empty key nothing is recorded, so such an animation is not replaced by a later one
    // and the remove functions do not find it.
    if (!key.empty())
        keys()[l][key] = id;
    track.owner = l;
    track.key = id;
    AnimationGroup group;
    group.duration = animation.duration;
    group.curve = animation.curve;
    group.completion = [l, key, id, didStop = animation.didStop](bool finished) {
        auto it = keys().find(l);
        if (it != keys().end()) {
            auto k = it->second.find(key);
            // A newer animation may have taken the key since; the number keeps this completion
            // from erasing that one's entry.
            if (k != it->second.end() && k->second == id)
                it->second.erase(k);
            if (it->second.empty())
                keys().erase(it);
        }
        if (didStop)
            didStop(finished);
    };
    std::vector<AnimationTrack> tracks;
    tracks.push_back(std::move(track));
    Animator::shared().run(std::move(group), std::move(tracks));
    return true;
}

void removeAnimation(gfx::Layer& layer, const std::string& key)
{
    auto it = keys().find(&layer);
    if (it == keys().end())
        return;
    auto k = it->second.find(key);
    if (k == it->second.end())
        return;
    int id = k->second;
    // The entry goes before the cancel, so a completion called from there finds no entry of its
    // own left.
    it->second.erase(k);
    Animator::shared().cancel(&layer, id);
}

void removeAllAnimations(gfx::Layer& layer)
{
    auto it = keys().find(&layer);
    if (it == keys().end())
        return;
    // The numbers are copied out because the entry is erased before the loop, and a did-stop
    // handler could change the table while it runs.
    std::vector<int> ids;
    for (auto& [k, id] : it->second)
        ids.push_back(id);
    keys().erase(it);
    for (int id : ids)
        Animator::shared().cancel(&layer, id);
}

bool hasAnimation(const gfx::Layer& layer, const std::string& key)
{
    auto it = keys().find(&layer);
    return it != keys().end() && it->second.count(key);
}

} // namespace ui
