/*
 * Runs a form over one shared server dictionary. Building a cell fills its text field from the
 * record; a finished edit, or the final copy of the form, writes the text back. The factory that
 * made the editor sets noKeyChainUpdate_, which decides whether each write back also updates the
 * keychain. That update needs the record as it was, so both writers copy it before changing
 * anything. A text field exists only once its row has been built, and a reload replaces it with a
 * new one.
 */
#include "network/smb/NewServerTableViewController.h"

#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "shell/UIStrings.h"

namespace {

const ui::Rect kPhoneFooterFrame { 0, 0, 100, 44 };

constexpr const char* kHostname = "hostname";
constexpr const char* kUsername = "username";
constexpr const char* kPassword = "password";

std::string stringOf(const foundation::Dictionary& settings, const char* key)
{
    auto it = settings.find(key);
    return it == settings.end() ? std::string() : it->second.stringValue();
}

} // namespace

NewServerTableViewController::NewServerTableViewController(ui::TableViewStyle style, bool noKeyChainUpdate)
    : ui::TableViewController(style)
    , connectionSettings_(newConnectionSettings())
    , noKeyChainUpdate_(noKeyChainUpdate)
{
}

std::shared_ptr<NewServerTableViewController> NewServerTableViewController::initWithStyle(ui::TableViewStyle style)
{
    return std::shared_ptr<NewServerTableViewController>(new NewServerTableViewController(style, true));
}

std::shared_ptr<NewServerTableViewController> NewServerTableViewController::initWithStyleSettingsFromServerList(
    ui::TableViewStyle style, ConnectionSettings settings, std::shared_ptr<std::vector<ConnectionSettings>> list)
{
    auto editor = std::shared_ptr<NewServerTableViewController>(new NewServerTableViewController(style, false));
    // The dictionary is shared with the caller, not copied, and must not be null. The password set
    // below therefore appears in the caller's record too, as does each later edit, even before the
    // form is saved.
    editor->connectionSettings_ = std::move(settings);
    editor->serverList_ = std::move(list);
    (*editor->connectionSettings_)[kPassword]
        = KeychainServices::retrieveGenericPasswordForConnectionSettings(*editor->connectionSettings_);
    if (ui::currentIdiom() != ui::UserInterfaceIdiom::Pad) {
        auto footer = std::make_shared<ui::Label>(kPhoneFooterFrame);
        footer->setText(" ");
        footer->setBackgroundColor(ui::Color::clear());
        editor->tableView()->setTableFooterView(footer);
    }
    return editor;
}

ConnectionSettings NewServerTableViewController::newConnectionSettings()
{
    return std::make_shared<foundation::Dictionary>(foundation::Dictionary {
        { "colordepth", 16 },
        { "screenwidth", 640 },
        { "screenheight", 480 },
        { "domain", "" },
        { "port", 3389 },
        { "console", true },
        { kUsername, "" },
        { kHostname, "" },
        { kPassword, "" },
        { "alpha", 0.5 },
    });
}

void NewServerTableViewController::resetConnectionSettingsToNew()
{
    // A new dictionary takes the place of the old one instead of being cleared in place, so a
    // record already handed out is not touched by later typing.
    connectionSettings_ = newConnectionSettings();
    if (isViewLoaded())
        tableView()->reloadData();
}

ConnectionSettings NewServerTableViewController::connectionSettings()
{
    // Taken before the first change, because the keychain item is still filed under the old host
    // name and user name.
    const foundation::Dictionary before = *connectionSettings_;
    auto& settings = *connectionSettings_;
    // Only fields the form has built are copied; the title and port have no field and go.
    settings.erase("title");
    settings.erase("port");
    if (txtHostname_)
        settings[kHostname] = txtHostname_->text();
    if (txtUserName_)
        settings[kUsername] = txtUserName_->text();
    if (txtPassword_)
        settings[kPassword] = txtPassword_->text();
    if (!noKeyChainUpdate_)
        KeychainServices::updateGenericPasswordForConnectionSettingsWithNewConnectionSettings(before, settings);
    return connectionSettings_;
}

bool NewServerTableViewController::isSaveButtonActive() const
{
    return connectionSettings_->count(kHostname) != 0;
}

void NewServerTableViewController::textFieldDone(ui::TextField& field)
{
    // Reached from the keyboard's Done key, through the target that cellForRowAtIndexPath adds to
    // each field.
    field.resignFirstResponder();
}

void NewServerTableViewController::viewDidLoad()
{
    tableView()->setDelegate(this);
    if (ui::currentIdiom() == ui::UserInterfaceIdiom::Pad)
        setContentSizeForViewInPopover(kPopoverSize);
}

