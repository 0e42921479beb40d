#pragma once
// What the movie view asks of the movie screen that shows it: to close when the playback is
// over. The movie screen implements it and publishes itself in current_movie_controller.

class MovieScreen {
public:
    virtual ~MovieScreen() = default;
    // Closes the screen; `sender` is the movie view.
    virtual void dismiss(const void* sender) = 0;
};

// The movie screen on display, or null (main thread only).
extern MovieScreen* current_movie_controller;
