#pragma once
// What the upload server's multipart reader must hold for any request: the fuzz target traps
// when it does not, and the test suite replays the corpus through the same check.
//
// Input: the Content-Type value, a line feed, one byte choosing the block size, then the body.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "network/UI/MultipartReader.h"

namespace netfuzz {

// The reader's calls written down in order, with the order checked as they come.
class MultipartRecorder : public MultipartReaderDelegate {
public:
    void processStartOfPartWithHeader(const std::string& filename, bool hasFilename) override
    {
        sound_ = sound_ && !open_;
        open_ = true;
        events_ += hasFilename ? "<F" + filename + ">" : std::string("<>");
    }
    bool processContentWithHeader(const char* data, size_t length) override
    {
        sound_ = sound_ && open_;
        events_.append(data, length);
        content_ += length;
        return true;
    }
    void processEndOfPartWithHeader() override
    {
        sound_ = sound_ && open_;
        open_ = false;
        events_ += "</>";
    }

    bool sound() const { return sound_; }
    size_t content() const { return content_; }
    const std::string& events() const { return events_; }

private:
    bool open_ = false;
    bool sound_ = true;
    size_t content_ = 0;
    std::string events_;
};

// Reads `body` in blocks of `block` bytes; false once the reader gave up.
inline bool readInBlocks(
    const std::string& boundary, std::string_view body, size_t block, MultipartRecorder& recorder, bool& finished)
{
    MultipartReader reader(boundary, recorder);
    bool accepted = true;
    for (size_t at = 0; accepted && at < body.size(); at += block)
        accepted = reader.feed(body.data() + at, std::min(block, body.size() - at));
    finished = reader.finished();
    return accepted;
}

// A part's content never exceeds the body, starts and ends alternate, and the blocks the body
// arrives in change nothing that is read.
inline bool multipartIsSound(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t lineEnd = input.find('\n');
    if (lineEnd == std::string_view::npos || lineEnd + 1 >= input.size())
        return true;
    const std::string contentType(input.substr(0, lineEnd));
    std::optional<std::string> boundary = MultipartReader::headerParameter(contentType, "boundary");
    if (!boundary || boundary->empty())
        return true;
    const size_t block = 1 + static_cast<uint8_t>(input[lineEnd + 1]) % 64;
    const std::string_view body = input.substr(lineEnd + 2);

    MultipartRecorder whole;
    bool wholeFinished = false;
    const bool wholeAccepted = readInBlocks(*boundary, body, body.size() + 1, whole, wholeFinished);
    MultipartRecorder pieces;
    bool piecesFinished = false;
    const bool piecesAccepted = readInBlocks(*boundary, body, block, pieces, piecesFinished);

    if (!whole.sound() || !pieces.sound() || whole.content() > body.size() || pieces.content() > body.size())
        return false;
    if (wholeAccepted != piecesAccepted)
        return false;
    return !wholeAccepted || (wholeFinished == piecesFinished && whole.events() == pieces.events());
}

} // namespace netfuzz
