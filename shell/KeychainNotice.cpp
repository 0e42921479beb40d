#include "shell/KeychainNotice.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/security/Keychain.h"
#include "platform/ui/AlertView.h"
#include "shell/Settings.h"

#include <memory>
#include <string>

namespace {

// The alert's text for a file set aside at `path` (`kept`: left in place, nothing is stored).
std::string keychainNoticeMessage(const std::string& path, bool kept)
{
    const std::string file = foundation::lastPathComponent(path);
    std::string message = kept
        ? "The saved passwords (servers, private folder) could not be read. Their file " + file
            + " is left as it is, and no password can be saved until it is moved away."
        : "The saved passwords (servers, private folder) could not be read. Their file was kept as " + file
            + " so that it can be restored; passwords entered from now on are saved afresh.";
    // The passcode went with them: the lock opens only with a new one.
    if (is_private_folder_locked())
        message += " To open the private folder, turn its lock off in Settings and set a new passcode.";
    return message;
}

} // namespace

void watch_keychain_notices()
{
    static bool watching = false;
    if (!watching) {
        watching = true;
        // The keychain may be opened on any thread and holds its lock while it posts: the
        // alert waits for the main loop.
        foundation::NotificationCenter::defaultCenter().addObserver(
            &watching, security::KeychainSetAsideNotification, [](const foundation::Notification& notification) {
                std::string message = keychainNoticeMessage(notification.userInfo.count("path")
                        ? notification.userInfo.at("path").stringValue()
                        : std::string(),
                    notification.userInfo.count("kept") && notification.userInfo.at("kept").boolValue());
                foundation::RunLoop::main().post([message] {
                    auto alert = std::make_shared<ui::AlertView>(kKeychainNoticeTitle, message, nullptr, "OK");
                    alert->show();
                });
            });
    }
    (void)security::Keychain::shared();
}
