#pragma once
// What a transfer's alert shows: the bar at done / total and the line "x MB of y MB" (megabytes
// of 1,048,576 bytes, two decimals), or "x MB" alone while the total is unknown. The first
// and the last state show at once; in between the alert is redrawn at most every kInterval
// seconds with the latest state, so a fast download does not spend its time drawing.

#include "platform/foundation/Timer.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"

#include <cstdint>
#include <memory>
#include <string>

class TransferProgress {
public:
    TransferProgress() = default;
    ~TransferProgress();
    TransferProgress(const TransferProgress&) = delete;
    TransferProgress& operator=(const TransferProgress&) = delete;

    // `total` < 0: unknown.
    void show(std::shared_ptr<ui::ProgressView> bar, std::shared_ptr<ui::Label> label, int64_t done, int64_t total);
    // The next state shows at once again.
    void reset();

    // "##0.00" of bytes in MB.
    static std::string megabytes(int64_t bytes);

    static constexpr double kBytesPerMegabyte = 1048576;
    static constexpr double kInterval = 0.1;

private:
    void draw();

    std::shared_ptr<ui::ProgressView> bar_;
    std::shared_ptr<ui::Label> label_;
    int64_t done_ = 0;
    int64_t total_ = -1;
    bool shown_ = false;
    std::shared_ptr<foundation::Timer> timer_;
};
