/*
 * Runs one table screen in two modes: a list of saved SMB servers, and a browser for the folders
 * and files of one server. The list is read from the settings file into shared records, and
 * tapping a server pushes a second screen of the same class built on that record. Browsing follows
 * currentDir_smb_: a move changes it, updateArrayWithPath lists it on a worker thread, and
 * listingEnded takes the answer on the main loop. While listing_ is set, the browser ignores row
 * taps and the back button. Passwords belong in the keychain; saveToPropertyList writes just those
 * the keychain did not take from an older file.
 */
#include "network/smb/FileManagerViewController.h"

#include "network/smb/SavedServerCredentials.h"
#include "network/smb/SmbListing.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Transition.h"
#include "player/engine/SmbClientContext.h"
#include "shell/FileOpeners.h"
#include "shell/FileTypes.h"
#include "shell/PathTable.h"
#include "shell/UIStrings.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// 1 once a browsing screen is set up; 0 when a server list is set up or the back button leaves the
// browser.
int smb_browse_mode = 0;
// The screen that init created last. The pointer is weak, so it does not keep that screen alive
// and must be locked before use.
std::weak_ptr<FileManagerViewController> smb_current_screen;

namespace {

constexpr const char* kListTitle = "Samba";
constexpr const char* kBackImage = "backlocal.png";
constexpr const char* kServerImage = "samba.png";
constexpr const char* kServers = "Servers";
constexpr const char* kRecents = "Recents";
constexpr const char* kHostname = "hostname";
constexpr const char* kPassword = "password";
constexpr unsigned kSettingsFileMode = 0600;

// A missing key gives an empty string, so callers cannot tell it from an empty value. The lookup
// uses find and adds nothing to the dictionary.
std::string stringOf(const foundation::Dictionary& settings, const char* key)
{
    auto it = settings.find(key);
    return it == settings.end() ? std::string() : it->second.stringValue();
}

// An empty result means that the documents directory is not set; both the reader and the writer
// check for it before touching a file.
std::string documentsFile(const std::string& name)
{
    if (documents_dir[0] == '\0')
        return {};
    return std::string(documents_dir) + "/" + name;
}

} // namespace

FileManagerViewController::FileManagerViewController()
    : ui::TableViewController(ui::TableViewStyle::plain)
    , bookmarkedServers_(std::make_shared<std::vector<ConnectionSettings>>())
{
}

// Destroying a std::thread that is still joinable ends the program, so the join is needed even
// when the worker has already finished.
FileManagerViewController::~FileManagerViewController()
{
    // A listing still running ends before the screen goes; what it found is dropped.
    if (lister_.joinable())
        lister_.join();
}

// Set-up runs after the shared pointer exists, not in the constructor: it calls weak_from_this(),
// which would give an empty pointer there and leave the add button without effect.
std::shared_ptr<FileManagerViewController> FileManagerViewController::init()
{
    auto screen = std::shared_ptr<FileManagerViewController>(new FileManagerViewController());
    screen->setUpListMode();
    smb_current_screen = screen;
    return screen;
}

std::shared_ptr<FileManagerViewController> FileManagerViewController::init(ConnectionSettings server)
{
    auto screen = std::shared_ptr<FileManagerViewController>(new FileManagerViewController());
    screen->setUpBrowseMode(std::move(server));
    smb_current_screen = screen;
    return screen;
}

// ---- settings.plist

std::optional<std::string> FileManagerViewController::applicationDataFromFile(const std::string& name)
{
    std::string path = documentsFile(name);
    if (path.empty())
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    // An empty file yields an empty string, not nullopt, and so still goes to the parser.
    bytes << in.rdbuf();
    return bytes.str();
}

std::optional<foundation::Dictionary> FileManagerViewController::applicationPlistFromFile(const std::string& name)
{
    // A file that cannot be read counts as a first start and gives two empty lists. One that can
    // be read but is no dictionary gives nullopt, so the caller can tell the cases apart.
    auto data = applicationDataFromFile(name);
    if (!data)
        return foundation::Dictionary { { kServers, foundation::Array {} }, { kRecents, foundation::Array {} } };
    auto root = foundation::PropertyList::parse(*data);
    if (!root || !root->dictionary()) {
        foundation::NSLog(
            "Plist not returned, error: %s", root ? "the root is not a dictionary" : "not a property list");
        return std::nullopt;
    }
    return *root->dictionary();
}

