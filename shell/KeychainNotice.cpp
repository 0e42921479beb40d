#include "shell/KeychainNotice.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/security/Keychain.h"
#include "platform/ui/AlertView.h"

#include <memory>
#include <string>

std::string keychain_notice_message(const std::string& path, bool kept)
{
    const std::string file = foundation::lastPathComponent(path);
    if (kept)
        return "The saved passwords could not be read, and their file " + file
            + " is left as it is: no new password can be saved until it is moved away.";
    return "The saved passwords could not be read. Their file was kept as " + file
        + "; server passwords and the private folder's passcode have to be entered again.";
}

void watch_keychain_notices()
{
    static bool watching = false;
    if (!watching) {
        watching = true;
        // The keychain may be opened on any thread and holds its lock while it posts: the
        // alert waits for the main loop.
        foundation::NotificationCenter::defaultCenter().addObserver(
            &watching, security::KeychainSetAsideNotification, [](const foundation::Notification& notification) {
                std::string message = keychain_notice_message(notification.userInfo.count("path")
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
