#pragma once
// The reply of one download on its way to a destination file. The bytes go into a temporary
// file in a private folder of the temporary directory (mkdtemp, O_EXCL), never into the
// destination itself; `place` then puts them there by the system's one resume rule: a reply
// from the first byte replaces the destination, a reply that continues it is appended (only
// while the destination still ends where the reply starts). Whatever happens, the temporary
// folder is gone when the object is. As a connection's body sink it is written on the
// transfer's thread; open, place and discard run only while no transfer writes to it.

#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLError.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class ReceivedFile : public foundation::URLConnectionBodySink {
public:
    explicit ReceivedFile(std::string destination);
    ~ReceivedFile() override;
    ReceivedFile(const ReceivedFile&) = delete;
    ReceivedFile& operator=(const ReceivedFile&) = delete;

    const std::string& destination() const { return destination_; }
    bool isOpen() const { return fd_ >= 0; }
    int64_t bytesWritten() const { return written_; }

    // Creates the temporary file; false with `error` set when it cannot be made.
    bool open(foundation::URLError* error);
    bool write(const void* data, std::size_t size, foundation::URLError* error);
    bool receiveBody(const void* data, std::size_t size, foundation::URLError* error) override
    {
        return write(data, size, error);
    }
    // Puts what was written into the destination. `replyStart` is where the reply's first byte
    // belongs in the file (0, or the destination's size for a reply that continues it).
    // `partial` for a reply cut short: one from the first byte that is shorter than the file
    // already there leaves that file alone. False with `error` set when the destination could
    // not be written; it then holds what it held before.
    bool place(int64_t replyStart, bool partial, foundation::URLError* error);
    // Drops what was written.
    void discard();

    // The domain of the file errors above.
    static constexpr const char* kFileErrorDomain = "NSPOSIXErrorDomain";
    // Appending copies this much at a time.
    static constexpr std::size_t kAppendChunkBytes = 524288;

private:
    bool replaceDestination(foundation::URLError* error);
    bool appendToDestination(int64_t offset, foundation::URLError* error);

    std::string destination_;
    std::string folder_;
    std::string path_;
    int fd_ = -1;
    // Read by the main thread while the transfer's thread writes.
    std::atomic<int64_t> written_ { 0 };
};

// The size of the file at `path` (links followed), or -1 when there is none.
int64_t file_size_at(const std::string& path);
