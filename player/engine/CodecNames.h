#pragma once
// Display names of codecs, looked up by the library's codec id.

#include <cstdint>

extern "C" {
#include <libavcodec/codec_id.h>
}

// The name shown in media information ("H264", "AAC"); "Unknown" when the library has none.
const char* codec_table_name(AVCodecID id);
