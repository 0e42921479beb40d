#pragma once
// A streaming reader of multipart/form-data bodies: the body arrives in blocks of any size and
// each part's content goes to the delegate as it comes, so an upload is never held whole in
// memory. The delimiter is searched for a block at a time, not a byte at a time.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class MultipartReaderDelegate {
public:
    virtual ~MultipartReaderDelegate() = default;
    // `filename` is the raw "filename" parameter of the part's Content-Disposition; nothing
    // when the part has none (a plain form field).
    virtual void processStartOfPartWithHeader(const std::string& filename, bool hasFilename) = 0;
    // False makes the reader give up the body.
    virtual bool processContentWithHeader(const char* data, size_t length) = 0;
    virtual void processEndOfPartWithHeader() = 0;
};

class MultipartReader {
public:
    // Longest header block of one part, and most parts in one body.
    static constexpr size_t kMaxPartHeaderBytes = 16 * 1024;
    static constexpr size_t kMaxParts = 10000;

    MultipartReader(const std::string& boundary, MultipartReaderDelegate& delegate);

    // Reads the next block of the body; false once the body is malformed, over a limit, or
    // the delegate gave up: the rest of the body is then of no use.
    [[nodiscard]] bool feed(const char* data, size_t size);
    // Whether the closing delimiter has been read.
    bool finished() const { return state_ == State::Epilogue; }

    // The "filename" parameter of a part's header block; nothing when there is none.
    static std::optional<std::string> filenameOfPart(const std::string& headers);
    // The parameter `name` (any case) of a header value such as `form-data; name="a"; b=c`;
    // nothing when it is missing or its quoted string never closes. The value ends at the first
    // line break outside quotes. A backslash escapes only a quote: browsers send the
    // backslashes of a Windows path as they are.
    static std::optional<std::string> headerParameter(std::string_view value, std::string_view name);

private:
    enum class State { Preamble, Content, AfterDelimiter, Headers, Epilogue, Failed };

    // Scans content (or preamble) for the delimiter; returns the bytes used.
    size_t scanContent(const char* data, size_t size);
    size_t readAfterDelimiter(const char* data, size_t size);
    size_t readHeaders(const char* data, size_t size);
    void emit(const char* data, size_t size);

    std::string delimiter_; // CR LF "--" boundary
    MultipartReaderDelegate& delegate_;
    State state_ = State::Preamble;
    std::string carry_; // held-back bytes that may start the delimiter
    std::string pending_; // the bytes after a delimiter, or a part's header block
    size_t parts_ = 0;
};