bool FileManagerViewController::writeApplicationDataToFile(const std::string& data, const std::string& name)
{
    std::string path = documentsFile(name);
    if (path.empty()) {
        foundation::NSLog("Documents directory not found!");
        return false;
    }
    // The server list is a setting of the user's: no one else reads it.
    if (!foundation::writeFileAtomically(path, data, kSettingsFileMode)) {
        foundation::NSLog("Save Error: %s could not be written: %s", name.c_str(), strerror(errno));
        return false;
    }
    return true;
}

bool FileManagerViewController::saveToPropertyList()
{
    // Saving starts from a copy of the root that was read, so entries other than the server list,
    // such as the recents, are written back unchanged.
    foundation::Dictionary root = settingsRoot_;
    foundation::Array servers;
    for (const auto& record : *bookmarkedServers_) {
        // The password is removed from a copy: the record in memory is shared with the editor and
        // browser screens and must keep it. With two records of which only the second is in
        // unmovedPasswords_, the file holds the second one's password and not the first's.
        foundation::Dictionary saved = *record;
        if (!unmovedPasswords_.count(record.get()))
            saved.erase(kPassword);
        servers.emplace_back(std::move(saved));
    }
    root[kServers] = std::move(servers);
    std::string xml = foundation::PropertyList::xmlString(root);
    if (xml.empty()) {
        // The root itself is not logged: records being edited hold passwords.
        foundation::NSLog("Save Error: %s", "the settings could not be serialised");
        return false;
    }
    return writeApplicationDataToFile(xml, kSettingsFile);
}

// ---- list mode

void FileManagerViewController::setUpListMode()
{
    auto root = applicationPlistFromFile(kSettingsFile);
    settingsRoot_ = root ? std::move(*root) : foundation::Dictionary {};
    if (const auto* servers = settingsRoot_[kServers].array()) {
        for (const auto& value : *servers) {
            const auto* record = value.dictionary();
            if (!record)
                continue;
            auto settings = std::make_shared<foundation::Dictionary>(*record);
            // try_emplace fills in only what is missing: a record saved with its own port keeps
            // it, and one without gets kDefaultPort.
            settings->try_emplace("port", kDefaultPort);
            settings->try_emplace("console", false);
            bookmarkedServers_->push_back(std::move(settings));
        }
    }
    // Passwords of older files move to the keychain; one leaves the file only once it is stored.
    bool moved = false;
    for (const auto& record : *bookmarkedServers_) {
        if (!record->count(kPassword))
            continue;
        if (KeychainServices::addGenericPasswordForConnectionSettings(*record) == security::KeychainStatus::Success) {
            record->erase(kPassword);
            moved = true;
        } else {
            // The set holds record addresses, so it marks one particular record and not its host
            // name; a copy of the record would not be found in it.
            unmovedPasswords_.insert(record.get());
            foundation::NSLog("The password of %s stays in %s: the keychain did not store it",
                stringOf(*record, kHostname).c_str(), kSettingsFile);
        }
    }
    // The file is rewritten only if at least one password moved. If the write fails, the old file
    // still has the passwords, and the next set-up of the list tries to move them again.
    if (moved && !saveToPropertyList())
        foundation::NSLog("%s still holds passwords that are now in the keychain", kSettingsFile);

    setTitle(kListTitle);
    navigationItem().setTitle(kListTitle);
    installBackButton();
    // The bar item belongs to this screen, so a strong pointer in its handler would form a cycle
    // and keep the screen alive. The lock holds the screen for the length of the call.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    navigationItem().setRightBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::add, [this, weak](ui::BarButtonItem&) {
            if (auto self = weak.lock())
                launchNewServerEditor();
        }));
    smb_browse_mode = 0;
    currentDir_smb_ = "/";
    wgMutableArray_.clear();
}

void FileManagerViewController::installBackButton()
{
    auto back = std::make_shared<ui::Button>(ui::Rect { 0, 0, kBackButtonSize, kBackButtonSize });
    back->setImage(ui::Image::imageNamed(kBackImage));
    back->setShowsTouchWhenHighlighted(true);
    back->addTarget(
        this, [this](ui::Control&, const ui::Event*) { onBack(); }, ui::ControlEventTouchUpInside);
    navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withCustomView(back));
}

