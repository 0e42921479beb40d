/*
 * Reduces an FFmpeg error code to one of the reasons a playback can end with; the network flag
 * matters only for an I/O error.
 */
#include "player/engine/PlaybackFailure.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>

PlaybackFailure failure_for_error(int averror, bool network)
{
    switch (averror) {
    case AVERROR(ENOENT):
    case AVERROR(ENOTDIR):
    case AVERROR_HTTP_NOT_FOUND:
        return PlaybackFailure::notFound;
    case AVERROR_DEMUXER_NOT_FOUND:
    case AVERROR_DECODER_NOT_FOUND:
    case AVERROR_PROTOCOL_NOT_FOUND:
    case AVERROR_PATCHWELCOME:
        return PlaybackFailure::unsupported;
    // FFmpeg returns AVERROR_EXIT when the interrupt callback stops a call, so a wait cut short
    // counts as no answer, like a time-out.
    case AVERROR_EXIT:
    case AVERROR(ETIMEDOUT):
        return PlaybackFailure::noAnswer;
    case AVERROR(ECONNREFUSED):
    case AVERROR(EHOSTUNREACH):
    case AVERROR(ENETUNREACH):
    case AVERROR(EHOSTDOWN):
        return PlaybackFailure::unreachable;
    case AVERROR(ECONNRESET):
    case AVERROR(EPIPE):
        return PlaybackFailure::connectionLost;
    case AVERROR(EIO):
        // A host name that does not resolve, among others: no server to read from.
        return network ? PlaybackFailure::unreachable : PlaybackFailure::unreadable;
    // Zero lands here too, so ask only about a real error.
    default:
        return PlaybackFailure::unreadable;
    }
}
