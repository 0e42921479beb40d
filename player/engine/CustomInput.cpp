/*
 * Wraps an smb or mms connection in a read-only AVIOContext, so that the demuxer reads it like a
 * local file. Opening picks the protocol from the URL, connects, and hands a heap-held state to
 * the context, whose read and seek callbacks get it back on each call. Smb calls share one client,
 * so each takes its lock and runs through the abandonable runner; mms calls run directly on the
 * caller's thread. Closing takes the state back and must come last.
 */
#include "player/engine/CustomInput.h"
#include "player/engine/InputInterrupt.h"
#include "player/engine/MmsSocketIO.h"
#include "player/engine/SmbClientCalls.h"
#include "player/engine/SmbClientContext.h"
#include "player/engine/UrlRedaction.h"

#include <libmms/mms.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace {

// One input. The smb calls run where the engine can stop waiting for them (run_abandonable);
// once one was left running, the file belongs to it and is closed after it.
struct CustomInput {
    CustomInputKind kind = CustomInputKind::None;
    // A copy, so the caller's struct need not outlive the open.
    AVIOInterruptCB interrupt {};
    int fd = -1;
    bool abandoned = false;
    mms_t* mms = nullptr;
    mms_io_t io {};
    // Smb only: measured once at open, so a file that grows later keeps its first size.
    int64_t size = -1;
};

// The pointer leads into the input itself, which stays at one heap address from open to close.
const AVIOInterruptCB* interrupt_of(CustomInput* input)
{
    return input->interrupt.callback ? &input->interrupt : nullptr;
}

// The outcome of one smb call, owned jointly by the engine and the call's thread.
struct SmbResult {
    // A byte count, an offset or a file size, depending on the call; negative means failure, with
    // errno in `error`.
    int64_t value = -1;
    int error = 0;
    std::vector<uint8_t> bytes;
};

// A failure that left errno at 0 becomes EIO, since AVERROR(0) would read as success.
int smb_error(int error)
{
    return AVERROR(error ? error : EIO);
}

// Runs `call` for the input; false (and the input given up) when the engine stopped waiting.
bool smb_call(CustomInput* input, std::function<void()> call)
{
    if (run_abandonable(std::move(call), interrupt_of(input)))
        return true;
    // Never reset: later reads and seeks return AVERROR_EXIT at once, and the close goes to a
    // detached thread.
    input->abandoned = true;
    return false;
}

int smb_read(void* opaque, uint8_t* buffer, int size)
{
    auto* input = static_cast<CustomInput*>(opaque);
    if (input->abandoned)
        return AVERROR_EXIT;
    // The call fills its own bytes, not `buffer`: after an abandoned read the caller may free
    // `buffer` while the call still writes.
    auto result = std::make_shared<SmbResult>();
    result->bytes.resize(size_t(size));
    int fd = input->fd;
    if (!smb_call(input, [result, fd] {
            auto lock = smb_context_lock();
            // errno belongs to the thread, so it is cleared and saved here, on the thread that
            // makes the call.
            errno = 0;
            result->value = smb_client().read(fd, result->bytes.data(), result->bytes.size());
            result->error = errno;
        }))
        return AVERROR_EXIT;
    // The library expects AVERROR_EOF at the end of the data, not a count of 0.
    if (result->value == 0)
        return AVERROR_EOF;
    if (result->value < 0)
        return smb_error(result->error);
    memcpy(buffer, result->bytes.data(), size_t(result->value));
    return int(result->value);
}

int64_t smb_seek(void* opaque, int64_t position, int whence)
{
    auto* input = static_cast<CustomInput*>(opaque);
    // A size query moves nothing and needs no server, so it is answered even for an abandoned
    // input.
    if (whence & AVSEEK_SIZE)
        return input->size >= 0 ? input->size : AVERROR(ENOSYS);
    if (input->abandoned)
        return AVERROR_EXIT;
    whence &= ~AVSEEK_FORCE;
    auto result = std::make_shared<SmbResult>();
    int fd = input->fd;
    if (!smb_call(input, [result, fd, position, whence] {
            auto lock = smb_context_lock();
            errno = 0;
            result->value = smb_client().lseek(fd, off_t(position), whence);
            result->error = errno;
        }))
        return AVERROR_EXIT;
    return result->value < 0 ? smb_error(result->error) : result->value;
}

int mms_input_read(void* opaque, uint8_t* buffer, int size)
{
    auto* input = static_cast<CustomInput*>(opaque);
    int n = mms_read(&input->io, input->mms, reinterpret_cast<char*>(buffer), size);
    if (n == 0)
        return AVERROR_EOF;
    // A negative count does not tell a stop from a broken connection, so the interrupt is asked
    // again.
    if (n < 0)
        return input_interrupted(interrupt_of(input)) ? AVERROR_EXIT : AVERROR(EIO);
    return n;
}

int64_t mms_input_seek(void* opaque, int64_t position, int whence)
{
    auto* input = static_cast<CustomInput*>(opaque);
    if (whence & AVSEEK_SIZE)
        return int64_t(mms_get_length(input->mms));
    whence &= ~AVSEEK_FORCE;
    int64_t target = position;
    // Relative seeks are turned into absolute ones: at position 1000, an offset of -200 gives 800.
    // A target before the start is refused with EINVAL.
    if (whence == SEEK_CUR)
        target = int64_t(mms_get_current_pos(input->mms)) + position;
    else if (whence == SEEK_END)
        target = int64_t(mms_get_length(input->mms)) + position;
    if (target < 0)
        return AVERROR(EINVAL);
    mms_off_t result = mms_seek(&input->io, input->mms, mms_off_t(target), SEEK_SET);
    return result < 0 ? AVERROR(EIO) : int64_t(result);
}

