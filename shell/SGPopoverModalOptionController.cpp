/*
 * Feeds a table with the rows of one of three menus and passes a touched row on to a delegate.
 * setMode fixes the mode, the row count and the popover size together, and the table callbacks
 * then build each row's text from the first two. A touch is stored in option_ before the delegate
 * hears of it, so the argument and option() agree during the call.
 */
#include "shell/SGPopoverModalOptionController.h"

#include "shell/UIStrings.h"

#include <iterator>

int option_menu_mode = 0;

namespace {
constexpr const char* kCellIdentifier = "Cell";
constexpr ui::Color kSeparatorColor = ui::Color::gray(2.0f / 3);

// Table slots of the interface strings the menus show.
constexpr int kStyleWordString = 82;
constexpr int kLocalFilesString = 50;
constexpr int kMusicLibraryString = 81;
constexpr int kWebBrowserString = 24;

// Grid styles: U+274F, U+221E, U+2749, U+25CE.
constexpr const char* kStyleSymbols[] = { "\u274F ", "\u221E ", "\u2749 ", "\u25CE " };
// Rows 3 to 7 of the source menu, in order. kSourceMenuRows must stay at the 3 rows before them
// plus the number of entries here.
constexpr const char* kRemoteSources[] = { "UPnP", "Google Docs", "Dropbox", "box.net", "Samba" };
} // namespace

std::string grid_style_title(int style)
{
    if (style < 0 || style >= static_cast<int>(std::size(kStyleSymbols)))
        return {};
    // Styles count from 0 but titles from 1: style 2 gets the third symbol and ends in "3".
    return kStyleSymbols[style] + uiStrings[kStyleWordString] + std::to_string(style + 1);
}

SGPopoverModalOptionController::SGPopoverModalOptionController()
    : ui::TableViewController(ui::TableViewStyle::plain)
{
    setMode(0, kShortMenuRows);
}

// Asks for a popover just high enough for its rows: 8 rows of 44 make 352, 4 rows make 176. The
// last choice is forgotten, since kNoOption (11) lies beyond the row indexes of these menus, while
// selectedRow_ keeps its value.
void SGPopoverModalOptionController::setMode(int mode, unsigned rows)
{
    option_menu_mode = mode;
    mode_ = mode;
    numOptions_ = rows;
    option_ = kNoOption;
    setContentSizeForViewInPopover({ kMenuWidth, rows * kRowHeight });
    if (isViewLoaded())
        tableView()->reloadData();
}

void SGPopoverModalOptionController::mode1()
{
    setMode(1, kSourceMenuRows);
}

void SGPopoverModalOptionController::mode2()
{
    setMode(2, kShortMenuRows);
}

void SGPopoverModalOptionController::viewDidLoad()
{
    tableView()->setSeparatorColor(kSeparatorColor);
    tableView()->setRowHeight(kRowHeight);
}

std::string SGPopoverModalOptionController::optionTextForOption(int row) const
{
    // This also keeps the index into kRemoteSources in range: in the source menu row 7 reads entry
    // 4, the last one, and row 8 gets an empty text.
    if (row < 0 || row >= static_cast<int>(numOptions_))
        return {};
    const std::string& word = uiStrings[kStyleWordString];
    switch (mode_) {
    case 0:
        return grid_style_title(row);
    case 1:
        if (row == 0)
            return uiStrings[kLocalFilesString];
        if (row == 1)
            return "iPod " + uiStrings[kMusicLibraryString];
        if (row == 2)
            return uiStrings[kWebBrowserString];
        return kRemoteSources[row - 3];
    case 2:
        return word + std::to_string(row + 1);
    default:
        return {};
    }
}

std::shared_ptr<ui::TableViewCell> SGPopoverModalOptionController::cellForRowAtIndexPath(
    ui::TableView& table, ui::IndexPath indexPath)
{
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::defaultStyle, kCellIdentifier);
    // A dequeued cell may still show an earlier row, so its whole look and text are set again.
    cell->textLabel()->setTextColor(ui::Color::black());
    cell->textLabel()->setFont(gfx::Font::named("Helvetica", kFontSize));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::none);
    cell->setAccessoryType(ui::TableViewCellAccessoryType::none);
    cell->textLabel()->setText(optionTextForOption(indexPath.row));
    return cell;
}

void SGPopoverModalOptionController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath)
{
    // Without a highlight the row is free to be touched again at once.
    table.deselectRowAtIndexPath(indexPath, false);
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(numOptions_))
        return;
    unsigned row = static_cast<unsigned>(indexPath.row);
    if (row != selectedRow_)
        selectedRow_ = row;
    option_ = indexPath.row;
    // The delegate may close the popover that holds this menu; stay alive until it returns.
    auto self = shared_from_this();
    if (auto d = delegate_.lock())
        d->sgPopoverModalOptionControllerOptionSelected(*this, option_);
}
