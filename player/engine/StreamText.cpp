#include "player/engine/StreamText.h"

#include <cstdio>
#include <cstring>
#include <string>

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

namespace {

// Event line fields: ReadOrder,Layer,Style,Name,MarginL,MarginR,MarginV,Effect,Text.
constexpr int STYLE_FIELD = 2;
constexpr int TEXT_FIELD = 8;

// Where field `index` of an event line starts; null when the line has fewer fields.
const char* event_field(const char* ass, int index)
{
    const char* p = ass;
    for (int commas = 0; p && commas < index; commas++) {
        p = strchr(p, ',');
        if (p)
            p++;
    }
    return p;
}

} // namespace

bool subtitle_event_text(const char* ass, char* out, size_t size)
{
    const char* p = ass ? event_field(ass, TEXT_FIELD) : nullptr;
    if (!p)
        return false;
    size_t len = strcspn(p, "\r\n");
    if (len == 0)
        return false;
    copy_bounded(out, size, p, len);
    return true;
}

AssStyles subtitle_track_styles(const AVCodecContext* decoder)
{
    if (decoder->subtitle_header && decoder->subtitle_header_size > 0)
        return AssStyles::fromScript({ reinterpret_cast<const char*>(decoder->subtitle_header),
            static_cast<size_t>(decoder->subtitle_header_size) });
    return {};
}

void apply_event_styles(AVSubtitle* sub, const AssStyles& styles)
{
    for (unsigned i = 0; i < sub->num_rects; i++) {
        AVSubtitleRect* rect = sub->rects[i];
        const char* style = rect->ass ? event_field(rect->ass, STYLE_FIELD) : nullptr;
        const char* text = style ? event_field(style, TEXT_FIELD - STYLE_FIELD) : nullptr;
        // A line without text stays one.
        if (!text || strcspn(text, "\r\n") == 0)
            continue;
        const std::string switches = styles.switchesFor({ style, strcspn(style, ",") });
        if (switches.empty())
            continue;
        std::string line(rect->ass, size_t(text - rect->ass));
        line.append(switches).append(text);
        if (char* styled = av_strdup(line.c_str())) {
            av_free(rect->ass);
            rect->ass = styled;
        }
    }
}
