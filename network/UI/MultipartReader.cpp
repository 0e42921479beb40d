/*
 * Splits a multipart body into parts with a state machine that survives block borders anywhere.
 * feed hands the unread bytes to the step for the current state, and each step returns how many it
 * used. Content runs up to a delimiter, the bytes after it choose between another part and the
 * end, and a header block leads back to content. What a step cannot decide yet waits in carry_
 * (content) or pending_ (after a delimiter, and headers). Failed is final, and a part whose
 * content the delegate refuses gets no end call.
 */
#include "network/UI/MultipartReader.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

constexpr const char* kDisposition = "content-disposition:";

// The longest tail of `data` that is a proper beginning of `delimiter`.
size_t heldBackLength(const char* data, size_t size, const std::string& delimiter)
{
    // A whole delimiter would have been found by the search, so one byte less is the most to hold
    // back. The longest match must win, or bytes that begin a delimiter would go out as content:
    // for "\r\n--X", the block "ab\r\n" holds back 2 bytes.
    const size_t longest = std::min(size, delimiter.size() - 1);
    for (size_t length = longest; length > 0; --length)
        if (std::memcmp(data + size - length, delimiter.data(), length) == 0)
            return length;
    return 0;
}

bool startsWithNoCase(const std::string& text, size_t at, const char* word)
{
    const size_t length = std::strlen(word);
    return text.size() >= at + length && strncasecmp(text.c_str() + at, word, length) == 0;
}

} // namespace

MultipartReader::MultipartReader(const std::string& boundary, MultipartReaderDelegate& delegate)
    : delimiter_("\r\n--" + boundary)
    , delegate_(delegate)
{
    // The first delimiter may open the body without a line break before it.
    carry_ = "\r\n";
}

bool MultipartReader::feed(const char* data, size_t size)
{
    // A step may use no bytes when scanContent has just let go of carry_; the next turn then scans
    // the same data without it, so the loop still moves on.
    while (size > 0 && state_ != State::Failed) {
        size_t used = 0;
        switch (state_) {
        case State::Preamble:
        case State::Content:
            used = scanContent(data, size);
            break;
        case State::AfterDelimiter:
            used = readAfterDelimiter(data, size);
            break;
        case State::Headers:
            used = readHeaders(data, size);
            break;
        case State::Epilogue:
            used = size;
            break;
        case State::Failed:
            break;
        }
        data += used;
        size -= used;
    }
    return state_ != State::Failed;
}

void MultipartReader::emit(const char* data, size_t size)
{
    // Preamble bytes pass through here too and are dropped, as only the Content state reaches the
    // delegate.
    if (state_ == State::Content && size > 0 && !delegate_.processContentWithHeader(data, size))
        state_ = State::Failed;
}

size_t MultipartReader::scanContent(const char* data, size_t size)
{
    if (!carry_.empty()) {
        // A delimiter may begin in the bytes held back from the last block.
        const size_t take = std::min(size, delimiter_.size());
        std::string joined = carry_ + std::string(data, take);
        const char* found
            = static_cast<const char*>(memmem(joined.data(), joined.size(), delimiter_.data(), delimiter_.size()));
        if (found) {
            const size_t at = static_cast<size_t>(found - joined.data());
            emit(joined.data(), at);
            // The carried bytes were counted as used in an earlier block, so they come off. With
            // the delimiter "\r\n--X", the carry "\r\n-" and the data "-Xabc", the match is at 0
            // and 0 + 5 - 3 = 2 bytes of this block are used.
            const size_t used = at + delimiter_.size() - carry_.size();
            carry_.clear();
            // A refusal in emit has already changed the state, so neither the end call nor the
            // next state may follow it. After the preamble there is no part to end.
            if (state_ == State::Content)
                delegate_.processEndOfPartWithHeader();
            if (state_ != State::Failed)
                state_ = State::AfterDelimiter;
            return used;
        }
        if (take < delimiter_.size()) {
            // Still too few bytes to tell: keep what may begin the delimiter.
            const size_t held = heldBackLength(joined.data(), joined.size(), delimiter_);
            emit(joined.data(), joined.size() - held);
            carry_.assign(joined, joined.size() - held, held);
            return size;
        }
        // A full delimiter length of new data was joined and nothing matched, so no delimiter
        // begins in the carried bytes: they are content. Returning 0 leaves the block itself to
        // the search below.
        emit(carry_.data(), carry_.size());
        carry_.clear();
        return 0;
    }
    const char* found = static_cast<const char*>(memmem(data, size, delimiter_.data(), delimiter_.size()));
    if (found) {
        const size_t at = static_cast<size_t>(found - data);
        emit(data, at);
        if (state_ == State::Content)
            delegate_.processEndOfPartWithHeader();
        if (state_ != State::Failed)
            state_ = State::AfterDelimiter;
        return at + delimiter_.size();
    }
    const size_t held = heldBackLength(data, size, delimiter_);
    emit(data, size - held);
    carry_.assign(data + size - held, held);
    return size;
}

