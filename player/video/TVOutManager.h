#pragma once
// The external-screen mirror: while the video goes to the external screen, each picture is
// converted to RGB on the processor and shown, scaled to fill, in a window of its own there.
// Main thread only.

#include "platform/graphics/Image.h"
#include "player/engine/CoreController.h"

#include <cstdint>
#include <memory>
#include <vector>

// What the mirror needs of the window system; the application's windows and screens by default.
class ExternalDisplay {
public:
    struct Mode {
        int width = 0;
        int height = 0;
    };
    virtual ~ExternalDisplay() = default;
    virtual bool hasKeyWindow() const = 0;
    // The main screen counts.
    virtual int screenCount() const = 0;
    // The modes of the first screen that is not the main screen.
    virtual std::vector<Mode> externalModes() const = 0;
    // Sets mode `index` of the external screen and opens the output window of that size there
    // (no interaction, black, an image view scaled to fill); the device window stays key.
    virtual void openOutput(int modeIndex) = 0;
    virtual void showPicture(std::shared_ptr<gfx::Image> picture) = 0;
    virtual void closeOutput() = 0;
};

// The window system's external screen; it ends the output when that screen disconnects.
std::shared_ptr<ExternalDisplay> make_window_system_display();

class TVOutManager {
public:
    static TVOutManager& sharedInstance();
    // Whether the instance exists.
    static bool running();

    // Replaces the window system (tests, and hosts with a screen of their own).
    void setDisplay(std::shared_ptr<ExternalDisplay> display);

    void startTVOut();
    void stopTVOut();
    // planes: luma, V, U (the engine's order); strides in the same order; rotation: degrees
    // counterclockwise that turn the picture upright; subtitle: the picture subtitle over it
    // (null: none). Starts the output instead when none is running.
    void updateTVOut2StrideWidthHeight(const uint8_t* const planes[3], const int strides[3], int width, int height,
        int rotation = 0, const CoreSubtitleImage* subtitle = nullptr);

    int TV_W() const { return TV_W_; }
    int TV_H() const { return TV_H_; }
    bool done() const { return done_; }
    // Bytes of the conversion buffer now allocated.
    int64_t bufferBytes() const { return int64_t(buffer_.size()); }

    // Of all modes the widest, the first of equal widths; -1 when there is none.
    static int widestMode(const std::vector<ExternalDisplay::Mode>& modes);

private:
    TVOutManager() = default;
    ExternalDisplay& display();

    std::shared_ptr<ExternalDisplay> display_;
    int TV_W_ = 0;
    int TV_H_ = 0;
    bool done_ = false;
    std::vector<uint8_t> buffer_;
};
