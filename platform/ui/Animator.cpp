#include "platform/ui/Animator.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

#include <algorithm>

namespace ui {

namespace {
// Frames per second of the animation ticker.
constexpr double kFrameInterval = 1.0 / 60;
} // namespace

struct Animator::Running {
    AnimationGroup group;
    std::vector<AnimationTrack> tracks;
    double start = 0;
    bool started = false;
    bool finished = true;
    bool cut = false;
};

Animator& Animator::shared()
{
    static Animator animator;
    return animator;
}

float Animator::curved(AnimationCurve curve, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    switch (curve) {
    case AnimationCurve::linear:
        return t;
    case AnimationCurve::easeIn:
        return t * t;
    case AnimationCurve::easeOut:
        return 1 - (1 - t) * (1 - t);
    case AnimationCurve::easeInOut:
        return t * t * (3 - 2 * t);
    }
    return t;
}

void Animator::open(AnimationGroup group)
{
    recording_.push_back({ std::move(group), {} });
}

AnimationGroup* Animator::openGroup()
{
    return recording_.empty() ? nullptr : &recording_.back().first;
}

bool Animator::isRecording() const
{
    return enabled_ && !recording_.empty();
}

void Animator::addTrack(AnimationTrack track)
{
    if (recording_.empty())
        return;
    cancel(track.owner, track.key);
    recording_.back().second.push_back(std::move(track));
}

void Animator::commit()
{
    if (recording_.empty())
        return;
    auto [group, tracks] = std::move(recording_.back());
    recording_.pop_back();
    start(std::move(group), std::move(tracks));
}

void Animator::run(AnimationGroup group, std::vector<AnimationTrack> tracks)
{
    for (auto& t : tracks)
        cancel(t.owner, t.key);
    start(std::move(group), std::move(tracks));
}

void Animator::start(AnimationGroup group, std::vector<AnimationTrack> tracks)
{
    auto r = std::make_unique<Running>();
    r->group = std::move(group);
    r->tracks = std::move(tracks);
    r->start = foundation::clockNow() + std::max(0.0, r->group.delay);
    running_.push_back(std::move(r));
    ensureTicker();
}

void Animator::ensureTicker()
{
    if (ticker_)
        return;
    auto timer = foundation::Timer::scheduledTimer(kFrameInterval, true, [this](foundation::Timer&) { tick(); });
    ticker_ = timer;
}

void Animator::cancel(const void* owner, int key)
{
    for (auto& r : running_)
        for (auto it = r->tracks.begin(); it != r->tracks.end(); ++it)
            if (it->owner == owner && it->key == key) {
                auto finish = std::move(it->finish);
                r->tracks.erase(it);
                r->finished = false;
                // A group whose every track was cut short ends at once.
                if (r->tracks.empty())
                    r->cut = true;
                ensureTicker();
                if (finish)
                    finish();
                return;
            }
}

void Animator::forget(const void* owner)
{
    for (auto& r : running_)
        std::erase_if(r->tracks, [owner](const AnimationTrack& t) { return t.owner == owner; });
    for (auto& [group, tracks] : recording_)
        std::erase_if(tracks, [owner](const AnimationTrack& t) { return t.owner == owner; });
}

bool Animator::isAnimating(const void* owner, int key) const
{
    for (auto& r : running_)
        for (auto& t : r->tracks)
            if (t.owner == owner && t.key == key)
                return true;
    return false;
}

void Animator::finishAll()
{
    // Completions may start animations of their own; a screen chain is only a few deep.
    constexpr int kMaxRounds = 16;
    for (int round = 0; round < kMaxRounds && !running_.empty() && !ticking_; ++round) {
        for (auto& r : running_)
            r->cut = true;
        tick();
    }
}

bool Animator::hasAnimations() const
{
    return !running_.empty();
}

void Animator::tick()
{
    if (ticking_)
        return;
    ticking_ = true;
    double now = foundation::clockNow();
    std::vector<std::unique_ptr<Running>> done;
    // Tracks may start new animations from their callbacks: work on indexes, not iterators.
    for (std::size_t i = 0; i < running_.size();) {
        Running& r = *running_[i];
        if (now < r.start && !r.cut) {
            ++i;
            continue;
        }
        if (!r.started) {
            r.started = true;
            if (r.group.onStart)
                r.group.onStart();
        }
        double t = r.group.duration > 0 ? (now - r.start) / r.group.duration : 1;
        float p = curved(r.group.curve, static_cast<float>(t));
        // Copies: a callback may cancel tracks of this group.
        auto tracks = r.tracks;
        for (auto& track : tracks)
            if (track.apply)
                track.apply(p);
        if (t >= 1 || r.cut) {
            auto finished = std::move(running_[i]);
            running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
            for (auto& track : finished->tracks)
                if (track.finish)
                    track.finish();
            done.push_back(std::move(finished));
            continue;
        }
        ++i;
    }
    if (running_.empty() && ticker_) {
        std::static_pointer_cast<foundation::Timer>(ticker_)->invalidate();
        ticker_.reset();
    }
    ticking_ = false;
    View::scheduleDisplay();
    for (auto& r : done) {
        if (r->group.completion)
            r->group.completion(r->finished);
        if (r->group.didStop)
            r->group.didStop(r->group.name, r->finished);
    }
}

} // namespace ui
