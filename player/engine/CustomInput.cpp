#include "player/engine/CustomInput.h"
#include "player/engine/SmbClientContext.h"
#include "player/engine/UrlRedaction.h"

#include <libmms/mms.h>
#include <libsmbclient.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace {

struct CustomInput {
    CustomInputKind kind = CustomInputKind::None;
    int fd = -1;
    mms_t* mms = nullptr;
    int64_t size = -1;
};

int smb_read(void* opaque, uint8_t* buffer, int size)
{
    auto* input = static_cast<CustomInput*>(opaque);
    auto lock = smb_context_lock();
    ssize_t n = smbc_read(input->fd, buffer, size_t(size));
    if (n == 0)
        return AVERROR_EOF;
    return n < 0 ? AVERROR(errno ? errno : EIO) : int(n);
}

int64_t smb_seek(void* opaque, int64_t position, int whence)
{
    auto* input = static_cast<CustomInput*>(opaque);
    if (whence & AVSEEK_SIZE)
        return input->size >= 0 ? input->size : AVERROR(ENOSYS);
    whence &= ~AVSEEK_FORCE;
    auto lock = smb_context_lock();
    off_t result = smbc_lseek(input->fd, off_t(position), whence);
    return result < 0 ? AVERROR(errno ? errno : EIO) : int64_t(result);
}

int mms_input_read(void* opaque, uint8_t* buffer, int size)
{
    auto* input = static_cast<CustomInput*>(opaque);
    int n = mms_read(nullptr, input->mms, reinterpret_cast<char*>(buffer), size);
    if (n == 0)
        return AVERROR_EOF;
    return n < 0 ? AVERROR(EIO) : n;
}

int64_t mms_input_seek(void* opaque, int64_t position, int whence)
{
    auto* input = static_cast<CustomInput*>(opaque);
    if (whence & AVSEEK_SIZE)
        return int64_t(mms_get_length(input->mms));
    whence &= ~AVSEEK_FORCE;
    int64_t target = position;
    if (whence == SEEK_CUR)
        target = int64_t(mms_get_current_pos(input->mms)) + position;
    else if (whence == SEEK_END)
        target = int64_t(mms_get_length(input->mms)) + position;
    if (target < 0)
        return AVERROR(EINVAL);
    mms_off_t result = mms_seek(nullptr, input->mms, mms_off_t(target), SEEK_SET);
    return result < 0 ? AVERROR(EIO) : int64_t(result);
}

int open_smb(CustomInput* input, const char* url)
{
    if (!smb_context_initialized()) {
        fprintf(stderr, "smb open %s: no SMB client context\n", redact_url(url).c_str());
        return AVERROR(EINVAL);
    }
    fprintf(stdout, "smb open %s\n", redact_url(url).c_str());
    auto lock = smb_context_lock();
    int fd = smbc_open(url, O_RDONLY, 0644);
    if (fd < 0)
        return AVERROR(errno ? errno : EIO);
    off_t end = smbc_lseek(fd, 0, SEEK_END);
    if (end < 0 || smbc_lseek(fd, 0, SEEK_SET) != 0) {
        int err = errno ? errno : EIO;
        smbc_close(fd);
        return AVERROR(err);
    }
    input->fd = fd;
    input->size = end;
    return 0;
}

int open_mms(CustomInput* input, const char* url)
{
    fprintf(stdout, "mms open %s\n", redact_url(url).c_str());
    input->mms = mms_connect(nullptr, nullptr, url, 1);
    if (!input->mms)
        return AVERROR(ECONNREFUSED);
    fprintf(stdout, "mms Connect OK\n");
    return 0;
}

void close_handle(CustomInput* input)
{
    usleep(CUSTOM_INPUT_CLOSE_DELAY_US);
    if (input->kind == CustomInputKind::Smb && input->fd >= 0) {
        auto lock = smb_context_lock();
        smbc_close(input->fd);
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

int custom_input_open(const char* url, AVIOContext** out)
{
    *out = nullptr;
    auto* input = new CustomInput;
    input->kind = custom_input_kind(url);
    int ret = input->kind == CustomInputKind::Smb ? open_smb(input, url)
        : input->kind == CustomInputKind::Mms     ? open_mms(input, url)
                                                  : AVERROR(EINVAL);
    if (ret < 0) {
        delete input;
        return ret;
    }
    auto* buffer = static_cast<uint8_t*>(av_malloc(CUSTOM_INPUT_BUFFER_SIZE));
    bool smb = input->kind == CustomInputKind::Smb;
    AVIOContext* io = buffer ? avio_alloc_context(buffer, CUSTOM_INPUT_BUFFER_SIZE, 0, input,
                          smb ? smb_read : mms_input_read, nullptr, smb ? smb_seek : mms_input_seek)
                             : nullptr;
    if (!io) {
        av_free(buffer);
        close_handle(input);
        delete input;
        return AVERROR(ENOMEM);
    }
    *out = io;
    return 0;
}

void custom_input_close(AVIOContext** io)
{
    if (!io || !*io)
        return;
    auto* input = static_cast<CustomInput*>((*io)->opaque);
    close_handle(input);
    delete input;
    av_freep(&(*io)->buffer);
    avio_context_free(io);
}
