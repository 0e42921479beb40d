#pragma once
// Why a playback ended before its media did, in the terms the screens tell the user; the log
// carries the decoding library's own words.

enum class PlaybackFailure {
    none = 0,
    // The data is not a movie the library can read.
    unreadable,
    // No such file, or no such item on the server.
    notFound,
    // The server has not answered, or let nothing be played, within the time limit.
    noAnswer,
    // No server answers at the address.
    unreachable,
    // A container, codec or protocol the library does not play.
    unsupported,
    // The input broke off and cannot go on.
    connectionLost,
};

// The failure a decoding-library error code stands for; `network`: the input is a URL.
PlaybackFailure failure_for_error(int averror, bool network);
