/*
 * Keeps one process-wide category, built on first use; an unknown category is refused and the old
 * one stands.
 */
#include "platform/media/AudioSession.h"

namespace media {

AudioSession& AudioSession::sharedInstance()
{
    static AudioSession session;
    return session;
}

bool AudioSession::setCategory(const std::string& category)
{
    if (category != AudioSessionCategoryPlayback && category != AudioSessionCategoryAmbient)
        return false;
    category_ = category;
    return true;
}

} // namespace media
