/*
 * Replaces libav's log callback once per process; messages are formatted, redacted and written to
 * stderr one at a time.
 */
#include "player/engine/EngineLog.h"
#include "player/engine/UrlRedaction.h"

#include <cstdio>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr int LOG_LINE_SIZE = 1024;

void redacting_callback(void* avcl, int level, const char* format, va_list args)
{
    // A custom callback gets messages of every level, so it filters them itself.
    if (level > av_log_get_level())
        return;
    static std::mutex mutex;
    // Carries over whether the next message starts a line; guarded by the mutex.
    static int print_prefix = 1;
    char line[LOG_LINE_SIZE];
    std::lock_guard lock(mutex);
    av_log_format_line2(avcl, level, format, args, line, sizeof line, &print_prefix);
    fputs(redact_urls_in_text(line).c_str(), stderr);
}

} // namespace

void engine_log_install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_flags(AV_LOG_SKIP_REPEATED);
        av_log_set_callback(redacting_callback);
    });
}
