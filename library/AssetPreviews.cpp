/*
 * Moves preview making to one worker thread while the bookkeeping stays on the main thread.
 * request queues a job, work runs it and posts the result to the main run loop, and deliver gives
 * it to the item and enters it in the list of kept previews. The mutex guards only the queue and
 * the stop flag; the other containers need no lock because the worker does not touch them.
 */
#include "library/AssetPreviews.h"

#include "platform/foundation/RunLoop.h"

AssetPreviews& AssetPreviews::shared()
{
    static AssetPreviews previews;
    return previews;
}

AssetPreviews::AssetPreviews()
    : worker_([this] { work(); })
{
}

AssetPreviews::~AssetPreviews()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that the worker cannot miss it between testing its condition and
        // going to sleep. A job already running is finished before join returns.
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    worker_.join();
}

void AssetPreviews::request(const std::shared_ptr<ImageAsset>& item, std::function<void()> ready)
{
    // The insert comes last in the test, so an address is marked pending only when a job really
    // follows.
    if (!item || item->hasPreviewSource() || !pending_.insert(item.get()).second)
        return;
    std::vector<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({ item.get(), item, item->previewMaker(), std::move(ready) });
        while (jobs_.size() > kMaxQueued) {
            dropped.push_back(std::move(jobs_.front()));
            jobs_.pop_front();
        }
    }
    // A dropped item asks again when it shows again.
    for (const Job& job : dropped)
        pending_.erase(job.key);
    wake_.notify_one();
}

void AssetPreviews::work()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return;
            job = std::move(jobs_.back());
            jobs_.pop_back();
        }
        // An item gone meanwhile is still handed back, so its address leaves the pending ones.
        ImageAsset::Preview preview = job.item.expired() ? ImageAsset::Preview {} : job.make();
        foundation::RunLoop::main().post([this, job = std::move(job), preview = std::move(preview)]() mutable {
            deliver(std::move(job), std::move(preview));
        });
    }
}

void AssetPreviews::deliver(Job job, ImageAsset::Preview preview)
{
    pending_.erase(job.key);
    auto item = job.item.lock();
    // Gone, or given a newer preview meanwhile (a playback's thumbnail).
    if (!item || item->hasPreviewSource())
        return;
    // Read before the next line moves the preview away.
    bool made = !preview.icon && preview.image;
    item->takePreview(std::move(preview));
    item->loadPreviewImage();
    // Icons are shared by every item of a type: only pictures of their own count.
    if (made)
        keep(item);
    if (job.ready)
        job.ready();
}

void AssetPreviews::touch(const std::shared_ptr<ImageAsset>& item)
{
    auto it = keptAt_.find(item.get());
    // splice relinks the entry without invalidating its iterator, so keptAt_ stays right.
    if (it != keptAt_.end())
        kept_.splice(kept_.end(), kept_, it->second);
}

void AssetPreviews::keep(const std::shared_ptr<ImageAsset>& item)
{
    if (auto it = keptAt_.find(item.get()); it != keptAt_.end())
        kept_.erase(it->second);
    keptAt_[item.get()] = kept_.insert(kept_.end(), { item.get(), item });
    // The front is the least recently shown: a 49th entry pushes out the first. If that item is
    // already gone, only its entry is removed.
    while (kept_.size() > kKeptPreviews) {
        auto [key, weak] = std::move(kept_.front());
        kept_.pop_front();
        keptAt_.erase(key);
        if (auto oldest = weak.lock())
            oldest->forgetPreview();
    }
}
