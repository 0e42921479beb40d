#pragma once
// Inputs the library cannot open by itself: "smb://" through the shared SMB client context and
// "mms://" through libmms. Each becomes an AVIOContext chosen by the URL's scheme. Both can be
// stopped while they wait for a server.

#include <cstdint>

extern "C" {
#include <libavformat/avio.h>
}

// Sizes of the I/O buffers handed to the library.
constexpr int CUSTOM_INPUT_BUFFER_SIZE = 65536;
// Closing waits this long first so the last reads of the server settle.
constexpr int CUSTOM_INPUT_CLOSE_DELAY_US = 200000;

enum class CustomInputKind { None, Smb, Mms };
CustomInputKind custom_input_kind(const char* url);

// Opens `url` when its scheme is one of ours: 0 with *out set, negative (an AVERROR) on failure.
// Every wait on the server looks at `interrupt` (the playback's), and gives up with AVERROR_EXIT
// when it asks to; a call of libsmbclient that cannot be interrupted is left to end on its own.
int custom_input_open(const char* url, AVIOContext** out, const AVIOInterruptCB* interrupt = nullptr);
// Closes the input and frees the context; *io becomes null.
void custom_input_close(AVIOContext** io);