void FileManagerViewController::launchNewServerEditor()
{
    auto editor = NewServerTableViewController::initWithStyle(ui::TableViewStyle::grouped);
    editor->resetConnectionSettingsToNew();
    editor->setTitle(uiStrings[kNewEntryTitleString]);
    editor->navigationItem().setTitle(uiStrings[kNewEntryTitleString]);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto save = ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::save, [this, weak](ui::BarButtonItem&) {
        if (auto self = weak.lock())
            saveNewServer();
    });
    // The button's state is taken from the editor once, here; this function does not follow later
    // changes.
    save->setEnabled(editor->isSaveButtonActive());
    editor->navigationItem().setRightBarButtonItem(save);
    editor->navigationItem().setLeftBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::cancel, [this, weak](ui::BarButtonItem&) {
            if (auto self = weak.lock())
                closeNewServerEditor();
        }));
    newServerTableViewController_ = editor;
    if (auto* navigation = navigationController())
        navigation->pushViewController(editor, true);
}

void FileManagerViewController::saveNewServer()
{
    if (!newServerTableViewController_)
        return;
    ConnectionSettings record = newServerTableViewController_->connectionSettings();
    // The keychain is given the password before the list is saved, because the saved copy of a new
    // record goes without it.
    KeychainServices::addGenericPasswordForConnectionSettings(*record);
    if (!stringOf(*record, kHostname).empty()) {
        // The list takes the shared record itself, so the table, the editor and the file all work
        // from the same dictionary. A record without a host name is not added.
        bookmarkedServers_->push_back(record);
        saveToPropertyList();
    }
    closeNewServerEditor();
}

void FileManagerViewController::editServerAtRow(int row)
{
    if (isBrowsing() || row < 0 || row >= static_cast<int>(bookmarkedServers_->size()))
        return;
    ConnectionSettings record = (*bookmarkedServers_)[static_cast<std::size_t>(row)];
    // A password that could not leave an older file is still the record's own.
    std::optional<std::string> unmoved;
    // The password is noted before the editor is made and put back if the record comes out without
    // one. For example, a record with "abc" that is empty after the editor's set-up gets "abc"
    // again; one that has a password by then keeps it.
    if (unmovedPasswords_.count(record.get()))
        unmoved = stringOf(*record, kPassword);
    auto editor = NewServerTableViewController::initWithStyleSettingsFromServerList(
        ui::TableViewStyle::grouped, record, bookmarkedServers_);
    if (unmoved && stringOf(*record, kPassword).empty())
        (*record)[kPassword] = *unmoved;
    editor->setTitle(stringOf(*record, kHostname));
    editor->navigationItem().setTitle(stringOf(*record, kHostname));
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    editor->navigationItem().setLeftBarButtonItem(
        ui::BarButtonItem::withTitle("Close", ui::BarButtonItemStyle::done, [this, weak](ui::BarButtonItem&) {
            if (auto self = weak.lock())
                saveEditServer();
        }));
    newServerTableViewController_ = editor;
    if (auto* navigation = navigationController())
        navigation->pushViewController(editor, true);
}

void FileManagerViewController::saveEditServer()
{
    if (!newServerTableViewController_)
        return;
    ConnectionSettings record = newServerTableViewController_->connectionSettings();
    // Once the keychain returns the same password as the record, the file copy is no longer
    // needed. Removing the mark before the save below makes that save leave the password out.
    if (unmovedPasswords_.count(record.get())
        && KeychainServices::findPasswordForConnectionSettings(*record) == stringOf(*record, kPassword))
        unmovedPasswords_.erase(record.get());
    if (!stringOf(*record, kHostname).empty())
        saveToPropertyList();
    closeNewServerEditor();
}

void FileManagerViewController::closeNewServerEditor()
{
    if (isViewLoaded())
        tableView()->reloadData();
    // Moving the pointer out empties the member, so a second tap on save or close returns at once,
    // while the local copy keeps the editor alive through the pop. The editor is popped only if it
    // is on top, so no other screen is removed by mistake.
    auto editor = std::move(newServerTableViewController_);
    if (auto* navigation = navigationController();
        navigation && editor && navigation->topViewController() == editor.get())
        navigation->popViewControllerAnimated(true);
}

void FileManagerViewController::openServerAtRow(int row)
{
    if (row < 0 || row >= static_cast<int>(bookmarkedServers_->size()))
        return;
    // The browser shares the list's record and does not copy it.
    auto browser = FileManagerViewController::init((*bookmarkedServers_)[static_cast<std::size_t>(row)]);
    if (auto* navigation = navigationController())
        navigation->pushViewController(browser, true);
}

