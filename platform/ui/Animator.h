#pragma once
// Runs timed animations on the main loop: each group has a duration, a delay, a curve and tracks
// that write in-between values to layers, and a completion. Tracks are keyed by their owner and
// a property so a newer animation (or a plain change) of the same property replaces an older one.

#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ui {

struct AnimationTrack {
    const void* owner = nullptr;
    int key = 0;
    // Called with the curved progress from 0 to 1.
    std::function<void(float)> apply;
    // Called once when the track ends or is replaced (puts the model value in place).
    std::function<void()> finish;
};

struct AnimationGroup {
    std::string name;
    double duration = 0.2;
    double delay = 0;
    AnimationCurve curve = AnimationCurve::easeInOut;
    std::function<void(bool finished)> completion;
    std::function<void(const std::string&, bool finished)> didStop;
    // Runs when the group starts (after its delay), for tracks that need the start state.
    std::function<void()> onStart;
};

class Animator {
public:
    static Animator& shared();

    // The block form: tracks added between open and commit belong to the group.
    void open(AnimationGroup group);
    AnimationGroup* openGroup();
    void commit();
    bool isRecording() const;
    void addTrack(AnimationTrack track);
    // A group made and started at once.
    void run(AnimationGroup group, std::vector<AnimationTrack> tracks);

    // Ends the track of `owner` and `key` where it is (its finish runs); its group reports not finished.
    void cancel(const void* owner, int key);
    // Drops every track of `owner` without calling it again (the owner is going away).
    void forget(const void* owner);
    bool isAnimating(const void* owner, int key) const;
    // Ends every animation at once, at its end values, completions included (and those that the
    // completions start): nothing is left running when the application goes.
    void finishAll();
    bool hasAnimations() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }

    static float curved(AnimationCurve curve, float t);

    // Advances every group to `now` (seconds of the steady clock); the ticker calls this.
    void tick();

private:
    struct Running;
    void start(AnimationGroup group, std::vector<AnimationTrack> tracks);
    void ensureTicker();
    // The group that runs the track of `owner` and `key` now, or null.
    Running* groupOf(const void* owner, int key) const;
    // Forgets where the tracks of a group that ends run.
    void unindex(const Running& group);

    std::vector<std::pair<AnimationGroup, std::vector<AnimationTrack>>> recording_;
    std::vector<std::unique_ptr<Running>> running_;
    // Which group runs each owner's keys: cancelling one track costs the same however many
    // other animations run.
    std::unordered_map<const void*, std::unordered_map<int, Running*>> index_;
    std::shared_ptr<void> ticker_;
    bool enabled_ = true;
    bool ticking_ = false;
};

} // namespace ui
