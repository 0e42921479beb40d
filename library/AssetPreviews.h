#pragma once
// Makes the items' previews away from the main thread and keeps a bounded number of them.
// Requests are served newest first (the cells that came into view last), a queue too long for
// a fast scroll drops its oldest, and the least recently shown previews are let go beyond
// kKeptPreviews, to be made again when their item shows again.

#include "library/ImageAsset.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

class AssetPreviews {
public:
    // About 60 KB each: the cells built (a screen and its margins, some 40 on a tablet) and two
    // rows more, for a scroll that turns back. A slide drawn keeps its picture in its backing
    // store; only a cell drawn again needs its preview.
    static constexpr std::size_t kKeptPreviews = 48;
    static constexpr std::size_t kMaxQueued = 64;

    static AssetPreviews& shared();
    AssetPreviews();
    ~AssetPreviews();
    AssetPreviews(const AssetPreviews&) = delete;
    AssetPreviews& operator=(const AssetPreviews&) = delete;

    // Main thread. Makes the item's preview unless it has one or one is on its way; `ready`
    // runs on the main thread once the item has it.
    void request(const std::shared_ptr<ImageAsset>& item, std::function<void()> ready);
    // Main thread. The item shows now: its preview is the last to go.
    void touch(const std::shared_ptr<ImageAsset>& item);

private:
    // Items are known by address only while they live; the address stays with their entries.
    struct Job {
        const ImageAsset* key = nullptr;
        std::weak_ptr<ImageAsset> item;
        std::function<ImageAsset::Preview()> make;
        std::function<void()> ready;
    };
    void work();
    // Main thread: the item has its preview.
    void deliver(Job job, ImageAsset::Preview preview);
    void keep(const std::shared_ptr<ImageAsset>& item);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    // Main thread only.
    std::unordered_set<const ImageAsset*> pending_;
    using Kept = std::list<std::pair<const ImageAsset*, std::weak_ptr<ImageAsset>>>;
    Kept kept_;
    std::unordered_map<const ImageAsset*, Kept::iterator> keptAt_;
    std::thread worker_;
};