// Takes the whole navigation stack off the screen, not just this list. The screen is kept first
// and the navigation controller held in holder, because the pop and the removals may release their
// last other owners while this function still uses them. The leave handler runs on both paths,
// with or without a navigation controller.
void FileManagerViewController::leaveServerList()
{
    keepUntilEventEnds(shared_from_this());
    ui::NavigationController* navigation = navigationController();
    if (!navigation) {
        if (leaveHandler_)
            leaveHandler_();
        return;
    }
    auto holder = navigation->shared_from_this();
    navigation->popViewControllerAnimated(true);
    navigation->view()->removeFromSuperview();
    navigation->removeFromParentViewController();
    if (leaveHandler_)
        leaveHandler_();
    keepUntilEventEnds(std::move(holder));
}

// The posted closure does nothing when run; it only owns the pointer, which is released after the
// main loop has reached and finished it.
void FileManagerViewController::keepUntilEventEnds(std::shared_ptr<ui::ViewController> controller)
{
    // The back button that called us belongs to this screen: let its tap finish first.
    foundation::RunLoop::main().post([controller = std::move(controller)] {});
}

// ---- browse mode

void FileManagerViewController::setUpBrowseMode(ConnectionSettings server)
{
    server_ = std::move(server);
    wgMutableArray_.clear();
    const std::string host = stringOf(*server_, kHostname);
    setTitle(host);
    navigationItem().setTitle(host);

    // The credentials are tried once, when the screen is set up. A refusal holds for the life of
    // this screen, so a corrected password takes effect when the server is opened again.
    credentialsRefused_ = !smb_use_saved_credentials(*server_);

    installBackButton();
    smb_browse_mode = 1;
    // Paths begin with the host: for a host "nas" the top of the browser is "/nas", which is also
    // the value onBack compares with to know when to leave.
    currentDir_smb_ = "/" + host;
    // The error is a negated errno value, hence the minus sign. It is only logged, and the screen
    // opens all the same.
    if (int error = smb_context_init())
        foundation::NSLog("The SMB client could not start: %s", strerror(-error));
}

// Gives the address used to ask for an entry's status. The name is joined to the current folder,
// the workgroup is stripped and the result must fit SMB_STATUS_ADDRESS_SIZE; callers must handle
// an empty optional.
std::optional<std::string> FileManagerViewController::convertSmbPath(const std::string& name) const
{
    return smb_address(
        smb_strip_workgroup(smb_child_path(currentDir_smb_, name), wgMutableArray_), SMB_STATUS_ADDRESS_SIZE);
}

void FileManagerViewController::updateArrayWithPath(const std::string& path)
{
    // Only one listing runs at a time; a request made during one is dropped, not queued.
    if (listing_)
        return;
    fileMutableArray_.clear();
    // The folder answers are stored by bare name, so they hold for one directory only: "a.b" may
    // be a file here and a folder in the next one. The reload follows at once so that the table
    // does not ask for rows that are gone.
    rowIsFolder_.clear();
    tableView()->reloadData();
    if (activityIndicatorView_) {
        // The centre is reckoned from the bounds origin so that it follows scrolling: with an
        // origin y of 200 and a height of 480 it lies at 440, the middle of what is visible.
        ui::Rect bounds = view()->bounds();
        activityIndicatorView_->setCenter(
            { bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2 });
        view()->bringSubviewToFront(activityIndicatorView_.get());
        activityIndicatorView_->startAnimating();
    }
    listing_ = true;
    // Refused credentials are reported without asking the server. Going through listingEnded
    // clears listing_ and stops the indicator as after a real listing.
    if (credentialsRefused_) {
        listingEnded(path, EACCES, {}, wgMutableArray_);
        return;
    }
    // The listing runs on a worker while the main loop goes on (the indicator turns).
    if (lister_.joinable())
        lister_.join();
    std::weak_ptr<FileManagerViewController> weak
        = std::static_pointer_cast<FileManagerViewController>(shared_from_this());
    // The worker gets copies of the path and the workgroups and does not touch the screen's
    // members, so no lock is needed. The weak pointer is locked only on the main loop, where a
    // screen that has gone means the result is dropped.
    lister_ = std::thread([weak, path, stripped = smb_strip_workgroup(path, wgMutableArray_),
                              workgroups = wgMutableArray_]() mutable {
        std::vector<std::string> entries;
        const int result = smb_list_directory(stripped.c_str(), entries, workgroups);
        foundation::RunLoop::main().post(
            [weak, path, result, entries = std::move(entries), workgroups = std::move(workgroups)]() mutable {
                if (auto self = weak.lock())
                    self->listingEnded(path, result, std::move(entries), std::move(workgroups));
            });
    });
}

