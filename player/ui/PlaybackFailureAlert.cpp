/*
 * Turns a failure code and the path or URL of the item into an alert, with the file name as title
 * and a translated reason as text.
 */
#include "player/ui/PlaybackFailureAlert.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/LoggableURL.h"
#include "platform/foundation/StringEncoding.h"
#include "shell/ConnectionFailureTexts.h"
#include "shell/MessageAlert.h"

#include <optional>

std::string playback_failure_text(PlaybackFailure failure)
{
    switch (failure) {
    case PlaybackFailure::none:
        return {};
    case PlaybackFailure::unreadable:
        return "This movie cannot be read.";
    case PlaybackFailure::notFound:
        return "This movie was not found.";
    case PlaybackFailure::noAnswer:
        return SERVER_SILENT_TEXT;
    case PlaybackFailure::unreachable:
        return SERVER_UNREACHABLE_TEXT;
    case PlaybackFailure::unsupported:
        return "The format of this movie is not supported.";
    case PlaybackFailure::connectionLost:
        return CONNECTION_LOST_TEXT;
    }
    // Reached only by a value outside the enumerators; the empty text then means no alert.
    return {};
}

std::string played_item_name(const std::string& item)
{
    // A plain path is not decoded, because a percent sign in a file name is an ordinary character
    // there.
    if (item.find("://") == std::string::npos)
        return foundation::lastPathComponent(item);
    std::string name = foundation::lastPathComponent(foundation::loggableURL(item));
    // Decoding follows the split, so an escaped slash (%2F) cannot cut the name short. "a%20b.mkv"
    // becomes "a b.mkv", while a name whose bytes are not valid UTF-8, such as "%FF.mkv", keeps
    // its escapes.
    std::optional<std::string> decoded = foundation::percentDecoded(name);
    return decoded && foundation::isValidUTF8(*decoded) ? *decoded : name;
}

void show_playback_failure_alert(PlaybackFailure failure, const std::string& item)
{
    std::string reason = playback_failure_text(failure);
    if (reason.empty())
        return;
    show_message_alert(played_item_name(item), foundation::Bundle::mainBundle().localizedString(reason));
}
