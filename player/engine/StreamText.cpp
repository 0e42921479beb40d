#include "player/engine/StreamText.h"

#include <cstdio>
#include <cstring>

void copy_bounded(char* dst, size_t size, const char* src, size_t length)
{
    if (size == 0)
        return;
    if (length >= size) {
        length = size - 1;
        // Do not leave half of a multi-byte character at the end.
        while (length > 0 && (static_cast<unsigned char>(src[length]) & 0xC0) == 0x80)
            length--;
    }
    memcpy(dst, src, length);
    dst[length] = 0;
}

void stream_metadata_text(const AVDictionary* metadata, char* name, size_t size)
{
    // Only the title names a track: containers add statistics and handler entries to every stream.
    const AVDictionaryEntry* title = av_dict_get(metadata, "title", nullptr, 0);
    if (!title)
        return;
    const char* separators = "\b\n\v\f\r";
    // The last non-empty line of the title.
    const char* p = title->value;
    while (*p) {
        size_t len = strcspn(p, separators);
        if (len > 0)
            copy_bounded(name, size, p, len);
        p += len;
        if (*p)
            p++;
    }
}

bool subtitle_event_text(const char* ass, char* out, size_t size)
{
    if (!ass)
        return false;
    const char* p = ass;
    for (int commas = 0; commas < 8; commas++) {
        p = strchr(p, ',');
        if (!p)
            return false;
        p++;
    }
    size_t len = strcspn(p, "\r\n");
    if (len == 0)
        return false;
    copy_bounded(out, size, p, len);
    return true;
}