void FileManagerViewController::listingEnded(
    const std::string& path, int result, std::vector<std::string> entries, std::vector<std::string> workgroups)
{
    listing_ = false;
    lastListingResult_ = result;
    // The workgroups come back even after a failure, while the entries are taken only on success.
    // In the refused case the screen's own list was passed in, so nothing changes.
    wgMutableArray_ = std::move(workgroups);
    if (result == 0)
        fileMutableArray_ = std::move(entries);
    if (activityIndicatorView_)
        activityIndicatorView_->stopAnimating();
    if (result == EACCES) {
        foundation::NSLog("login");
        // Its button does nothing more; no delegate, so the alert may outlive the screen.
        loginAlert_ = std::make_shared<ui::AlertView>(
            uiStrings[kLoginTitleString], uiStrings[kAccessDeniedString], nullptr, "OK");
        loginAlert_->setTag(kLoginAlertTag);
        loginAlert_->show();
    } else if (result == ETIMEDOUT) {
        foundation::NSLog("The server of %s did not answer", path.c_str());
    } else {
        tableView()->setScrollsToTop(true);
    }
    // The table always shows the entries it holds: empty after a failure.
    tableView()->reloadData();
}

void FileManagerViewController::playFileWithPath(const std::string& path)
{
    foundation::NSLog("samba = %s", path.c_str());
    // Playing builds its own address with the limit SMB_LIST_ADDRESS_SIZE, separate from the one
    // for status requests, so an address that passed one check is checked again here.
    auto address = smb_address(smb_strip_workgroup(path, wgMutableArray_), SMB_LIST_ADDRESS_SIZE);
    if (!address) {
        foundation::NSLog("The address of %s is too long to play", path.c_str());
        return;
    }
    view_file(*address);
}

void FileManagerViewController::showFolderWithTransition(bool fromRight)
{
    // currentDir_smb_ must already name the new folder. The old rows are cleared before the
    // transition is added, and the new ones arrive when the worker is done.
    updateArrayWithPath(currentDir_smb_);
    ui::Transition transition;
    transition.type = ui::TransitionType::reveal;
    transition.subtype = fromRight ? ui::TransitionSubtype::fromRight : ui::TransitionSubtype::fromLeft;
    transition.duration = kFolderTransitionSeconds;
    transition.curve = ui::AnimationCurve::linear;
    ui::addTransition(*view(), transition);
}

void FileManagerViewController::onBack()
{
    if (!isBrowsing()) {
        leaveServerList();
        return;
    }
    if (listing_)
        return;
    // This is worked out before the path is shortened, since afterwards the comparison would be
    // made with the parent. For host "nas" it is true at "/nas" and the screen closes; at
    // "/nas/music" it is false and the parent folder is listed.
    const bool atRoot = currentDir_smb_ == "/" + stringOf(*server_, kHostname);
    currentDir_smb_ = smb_parent_path(currentDir_smb_);
    foundation::NSLog("The File: dir %s ", currentDir_smb_.c_str());
    if (atRoot || currentDir_smb_ == "/") {
        // Popping may release the last owner of this screen while its own back button is still
        // handling the tap.
        keepUntilEventEnds(shared_from_this());
        if (auto* navigation = navigationController())
            navigation->popViewControllerAnimated(true);
        smb_browse_mode = 0;
        return;
    }
    showFolderWithTransition(false);
}

// ---- table

int FileManagerViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(isBrowsing() ? fileMutableArray_.size() : bookmarkedServers_->size());
}

ui::TableViewCellAccessoryType FileManagerViewController::accessoryTypeForRowWithIndexPath(ui::IndexPath) const
{
    return isBrowsing() ? ui::TableViewCellAccessoryType::none : ui::TableViewCellAccessoryType::detailDisclosureButton;
}

