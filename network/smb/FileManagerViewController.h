#pragma once
// The SMB screens. In list mode the screen keeps the user's saved servers (Documents/
// settings.plist, the passwords in the keychain) and opens the editor or a share browser; in
// browse mode it lists the shares, folders and files of one server in place and hands a
// playable file to the player as an "smb://" address. Main thread only.

#include "network/smb/KeychainServices.h"
#include "network/smb/NewServerTableViewController.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableViewController.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class FileManagerViewController : public ui::TableViewController, public ui::AlertViewDelegate {
public:
    // List mode: the saved servers of settings.plist.
    static std::shared_ptr<FileManagerViewController> init();
    // Browse mode for one saved server (the list's own record).
    static std::shared_ptr<FileManagerViewController> init(ConnectionSettings server);
    ~FileManagerViewController() override;

    bool isBrowsing() const { return server_ != nullptr; }

    // settings.plist and its neighbours in Documents.
    static std::optional<std::string> applicationDataFromFile(const std::string& name);
    // The parsed root; a new root when there is no file; nothing when the file does not parse.
    static std::optional<foundation::Dictionary> applicationPlistFromFile(const std::string& name);
    [[nodiscard]] static bool writeApplicationDataToFile(const std::string& data, const std::string& name);
    // Writes the root with the saved servers; false when nothing was written.
    bool saveToPropertyList();

    const foundation::Dictionary& settingsRoot() const { return settingsRoot_; }
    const std::vector<ConnectionSettings>& bookmarkedServers() const { return *bookmarkedServers_; }
    NewServerTableViewController* newServerTableViewController() const { return newServerTableViewController_.get(); }

    // The editor's bar actions and the add button.
    void launchNewServerEditor();
    void saveNewServer();
    void saveEditServer();
    void closeNewServerEditor();
    // The editor of a saved server (the row's detail-disclosure button).
    void editServerAtRow(int row);

    // Browse mode.
    const ConnectionSettings& server() const { return server_; }
    const std::string& currentDir_smb() const { return currentDir_smb_; }
    const std::string& fullPath2() const { return fullPath2_; }
    const std::vector<std::string>& fileMutableArray() const { return fileMutableArray_; }
    const std::vector<std::string>& wgMutableArray() const { return wgMutableArray_; }
    void setWorkgroups(std::vector<std::string> workgroups) { wgMutableArray_ = std::move(workgroups); }
    // Lists `path` into the table on a worker; the table, the indicator and the alerts follow
    // when it ends. Nothing happens while another listing runs.
    void updateArrayWithPath(const std::string& path);
    // The last listing's result: 0 or an error number.
    int lastListingResult() const { return lastListingResult_; }
    // The address of an entry of the shown folder for a status request; nothing when too long.
    std::optional<std::string> convertSmbPath(const std::string& name) const;
    void playFileWithPath(const std::string& path);
    // One folder up, or back to the list at the server's root; in list mode, leaves the SMB screens.
    void onBack();
    ui::ActivityIndicatorView* activityIndicatorView() const { return activityIndicatorView_.get(); }
    // The alert of the last refused login (null when none showed).
    ui::AlertView* loginAlert() const { return loginAlert_.get(); }
    // Whether a listing is running (taps and back wait for it).
    bool isListing() const { return listing_; }

    // What leaving the SMB screens at list level does once the navigation controller's view has
    // left its superview: the screen that laid the list over itself takes it away.
    void setLeaveHandler(std::function<void()> handler) { leaveHandler_ = std::move(handler); }

    int numberOfRowsInSection(ui::TableView&, int) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
    ui::TableViewCellAccessoryType accessoryTypeForRowWithIndexPath(ui::IndexPath path) const;
    void accessoryButtonTappedForRowWithIndexPath(ui::TableView& table, ui::IndexPath path) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
    std::optional<ui::IndexPath> willSelectRowAtIndexPath(ui::TableView&, ui::IndexPath path) override { return path; }
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation) override { return true; }

    static constexpr const char* kSettingsFile = "settings.plist";
    static constexpr const char* kCellIdentifier = "Cell";
    static constexpr int kNewEntryTitleString = 30;
    static constexpr int kLoginTitleString = 76;
    static constexpr int kAccessDeniedString = 85;
    static constexpr int kLoginAlertTag = 9;
    static constexpr float kBackButtonSize = 36;
    static constexpr double kFolderTransitionSeconds = 0.5;
    static constexpr int kDefaultPort = 3389;

protected:
    void viewDidLoad() override;

private:
    void listingEnded(
        const std::string& path, int result, std::vector<std::string> entries, std::vector<std::string> workgroups);
    FileManagerViewController();
    void setUpListMode();
    void setUpBrowseMode(ConnectionSettings server);
    void installBackButton();
    void showFolderWithTransition(bool fromRight);
    void openServerAtRow(int row);
    void leaveServerList();
    static void keepUntilEventEnds(std::shared_ptr<ui::ViewController> controller);

    // List mode.
    foundation::Dictionary settingsRoot_;
    std::shared_ptr<std::vector<ConnectionSettings>> bookmarkedServers_;
    std::shared_ptr<NewServerTableViewController> newServerTableViewController_;
    // Records whose password from an older file could not be moved to the keychain: the file
    // keeps it for them until a later load moves it.
    std::set<const foundation::Dictionary*> unmovedPasswords_;
    std::function<void()> leaveHandler_;

    // Browse mode.
    ConnectionSettings server_;
    std::string currentDir_smb_ = "/";
    std::string fullPath2_;
    std::vector<std::string> fileMutableArray_;
    std::vector<std::string> wgMutableArray_;
    // The folder status of the shown folder's rows, asked once per listing.
    std::map<std::string, bool> rowIsFolder_;
    // The user name or password does not fit the callback's buffers: no request is made.
    bool credentialsRefused_ = false;
    bool listing_ = false;
    int lastListingResult_ = 0;
    std::thread lister_;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicatorView_;
    std::shared_ptr<ui::AlertView> loginAlert_;
};

// 1 while a share browser is open, 0 while the list is the active screen.
extern int smb_browse_mode;
// The SMB screen created last.
extern std::weak_ptr<FileManagerViewController> smb_current_screen;