std::shared_ptr<ui::TableViewCell> NewServerTableViewController::cellForRowAtIndexPath(
    ui::TableView&, ui::IndexPath path)
{
    struct Row {
        int placeholder;
        const char* key;
        bool secure;
        std::shared_ptr<ui::TextField> NewServerTableViewController::*field;
    };
    // The index is the row number, so the order here is the order on screen. A further row also
    // needs a higher kRowCount, a branch in textFieldDidEndEditing and a copy step in
    // connectionSettings().
    static const Row rows[kRowCount] = {
        { kHostnamePlaceholder, kHostname, false, &NewServerTableViewController::txtHostname_ },
        { kUserNamePlaceholder, kUsername, false, &NewServerTableViewController::txtUserName_ },
        { kPasswordPlaceholder, kPassword, true, &NewServerTableViewController::txtPassword_ },
    };
    // Each call builds a new cell and field instead of reusing one from the table, so the text
    // field members can be pointed at the newest field without a recycled cell showing another
    // row's text.
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::value1, kCellIdentifier);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::none);
    if (path.row < 0 || path.row >= kRowCount)
        return cell;
    const Row& row = rows[path.row];
    // The inset is taken off on both sides: a content view of 300 by 44 gives a field of 280 by 24
    // at (10, 10).
    ui::Rect bounds = cell->contentView()->bounds();
    auto field = std::make_shared<ui::TextField>(ui::Rect {
        kFieldInset, kFieldInset, bounds.size.width - 2 * kFieldInset, bounds.size.height - 2 * kFieldInset });
    field->setPlaceholder(uiStrings[row.placeholder]);
    // The text comes from the record, not from the field being replaced, so a reload shows only
    // what has already been copied into the record.
    if (std::string value = stringOf(*connectionSettings_, row.key); !value.empty())
        field->setText(value);
    field->setSecureTextEntry(row.secure);
    field->setFont(gfx::Font::systemFont(kFieldFontSize));
    field->setReturnKeyType(ui::ReturnKeyType::done);
    field->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleRightMargin);
    field->setContentVerticalAlignment(ui::ContentVerticalAlignment::center);
    field->setDelegate(this);
    field->addTarget(
        this, [this](ui::Control& control, const ui::Event*) { textFieldDone(static_cast<ui::TextField&>(control)); },
        ui::ControlEventEditingDidEndOnExit);
    cell->contentView()->addSubview(field);
    this->*row.field = field;
    return cell;
}

void NewServerTableViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    if (path.section != 0 || path.row != 0)
        return;
    // The host row flips between two remote-desktop settings that the record carries along.
    auto& settings = *connectionSettings_;
    // A missing "servertypeRDP" counts as false: the first tap on such a record sets port "3389"
    // and true, the second "5900" and false, the third "3389" again. The port is text here but a
    // number in a new record, so readers must accept both.
    auto rdp = settings.find("servertypeRDP");
    if (rdp == settings.end() || !rdp->second.boolValue()) {
        settings["port"] = "3389";
        settings["servertypeRDP"] = true;
    } else {
        settings["port"] = "5900";
        settings["servertypeRDP"] = false;
    }
    table.reloadData();
}

void NewServerTableViewController::textFieldDidEndEditing(ui::TextField& field)
{
    const char* key = nullptr;
    if (&field == txtPassword_.get())
        key = kPassword;
    else if (&field == txtUserName_.get())
        key = kUsername;
    else if (&field == txtHostname_.get())
        key = kHostname;
    // A field that a later cell of the same row has replaced matches none of the three members,
    // and its text is dropped.
    if (!key)
        return;
    if (noKeyChainUpdate_) {
        (*connectionSettings_)[key] = field.text();
    } else {
        // The update looks for the item under the old identity and stores the password found in
        // the changed record. The factory loaded that password into the record; without it, a mere
        // change of host name would store an empty one.
        const foundation::Dictionary before = *connectionSettings_;
        (*connectionSettings_)[key] = field.text();
        KeychainServices::updateGenericPasswordForConnectionSettingsWithNewConnectionSettings(
            before, *connectionSettings_);
    }
    updateSaveButton();
}

bool NewServerTableViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation)
{
    // Being asked has a side effect: with the view loaded, the rows are rebuilt and the text field
    // members then point at new fields.
    if (isViewLoaded())
        tableView()->reloadData();
    return true;
}

void NewServerTableViewController::updateSaveButton()
{
    // The bar button comes from the screen that opened the editor, so there may be none.
    if (auto& save = navigationItem().rightBarButtonItem())
        save->setEnabled(isSaveButtonActive());
}