size_t MultipartReader::readAfterDelimiter(const char* data, size_t size)
{
    // "--" closes the body; otherwise optional blanks and CR LF open the next part.
    size_t used = 0;
    while (used < size) {
        // Bytes are taken singly, so that nothing past the line break or the closing "--" is
        // swallowed; pending_ keeps an unfinished line for the next block.
        pending_ += data[used++];
        if (pending_ == "--") {
            pending_.clear();
            state_ = State::Epilogue;
            return used;
        }
        if (pending_.size() >= 2 && pending_.compare(pending_.size() - 2, 2, "\r\n") == 0) {
            // Only blanks may stand before the CR LF: its CR has to be the first character that is
            // not a blank.
            if (pending_.find_first_not_of(" \t") != pending_.size() - 2) {
                state_ = State::Failed;
                return used;
            }
            pending_.clear();
            if (++parts_ > kMaxParts) {
                state_ = State::Failed;
                return used;
            }
            state_ = State::Headers;
            return used;
        }
        // Two bytes may still become "--" or CR LF, so other characters are judged from the third
        // on. A CR passes here because its LF may be the next byte.
        if (pending_.size() > 2 && pending_.find_first_not_of(" \t\r") != std::string::npos) {
            state_ = State::Failed;
            return used;
        }
        // Blanks alone could otherwise go on without end and grow pending_.
        if (pending_.size() > 64) {
            state_ = State::Failed;
            return used;
        }
    }
    return used;
}

size_t MultipartReader::readHeaders(const char* data, size_t size)
{
    // The block ends with an empty line; a part without headers starts with it.
    const size_t before = pending_.size();
    // Bounds pending_ at the limit plus 4 bytes, however large the block. A longer block than the
    // limit fails below, so each call starts with room left and uses at least one byte.
    const size_t room = kMaxPartHeaderBytes + 4 > before ? kMaxPartHeaderBytes + 4 - before : 0;
    pending_.append(data, std::min(size, room));
    size_t end = std::string::npos;
    if (pending_.compare(0, 2, "\r\n") == 0)
        end = 0;
    else if (size_t at = pending_.find("\r\n\r\n", before >= 3 ? before - 3 : 0); at != std::string::npos)
        end = at + 2;
    if (end == std::string::npos) {
        if (pending_.size() > kMaxPartHeaderBytes)
            state_ = State::Failed;
        return pending_.size() - before;
    }
    const std::string headers = pending_.substr(0, end);
    // Bytes appended past the empty line are content and stay unused, to be read again from the
    // block. With "A: b\r\n\r" pending (7 bytes) and "\nxyz" arriving, end is 6 and 6 + 2 - 7 = 1
    // byte is used.
    const size_t used = end + 2 - before;
    pending_.clear();
    std::optional<std::string> filename = filenameOfPart(headers);
    state_ = State::Content;
    delegate_.processStartOfPartWithHeader(filename.value_or(""), filename.has_value());
    return used;
}

std::optional<std::string> MultipartReader::filenameOfPart(const std::string& headers)
{
    size_t line = 0;
    while (line < headers.size()) {
        size_t end = headers.find("\r\n", line);
        if (end == std::string::npos)
            end = headers.size();
        // The header runs on past its line when a quoted name holds a line break: the name is
        // then seen whole, and refused, rather than cut short.
        if (startsWithNoCase(headers, line, kDisposition))
            return headerParameter(std::string_view(headers).substr(line + std::strlen(kDisposition)), "filename");
        line = end + 2;
    }
    return std::nullopt;
}

std::optional<std::string> MultipartReader::headerParameter(std::string_view value, std::string_view name)
{
    constexpr const char* kParameterEnd = ";\r\n";
    // Skips the leading value, such as form-data. At each turn `at` stands on the semicolon before
    // a parameter; a line break or the end stops the loop.
    size_t at = value.find_first_of(kParameterEnd);
    while (at != std::string_view::npos && value[at] == ';') {
        at = value.find_first_not_of(" \t", at + 1);
        if (at == std::string_view::npos)
            break;
        const size_t equals = value.find_first_of("=;\r\n", at);
        if (equals == std::string_view::npos || value[equals] != '=') {
            at = equals; // a parameter without a value
            continue;
        }
        std::string_view key = value.substr(at, equals - at);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.remove_suffix(1);
        size_t pos = std::min(value.find_first_not_of(" \t", equals + 1), value.size());
        std::string parameter;
        if (pos < value.size() && value[pos] == '"') {
            bool closed = false;
            // Semicolons and line breaks inside quotes belong to the value. After the closing
            // quote the loop steps once more, which leaves pos just past it.
            for (++pos; pos < value.size() && !closed; ++pos) {
                if (value[pos] == '"') {
                    closed = true;
                    continue;
                }
                if (value[pos] == '\\' && pos + 1 < value.size() && value[pos + 1] == '"')
                    ++pos;
                parameter += value[pos];
            }
            if (!closed)
                return std::nullopt;
        } else {
            const size_t stop = std::min(value.find_first_of(kParameterEnd, pos), value.size());
            parameter = value.substr(pos, stop - pos);
            while (!parameter.empty() && (parameter.back() == ' ' || parameter.back() == '\t'))
                parameter.pop_back();
            pos = stop;
        }
        // The lengths must agree, so "filename*" does not pass for "filename". The first match
        // wins.
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0)
            return parameter;
        at = value.find_first_of(kParameterEnd, pos);
    }
    return std::nullopt;
}
