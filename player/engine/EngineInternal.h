#pragma once
// Functions the engine's modules call on each other.

#include "player/engine/VideoState.h"

// Threads.
void demux_thread(VideoState* is);
void video_decode_thread(VideoState* is);
void subtitle_decode_thread(VideoState* is);
// Frees the decoded subtitles waiting to be shown.
void subpictures_purge(VideoState* is);
void refresh_timer_thread(VideoState* is);

// Streams.
int open_stream_component(VideoState* is, int stream_index);
void close_stream_component(VideoState* is, int stream_index);

// Audio device.
int audio_open_device(VideoState* is, AVCodecContext* dec);
void audio_close_device(VideoState* is);
void audio_output_callback(void* opaque, uint8_t* stream, int len);

// Clocks and pause.
double audio_clock(VideoState* is);
double video_clock(VideoState* is);
double master_clock(VideoState* is);
void pause_toggle(VideoState* is);

// Engine thread handlers.
void alloc_picture(VideoState* is);
// Returns true when the picture was not due yet.
bool video_refresh(VideoState* is);
void picture_consumed(VideoState* is);
void reset_embedded_subtitles();
void end_of_media_check(VideoState* is);
void handle_seek_event(VideoState* is, const EngineEvent& event);

// Pushes an event into the playback's own queue.
void push_event(VideoState* is, uint32_t type, int code = 0);
