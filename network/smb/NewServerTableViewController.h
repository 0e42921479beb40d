#pragma once
// The server editor: a grouped form of three rows (host name, user name, password) for a new
// server record or a saved one. For a saved record every finished field moves the record's
// keychain item along at once; a new record touches the keychain only when the list saves it.
// The list screen gives the editor its bar buttons.

#include "network/smb/KeychainServices.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <vector>

class NewServerTableViewController : public ui::TableViewController, public ui::TextFieldDelegate {
public:
    // A new-record editor; the caller then calls resetConnectionSettingsToNew.
    static std::shared_ptr<NewServerTableViewController> initWithStyle(ui::TableViewStyle style);
    // An editor of a saved record (the list's own dictionary); the password row shows the
    // keychain's password for it.
    static std::shared_ptr<NewServerTableViewController> initWithStyleSettingsFromServerList(
        ui::TableViewStyle style, ConnectionSettings settings, std::shared_ptr<std::vector<ConnectionSettings>> list);

    // A record with the defaults of a new server.
    static ConnectionSettings newConnectionSettings();
    void resetConnectionSettingsToNew();
    // Copies the form into the record and returns it; a saved record's keychain item follows.
    // The record comes back without "title" and "port".
    ConnectionSettings connectionSettings();
    // The record as it stands, without copying the form.
    const ConnectionSettings& currentSettings() const { return connectionSettings_; }
    bool isSaveButtonActive() const;
    bool noKeyChainUpdate() const { return noKeyChainUpdate_; }

    void textFieldDone(ui::TextField& field);
    ui::TextField* txtHostname() const { return txtHostname_.get(); }
    ui::TextField* txtUserName() const { return txtUserName_.get(); }
    ui::TextField* txtPassword() const { return txtPassword_.get(); }

    int numberOfRowsInSection(ui::TableView&, int) override { return kRowCount; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation) override;

    static constexpr int kRowCount = 3;
    static constexpr const char* kCellIdentifier = "PropertyCell";
    static constexpr int kHostnamePlaceholder = 86;
    static constexpr int kUserNamePlaceholder = 87;
    static constexpr int kPasswordPlaceholder = 67;
    static constexpr float kFieldInset = 10;
    static constexpr float kFieldFontSize = 15;
    static constexpr ui::Size kPopoverSize { 500, 600 };

protected:
    void viewDidLoad() override;

private:
    NewServerTableViewController(ui::TableViewStyle style, bool noKeyChainUpdate);
    void updateSaveButton();

    ConnectionSettings connectionSettings_;
    // Held for the editor's lifetime, as the list handed it over.
    std::shared_ptr<std::vector<ConnectionSettings>> serverList_;
    bool noKeyChainUpdate_;
    std::shared_ptr<ui::TextField> txtHostname_, txtUserName_, txtPassword_;
};
