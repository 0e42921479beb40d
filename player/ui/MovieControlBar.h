#pragma once
// What the movie view asks of the control bar of the movie screen. The control bar implements
// it; the movie view holds the bar as a layout outlet and never owns it.

namespace foundation {
struct Notification;
}

class MovieControlBar {
public:
    virtual ~MovieControlBar() = default;
    // The playback has started (forwarded by the movie view).
    virtual void playBackStarted(const foundation::Notification* notification) = 0;
    // The engine reported the end of a playback, however it ended: its record is stored, with
    // the picture the movie view still shows (it lets go of it after this).
    virtual void keepPlaybackRecord() = 0;
    // The engine reported the end of a playback: true when it is over and the movie screen
    // closes, false when a next or previous item is starting in the same screen.
    virtual bool playBackStopped(const foundation::Notification* notification) = 0;
    // Steps the scaling mode as the fill button does (null sender: not from the button).
    virtual void toggleFillScreen(const void* sender) = 0;
};
