#pragma once
// Functions the engine's modules call on each other.

#include "player/engine/PlayerEngine.h"
#include "player/engine/VideoState.h"

// Threads.
void demux_thread(VideoState* is);
// A seek was asked for or the playback is torn down: the demux thread stops resting.
void wake_demux(VideoState* is);
// The video decoder took a packet: a resting demux thread reads again at once when the pictures
// queued fell short of the read-ahead (a decoder skipping to an exact seek's time takes them
// faster than the demux thread's rests).
void video_packet_taken(VideoState* is);
// Why a playback whose input failed for good ends: a network input that played something lost
// its server; anything else cannot be read from where it is.
PlaybackFailure broken_input_failure(const VideoState* is);
void video_decode_thread(VideoState* is);
void subtitle_decode_thread(VideoState* is);
// Frees the decoded subtitles waiting to be shown.
void subpictures_purge(VideoState* is);
// The same under subpq_mutex.
void subpictures_purge_locked(VideoState* is);
// Frees the oldest decoded subtitle; under subpq_mutex, with one queued.
void subpicture_drop_oldest(VideoState* is);
void refresh_timer_thread(VideoState* is);
// Has the engine thread refresh now rather than at the timer's next tick.
void wake_refresh(VideoState* is);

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
// Asks for an exact seek to a share of the duration, `clock` being where the playback stands.
void seek_to_percent(VideoState* is, int percent, double clock);
// Queues a seek event; the refresh knows a seek is coming until handle_seek_event has taken it.
void push_seek_event(VideoState* is, uint32_t type, int code = 0);

// The wait of the sound for the picture of the start or of a seek (PictureWait.cpp); under the
// playback lock. From now on the next picture of `video` is awaited.
void await_picture(VideoState* is, const AVStream* video);
// The picture at `pts` (NOPTS: none is coming) was seen at `seen_at` (the engine's clock): sound
// and pictures go on from there.
void end_picture_wait(VideoState* is, int serial, double pts, int64_t pos, double seen_at);
// Whether the refresh holds the picture shown while the display has not yet shown it.
bool picture_wait_holds(VideoState* is, int serial);
// The awaited picture was handed to the display at `drawn_at`: the wait ends then, or once the
// display counts it among the pictures it showed (`shown_later`; `seen_before` is the count
// before it).
void awaited_picture_drawn(
    VideoState* is, int serial, double pts, int64_t pos, double drawn_at, bool shown_later, unsigned seen_before);

// The descriptions of the last audio and last video stream of `ic` ("AAC 2ch 44100hz ",
// "H264 320x240 "), each empty when there is no such stream.
void describe_streams(const AVFormatContext* ic, char audio[MEDIA_INFO_SIZE], char video[MEDIA_INFO_SIZE]);
// What a playback leaves for its record (EndedPlayback.h): forgotten as a playback starts, kept
// as it ends, with the playback still whole.
void forget_ended_playback();
void keep_ended_playback(VideoState* is);

// Pushes an event into the playback's own queue.
void push_event(VideoState* is, uint32_t type, int code = 0);
