/*
 * Shows the alerts and hands the user's answer to the callback given with the question. Each kind
 * has one slot for its alert, with callback and data kept beside it, and the delegate methods
 * recognise an alert by comparing its address with the slots. A click runs the callback; a
 * dismissal empties the slot. Each request first puts away the alert in its slot, then stores what
 * belongs to the new one, and shows it last, so the delegate calls find everything in place.
 */
#include "library/FileOperationAlerts.h"

#include "library/EditListOperations.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "shell/UIStrings.h"

namespace {

constexpr int kCancelString = 16;
constexpr int kNewFolderString = 54;
constexpr int kCreateString = 55;

// The English fallback stands in while the string table has no text in that slot.
std::string uiString(int slot, const char* fallback)
{
    return uiStrings[slot].empty() ? std::string(fallback) : uiStrings[slot];
}

// An alert replaced by a newer one goes without telling anyone.
void putAway(const std::shared_ptr<ui::AlertView>& alert)
{
    if (!alert)
        return;
    // Must come before the dismissal: otherwise the old alert would report back and empty the slot
    // and the pending targets.
    alert->setDelegate(nullptr);
    alert->dismissWithClickedButtonIndex(0, false);
}

} // namespace

FileOperationAlerts::FileOperationAlerts(std::function<void()> presenting)
    : presenting_(std::move(presenting))
{
}

FileOperationAlerts::~FileOperationAlerts()
{
    // The alerts are shared and may outlive this object, while their delegate is a plain pointer
    // to it. They are only cut loose here, not dismissed.
    for (auto* alert :
        { createAlertView_.get(), deleteAlertView_.get(), failureAlertView_.get(), newItemAlertView_.get() })
        if (alert)
            alert->setDelegate(nullptr);
}

void FileOperationAlerts::askFolderName(std::function<void(const std::string& name)> create)
{
    bool pad = ui::currentIdiom() == ui::UserInterfaceIdiom::Pad;
    bool portrait = !ui::isLandscape(ui::Application::sharedApplication()->statusBarOrientation());
    // The message is nothing but blank lines, which hold room for the text field laid over the
    // alert; a phone in landscape gets two.
    std::string message = pad || portrait ? "\n" : "\n \n";
    putAway(createAlertView_);
    create_ = std::move(create);
    createAlertView_ = std::make_shared<ui::AlertView>(uiString(kNewFolderString, "New Folder"), message, this,
        uiString(kCancelString, "Cancel"), std::vector<std::string> { uiString(kCreateString, "Create") });
    // Kept in a member because the click handler reads the typed name from it.
    nameField_ = std::make_shared<ui::TextField>(ui::Rect { 20, 40, 245, 35 });
    nameField_->setBackgroundColor(ui::Color::white());
    nameField_->setBorderStyle(ui::TextBorderStyle::bezel);
    nameField_->setPlaceholder(uiString(kNewFolderString, "New Folder"));
    createAlertView_->addSubview(nameField_);
    createAlertView_->setTag(kCreateAlertTag);
    createAlertView_->show();
}

void FileOperationAlerts::confirmDeletion(std::vector<std::string> targets, const std::vector<std::string>& kept,
    const std::string& home, std::function<void(const std::vector<std::string>& targets)> remove)
{
    // Built before `targets` is moved away below. Targets take one line each, and each kept folder
    // follows after a blank line.
    std::string message;
    for (const auto& target : targets)
        message += (message.empty() ? "" : "\n") + deletionLine(target, home);
    for (const auto& folder : kept)
        message += "\n\nKept: " + foundation::lastPathComponent(folder);
    putAway(deleteAlertView_);
    // From here on `targets` is empty, so the title takes its count from the member.
    pendingDeletion_ = std::move(targets);
    remove_ = std::move(remove);
    deleteAlertView_ = std::make_shared<ui::AlertView>(pendingDeletion_.size() == 1
            ? "Delete this item?"
            : "Delete these " + std::to_string(pendingDeletion_.size()) + " items?",
        message, this, uiString(kCancelString, "Cancel"), std::vector<std::string> { "Delete" });
    deleteAlertView_->setTag(kDeleteAlertTag);
    deleteAlertView_->show();
}

void FileOperationAlerts::confirmNewItem(const std::string& message, std::function<void()> create)
{
    putAway(newItemAlertView_);
    createNewItem_ = std::move(create);
    // This alert gets no tag; the handlers below do not need one, as they go by address.
    newItemAlertView_
        = std::make_shared<ui::AlertView>("New directory", message, this, "Cancel", std::vector<std::string> { "OK" });
    newItemAlertView_->show();
}

void FileOperationAlerts::reportFailure(const std::string& title, const std::string& text)
{
    foundation::NSLog("%s: %s", title.c_str(), text.c_str());
    putAway(failureAlertView_);
    // Has a single button and no callback, so a click on it matches no branch below and only the
    // dismissal matters.
    failureAlertView_ = std::make_shared<ui::AlertView>(title, text, this, "OK");
    failureAlertView_->setTag(kFailureAlertTag);
    failureAlertView_->show();
}

void FileOperationAlerts::willPresentAlertView(ui::AlertView&)
{
    // Called untested for each alert, so the constructor needs a callable function: an empty
    // std::function would throw here.
    presenting_();
}

void FileOperationAlerts::alertViewClickedButtonAtIndex(ui::AlertView& alert, int index)
{
    // Button 0 is Cancel and 1 is the first of the other buttons. An alert that is no longer in
    // its slot matches nothing and is ignored.
    if (&alert == createAlertView_.get()) {
        if (index == 1 && nameField_)
            create_(nameField_->text());
    } else if (&alert == newItemAlertView_.get()) {
        if (index == 1)
            createNewItem_();
    } else if (&alert == deleteAlertView_.get()) {
        // Taken out before the callback runs, so a new confirmation opened from it can fill the
        // member without touching this list. Cancel drops the targets too. The clear is there
        // because a moved-from vector has no promised content.
        std::vector<std::string> targets = std::move(pendingDeletion_);
        pendingDeletion_.clear();
        if (index == 1)
            remove_(targets);
    }
}

void FileOperationAlerts::alertViewDidDismissWithButtonIndex(ui::AlertView& alert, int)
{
    // Emptying the slot may release the last hold on `alert`, so it is not used after the reset.
    if (&alert == createAlertView_.get()) {
        createAlertView_.reset();
        nameField_.reset();
    } else if (&alert == deleteAlertView_.get()) {
        deleteAlertView_.reset();
        // Covers a dismissal that came without a click, which would otherwise leave targets
        // pending.
        pendingDeletion_.clear();
    } else if (&alert == failureAlertView_.get()) {
        failureAlertView_.reset();
    } else if (&alert == newItemAlertView_.get()) {
        newItemAlertView_.reset();
    }
}
