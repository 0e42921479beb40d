#pragma once
// The engine's only way to the main thread; defined by the playback controller.

#include "player/engine/PlaybackFailure.h"

#include <memory>

// Demux thread, once the streams are open: Started (does not wait).
void notify_playback_started();
// Engine thread, at the end of every playback: Stopped, with why it ended early (does not wait).
void notify_playback_stopped(PlaybackFailure failure);
struct AVFrame;
struct CoreSubtitleImage;
class CoreSubtitleTiming;

// Engine thread: draw the picture of slot `index` (`frame` when it is handed over as decoded,
// else null: it is in the slot's buffer) with `subtitle` over it (null: none); returns once the
// main thread has drawn it, true when the display will count it in pictures_on_screen once it
// is seen.
bool request_render(int index, const AVFrame* frame, std::shared_ptr<const CoreSubtitleImage> subtitle);
// Engine threads: the subtitles of the playback's controller.
CoreSubtitleTiming& playback_subtitle_timing();
// Pictures the display has shown so far (any thread).
unsigned pictures_on_screen();
// Engine thread: announce the picture geometry (with the turn that shows it upright, degrees
// counterclockwise); returns once the display delegate has it.
void request_start_render(
    int display_width, int width, int height, const int strides[3], void* buffer, int second_buffer, int rotation);
