#pragma once
// The shared audio session. Linux has no session categories: the category is kept so that
// the screens can read back what they set, and playback goes to SDL's audio device either way.

#include <string>

namespace media {

inline constexpr const char* AudioSessionCategoryPlayback = "playback";
inline constexpr const char* AudioSessionCategoryAmbient = "ambient";

class AudioSession {
public:
    static AudioSession& sharedInstance();
    bool setCategory(const std::string& category);
    const std::string& category() const { return category_; }

private:
    std::string category_ = AudioSessionCategoryAmbient;
};

} // namespace media
