/*
 * Limits how often a transfer's progress is drawn. Each call of show stores the newest state, and
 * draw reads it back from the members, so a one-shot timer paints what is current when it fires,
 * not what was current when it was set.
 */
#include "network/cloud/TransferProgress.h"

#include <cstdio>

std::string TransferProgress::megabytes(int64_t bytes)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bytes) / kBytesPerMegabyte);
    return text;
}

TransferProgress::~TransferProgress()
{
    // The timer's callback holds a bare this, so the timer must be invalidated before the object
    // is gone.
    reset();
}

void TransferProgress::reset()
{
    if (timer_)
        timer_->invalidate();
    timer_.reset();
    shown_ = false;
}

void TransferProgress::show(
    std::shared_ptr<ui::ProgressView> bar, std::shared_ptr<ui::Label> label, int64_t done, int64_t total)
{
    bar_ = std::move(bar);
    label_ = std::move(label);
    done_ = done;
    total_ = total;
    if (!shown_ || done == total) {
        if (timer_)
            timer_->invalidate();
        timer_.reset();
        draw();
        return;
    }
    // A pending timer is left alone: restarting it here would put the drawing off for as long as
    // states arrive faster than kInterval.
    if (!timer_ || !timer_->isValid())
        timer_ = foundation::Timer::scheduledTimer(kInterval, false, [this](foundation::Timer&) { draw(); });
}

void TransferProgress::draw()
{
    shown_ = true;
    if (!bar_ || !label_)
        return;
    if (total_ < 0) {
        // Without an announced length there is no fraction to show: the count alone.
        bar_->setProgress(0);
        label_->setText(megabytes(done_) + " MB");
        return;
    }
    // 524288 of 2097152 bytes sets the bar to 0.25 and the line to "0.50 MB of 2.00 MB". A total
    // of 0 must not reach the division.
    bar_->setProgress(total_ > 0 ? static_cast<float>(static_cast<double>(done_) / static_cast<double>(total_)) : 0.0f);
    label_->setText(megabytes(done_) + " MB of " + megabytes(total_) + " MB");
}