std::shared_ptr<ui::TableViewCell> FileManagerViewController::cellForRowAtIndexPath(
    ui::TableView& table, ui::IndexPath path)
{
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::defaultStyle, kCellIdentifier);
    // Cells are reused, so the accessory is set afresh each time; otherwise a file row could keep
    // the arrow of a former folder row.
    cell->setAccessoryType(accessoryTypeForRowWithIndexPath(path));
    const auto row = static_cast<std::size_t>(path.row);
    if (!isBrowsing()) {
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::none);
        cell->imageView()->setImage(ui::Image::imageNamed(kServerImage));
        cell->textLabel()->setText(
            row < bookmarkedServers_->size() ? stringOf(*(*bookmarkedServers_)[row], kHostname) : "");
        return cell;
    }
    if (row >= fileMutableArray_.size())
        return cell;
    const std::string& name = fileMutableArray_[row];
    cell->textLabel()->setText(name);
    // A name without an extension gets the folder look without asking the server. This affects
    // only the look: a tap asks for the real status, so "README" is still treated as a file if the
    // server says so.
    if (foundation::pathExtension(name).empty()) {
        cell->imageView()->setImage(file_type_icons[FOLDER_ICON_SLOT]);
        cell->setAccessoryType(ui::TableViewCellAccessoryType::disclosureIndicator);
        return cell;
    }
    cell->imageView()->setImage(file_type_icon(name.c_str()));
    // An extension without an icon of its own may belong to a folder, as in "backup.2019", so the
    // server is asked. That request blocks the main thread, so the answer is kept and each name is
    // asked about once per listing, failures included, which count as files.
    if (file_type_icon_slot(name.c_str()) == UNKNOWN_ICON_SLOT) {
        auto known = rowIsFolder_.find(name);
        if (known == rowIsFolder_.end()) {
            bool folder = false;
            auto address = convertSmbPath(name);
            if (!address || smb_stat_entry(*address, &folder) != 0)
                folder = false;
            known = rowIsFolder_.emplace(name, folder).first;
        }
        if (known->second)
            cell->imageView()->setImage(file_type_icons[FOLDER_ICON_SLOT]);
    }
    return cell;
}

void FileManagerViewController::accessoryButtonTappedForRowWithIndexPath(ui::TableView&, ui::IndexPath path)
{
    if (!isBrowsing())
        editServerAtRow(path.row);
}

void FileManagerViewController::didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath path)
{
    if (!isBrowsing()) {
        openServerAtRow(path.row);
        return;
    }
    // A negative row turns into a very large unsigned number, so the single comparison with the
    // size rejects it too.
    const auto row = static_cast<std::size_t>(path.row);
    if (listing_ || row >= fileMutableArray_.size())
        return;
    const std::string name = fileMutableArray_[row];
    fullPath2_ = smb_child_path(currentDir_smb_, name);
    bool folder = false;
    auto address = convertSmbPath(name);
    // A name too long for an address counts as a failed status and so as a file. If its extension
    // is playable, playFileWithPath makes its own length check.
    int status = address ? smb_stat_entry(*address, &folder) : ENAMETOOLONG;
    // A share or folder the user may not read refuses its status too: entering it shows the
    // login alert. Any other failure counts as a file.
    if (status == EACCES)
        folder = true;
    else if (status != 0)
        folder = false;
    if (folder) {
        // The folder must be current before the transition call, which lists whatever
        // currentDir_smb_ names.
        currentDir_smb_ = fullPath2_;
        showFolderWithTransition(true);
        foundation::NSLog("Should animate");
        return;
    }
    // The extension is lowercased first, so "Film.MKV" is looked up as "mkv". A tap on a file of
    // another kind does nothing.
    if (is_playable_extension(foundation::lowercasePathExtension(fullPath2_)))
        playFileWithPath(fullPath2_);
}

void FileManagerViewController::viewDidLoad()
{
    // Created with the view, which is why the other methods check the indicator for null before
    // they use it.
    activityIndicatorView_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::gray);
    activityIndicatorView_->setHidesWhenStopped(true);
    view()->addSubview(activityIndicatorView_);
}

void FileManagerViewController::viewWillAppear(bool animated)
{
    ui::TableViewController::viewWillAppear(animated);
    // Views added since the last appearance may lie over the indicator, so it is raised again.
    if (activityIndicatorView_)
        view()->bringSubviewToFront(activityIndicatorView_.get());
}

void FileManagerViewController::viewDidAppear(bool animated)
{
    ui::TableViewController::viewDidAppear(animated);
    // The first listing starts here, not in set-up, when the view is already on screen. Coming
    // back from another screen lists the folder again, so its rows are fresh.
    if (isBrowsing())
        updateArrayWithPath(currentDir_smb_);
}
