#pragma once
// Text made a piece at a time and sent as it is made, so that a listing of a large folder is
// never held whole: the transfer servers ask for the next piece only once the socket has taken
// the last one.

#include <cstddef>
#include <string>

class StreamedText {
public:
    virtual ~StreamedText() = default;
    // Appends the next piece to `out`: whole lines or rows, stopping once `out` holds at least
    // `want` bytes. False once the end has been appended; later calls append nothing.
    virtual bool appendNext(std::string& out, size_t want) = 0;

    // Everything that is left, as one string.
    std::string drain();
};
