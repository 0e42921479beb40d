/*
 * Steps the running animations from one repeating timer. Groups are gathered between open and
 * commit, or handed whole to run; start then indexes their tracks by owner and key and makes sure
 * the ticker exists. tick applies the curved progress, ends groups that are due or cut, stops the
 * ticker when none remain, and calls completions last. Running objects sit behind unique pointers,
 * so the raw pointers in index_ stay valid when running_ grows.
 */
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

// A group in flight. start is the clock time at which its delay is over, finished turns false once
// a track is cancelled, and cut makes the next tick end the group whatever the time.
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
    // Lets tick pass times outside the range. At t = 0.25, easeIn gives 0.0625, easeOut 0.4375 and
    // easeInOut 0.15625.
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
    // Points into recording_, so it is good only until the next open or commit.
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
    // Popped before starting, which leaves an enclosing open group on top to receive later tracks.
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
    // A negative delay counts as none.
    r->start = foundation::clockNow() + std::max(0.0, r->group.delay);
    for (const auto& t : r->tracks)
        index_[t.owner][t.key] = r.get();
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

Animator::Running* Animator::groupOf(const void* owner, int key) const
{
    auto byOwner = index_.find(owner);
    if (byOwner == index_.end())
        return nullptr;
    auto it = byOwner->second.find(key);
    return it == byOwner->second.end() ? nullptr : it->second;
}

void Animator::unindex(const Running& group)
{
    for (const auto& t : group.tracks) {
        auto byOwner = index_.find(t.owner);
        if (byOwner == index_.end())
            continue;
        // A newer group may run the same key by now.
        auto it = byOwner->second.find(t.key);
        if (it != byOwner->second.end() && it->second == &group)
            byOwner->second.erase(it);
        if (byOwner->second.empty())
            index_.erase(byOwner);
    }
}

void Animator::cancel(const void* owner, int key)
{
    Running* r = groupOf(owner, key);
    if (!r)
        return;
    auto it = std::find_if(
        r->tracks.begin(), r->tracks.end(), [&](const AnimationTrack& t) { return t.owner == owner && t.key == key; });
    if (it == r->tracks.end())
        return;
    // Moved out and called last, once the tracks and the index agree again, because it may call
    // back into the animator.
    auto finish = std::move(it->finish);
    r->tracks.erase(it);
    if (auto byOwner = index_.find(owner); byOwner != index_.end()) {
        byOwner->second.erase(key);
        if (byOwner->second.empty())
            index_.erase(byOwner);
    }
    r->finished = false;
    // A group whose every track was cut short ends at once.
    if (r->tracks.empty())
        r->cut = true;
    ensureTicker();
    if (finish)
        finish();
}

void Animator::forget(const void* owner)
{
    if (auto byOwner = index_.find(owner); byOwner != index_.end()) {
        // A group listed under several keys is visited again with nothing left to erase. Groups
        // emptied here are not cut: they run out their time and still report completion.
        auto groups = std::move(byOwner->second);
        index_.erase(byOwner);
        for (auto& [key, r] : groups)
            std::erase_if(r->tracks, [owner](const AnimationTrack& t) { return t.owner == owner; });
    }
    for (auto& [group, tracks] : recording_)
        std::erase_if(tracks, [owner](const AnimationTrack& t) { return t.owner == owner; });
}

bool Animator::isAnimating(const void* owner, int key) const
{
    return groupOf(owner, key) != nullptr;
}

void Animator::finishAll()
{
    // Completions may start animations of their own; a screen chain is only a few deep.
    constexpr int kMaxRounds = 16;
    // tick returns at once while another is under way, so the loop is skipped inside its
    // callbacks. The bound stops completions that keep starting new animations from looping
    // forever.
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
        // A zero duration is complete on the first tick after the delay. With a duration of 0.2
        // and 0.05 seconds gone, t is 0.25.
        double t = r.group.duration > 0 ? (now - r.start) / r.group.duration : 1;
        float p = curved(r.group.curve, static_cast<float>(t));
        // Copies: a callback may cancel tracks of this group.
        auto tracks = r.tracks;
        for (auto& track : tracks)
            if (track.apply)
                track.apply(p);
        if (t >= 1 || r.cut) {
            // The group leaves running_ and the index before its finish callbacks run, so they may
            // animate the same key again. i stays put because the next group has moved into its
            // place.
            auto finished = std::move(running_[i]);
            running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
            unindex(*finished);
            for (auto& track : finished->tracks)
                if (track.finish)
                    track.finish();
            done.push_back(std::move(finished));
            continue;
        }
        ++i;
    }
    // Stopped before the completions run; one that starts an animation gets a new ticker from
    // ensureTicker.
    if (running_.empty() && ticker_) {
        std::static_pointer_cast<foundation::Timer>(ticker_)->invalidate();
        ticker_.reset();
    }
    // Cleared first so that completions may call finishAll, while done keeps the ended groups
    // alive.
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