int open_smb(CustomInput* input, const char* url)
{
    if (!smb_context_initialized()) {
        fprintf(stderr, "smb open %s: no SMB client context\n", redact_url(url).c_str());
        return AVERROR(EINVAL);
    }
    fprintf(stdout, "smb open %s\n", redact_url(url).c_str());
    auto result = std::make_shared<SmbResult>();
    auto opened = std::make_shared<int>(-1);
    // The URL is copied because the call may outlive the caller's string.
    auto open = [result, opened, name = std::string(url)] {
        auto lock = smb_context_lock();
        errno = 0;
        int fd = smb_client().open(name.c_str(), O_RDONLY, 0644);
        if (fd < 0) {
            result->error = errno;
            return;
        }
        // Seeking to the end gives the size; the rewind must then land on 0, where the context
        // assumes its first read starts.
        off_t end = smb_client().lseek(fd, 0, SEEK_END);
        if (end < 0 || smb_client().lseek(fd, 0, SEEK_SET) != 0) {
            // Saved before the close, which may change errno.
            result->error = errno;
            smb_client().close(fd);
            return;
        }
        *opened = fd;
        result->value = end;
    };
    // A file that opens after the engine stopped waiting is closed at once.
    auto close_late = [opened] {
        if (*opened < 0)
            return;
        auto lock = smb_context_lock();
        smb_client().close(*opened);
    };
    if (!run_abandonable(open, interrupt_of(input), close_late))
        return AVERROR_EXIT;
    if (*opened < 0)
        return smb_error(result->error);
    input->fd = *opened;
    input->size = result->value;
    return 0;
}

int open_mms(CustomInput* input, const char* url)
{
    fprintf(stdout, "mms open %s\n", redact_url(url).c_str());
    input->io = mms_socket_io(interrupt_of(input));
    input->mms = mms_connect(&input->io, nullptr, url, 1);
    if (!input->mms)
        return input_interrupted(interrupt_of(input)) ? AVERROR_EXIT : AVERROR(ECONNREFUSED);
    fprintf(stdout, "mms Connect OK\n");
    return 0;
}

void close_handle(CustomInput* input)
{
    // Blocks the caller for the whole delay, whatever the kind of input.
    usleep(CUSTOM_INPUT_CLOSE_DELAY_US);
    if (input->kind == CustomInputKind::Smb && input->fd >= 0) {
        auto close = [fd = input->fd] {
            auto lock = smb_context_lock();
            smb_client().close(fd);
        };
        // A call left running holds the client; the file is closed once it has ended.
        if (input->abandoned)
            run_detached(close);
        else
            close();
    } else if (input->kind == CustomInputKind::Mms && input->mms) {
        mms_close(input->mms);
    }
}

} // namespace

CustomInputKind custom_input_kind(const char* url)
{
    if (!url)
        return CustomInputKind::None;
    if (strncasecmp(url, "smb://", 6) == 0)
        return CustomInputKind::Smb;
    if (strncasecmp(url, "mms://", 6) == 0)
        return CustomInputKind::Mms;
    return CustomInputKind::None;
}

int custom_input_open(const char* url, AVIOContext** out, const AVIOInterruptCB* interrupt)
{
    *out = nullptr;
    auto input = std::make_unique<CustomInput>();
    input->kind = custom_input_kind(url);
    if (interrupt)
        input->interrupt = *interrupt;
    int ret = input->kind == CustomInputKind::Smb ? open_smb(input.get(), url)
        : input->kind == CustomInputKind::Mms     ? open_mms(input.get(), url)
                                                  : AVERROR(EINVAL);
    // A failed open leaves no handle behind, so freeing the state is enough.
    if (ret < 0)
        return ret;
    auto* buffer = static_cast<uint8_t*>(av_malloc(CUSTOM_INPUT_BUFFER_SIZE));
    bool smb = input->kind == CustomInputKind::Smb;
    AVIOContext* io = buffer ? avio_alloc_context(buffer, CUSTOM_INPUT_BUFFER_SIZE, 0, input.get(),
                          smb ? smb_read : mms_input_read, nullptr, smb ? smb_seek : mms_input_seek)
                             : nullptr;
    if (!io) {
        // Also reached with a null buffer, which av_free accepts.
        av_free(buffer);
        close_handle(input.get());
        return AVERROR(ENOMEM);
    }
    // From here the context's opaque pointer is the only owner, until custom_input_close.
    input.release();
    *out = io;
    return 0;
}

void custom_input_close(AVIOContext** io)
{
    // Null is accepted, so a playback that had no custom input can call this too.
    if (!io || !*io)
        return;
    std::unique_ptr<CustomInput> input(static_cast<CustomInput*>((*io)->opaque));
    close_handle(input.get());
    // Freed through the context, because the library may have replaced the buffer given at open,
    // and avio_context_free does not free it.
    av_freep(&(*io)->buffer);
    avio_context_free(io);
}
