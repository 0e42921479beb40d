#pragma once
// The alerts of the folder tree's file operations: the new-folder prompt, the confirmations of
// a deletion and of a new item, and the report of what failed. Each shows at most once at a
// time: a new one replaces the one before. The operations themselves run in the tree when the
// user confirms.

#include "platform/ui/AlertView.h"
#include "platform/ui/TextField.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class FileOperationAlerts : public ui::AlertViewDelegate {
public:
    static constexpr int kCreateAlertTag = 3;
    static constexpr int kDeleteAlertTag = 4;
    static constexpr int kFailureAlertTag = 5;

    // `presenting` runs as each alert appears (the tree puts its menus away).
    explicit FileOperationAlerts(std::function<void()> presenting);
    ~FileOperationAlerts() override;
    FileOperationAlerts(const FileOperationAlerts&) = delete;
    FileOperationAlerts& operator=(const FileOperationAlerts&) = delete;

    // Prompts for a folder name; `create` gets the name typed when the user taps Create.
    void askFolderName(std::function<void(const std::string& name)> create);
    // Lists `targets` (below `home`) and the folders `kept` out of the deletion, and asks to
    // delete; `remove` gets the targets when the user taps Delete.
    void confirmDeletion(std::vector<std::string> targets, const std::vector<std::string>& kept,
        const std::string& home, std::function<void(const std::vector<std::string>& targets)> remove);
    // Tells where a new item will go (`message`); `create` runs when the user taps OK.
    void confirmNewItem(const std::string& message, std::function<void()> create);
    // Tells the user what failed (the log gets it too).
    void reportFailure(const std::string& title, const std::string& text);

    // The alerts while they show (null once gone), and the targets the confirmation would remove.
    ui::AlertView* createAlertView() const { return createAlertView_.get(); }
    ui::TextField* nameField() const { return nameField_.get(); }
    ui::AlertView* deleteAlertView() const { return deleteAlertView_.get(); }
    ui::AlertView* failureAlertView() const { return failureAlertView_.get(); }
    ui::AlertView* newItemAlertView() const { return newItemAlertView_.get(); }
    const std::vector<std::string>& pendingDeletion() const { return pendingDeletion_; }

    void willPresentAlertView(ui::AlertView& alert) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;
    void alertViewDidDismissWithButtonIndex(ui::AlertView& alert, int index) override;

private:
    std::function<void()> presenting_;
    std::shared_ptr<ui::AlertView> createAlertView_, deleteAlertView_, failureAlertView_, newItemAlertView_;
    std::shared_ptr<ui::TextField> nameField_;
    std::function<void(const std::string&)> create_;
    std::vector<std::string> pendingDeletion_;
    std::function<void(const std::vector<std::string>&)> remove_;
    std::function<void()> createNewItem_;
};
