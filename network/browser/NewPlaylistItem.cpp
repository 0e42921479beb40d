/*
 * Builds a form of two text fields with save and close buttons, and writes the result to the saved
 * bookmarks. The view is loaded at creation, so the fields exist as soon as a caller has the form.
 * The caller then picks a mode with isBookMark or isBookMark2; that mode decides whether saveItem
 * stores anything and how dismissSelf leaves the screen.
 */
#include "network/browser/NewPlaylistItem.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shell/AppGlobals.h"
#include "shell/SavedList.h"
#include "shell/UIStrings.h"

#include <algorithm>

namespace {

// Falls back to the screen's longer side while screen_height is not set, so the result does not
// depend on how the device is held. A 768 by 1024 screen gives 1024, which is not below
// kWideScreenHeight, so the field is 964 wide.
float fieldWidth()
{
    float height = static_cast<float>(screen_height);
    if (height <= 0) {
        const ui::Rect bounds = ui::Screen::mainScreen().bounds();
        height = std::max(bounds.width(), bounds.height());
    }
    return height < NewPlaylistItem::kWideScreenHeight ? NewPlaylistItem::kPhoneFieldWidth
                                                       : NewPlaylistItem::kTabletFieldWidth;
}

std::shared_ptr<ui::TextField> makeField(float top, int tag, const std::string& placeholder, ui::TextFieldDelegate* d)
{
    auto field = std::make_shared<ui::TextField>(
        ui::Rect { NewPlaylistItem::kFieldLeft, top, fieldWidth(), NewPlaylistItem::kFieldHeight });
    field->setTag(tag);
    field->layer().setCornerRadius(NewPlaylistItem::kCornerRadius);
    field->layer().setBorderWidth(1);
    field->layer().setBorderColor(ui::Color::white());
    field->setClipsToBounds(true);
    // Dark text: the bezel's face is white.
    field->setTextColor(ui::Color::black());
    field->setBorderStyle(ui::TextBorderStyle::bezel);
    field->setPlaceholder(placeholder);
    field->setDelegate(d);
    return field;
}

} // namespace

std::shared_ptr<NewPlaylistItem> NewPlaylistItem::create()
{
    // The constructor is private, which rules out std::make_shared here.
    std::shared_ptr<NewPlaylistItem> form(new NewPlaylistItem());
    form->view();
    return form;
}

void NewPlaylistItem::viewDidLoad()
{
    view()->setBackgroundColor(ui::Color::gray(kBackgroundGray));
    view()->setOpaque(true);
    setTitle(uiStrings[30]);
    bmName_ = makeField(kNameTop, kNameTag, uiStrings[36], this);
    bmURL_ = makeField(kURLTop, kURLTag, uiStrings[37], this);
    bmURL_->setReturnKeyType(ui::ReturnKeyType::done);
    view()->addSubview(bmName_);
    view()->addSubview(bmURL_);
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
        uiStrings[33], ui::BarButtonItemStyle::bordered, [this](ui::BarButtonItem&) { saveItem(); }));
}

void NewPlaylistItem::viewDidLayoutSubviews()
{
    // Leaves the left margin free on both sides: a view 768 wide has room for 708, so a 964 field
    // shrinks to that. Starting from fieldWidth() and not from the current frame lets the field
    // widen again after a turn, and the lower bound of 0 keeps a very narrow view from giving a
    // negative width.
    const float room = view()->bounds().width() - 2 * kFieldLeft;
    for (auto* field : { bmName_.get(), bmURL_.get() }) {
        ui::Rect frame = field->frame();
        frame.size.width = std::max(0.0f, std::min(fieldWidth(), room));
        field->setFrame(frame);
    }
}

void NewPlaylistItem::addCloseItem()
{
    navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withTitle(
        uiStrings[34], ui::BarButtonItemStyle::bordered, [this](ui::BarButtonItem&) { dismissSelf(); }));
}

void NewPlaylistItem::isBookMark()
{
    bookMark_ = kModeModal;
    addCloseItem();
}

void NewPlaylistItem::isBookMark2()
{
    bookMark_ = kModePushed;
    addCloseItem();
}

void NewPlaylistItem::saveItem()
{
    const std::string name = bmName_->text();
    const std::string url = bmURL_->text();
    // In mode 0 nothing is stored, yet the form still closes.
    if (bookMark_ == kModePushed || bookMark_ == kModeModal)
        add_bookmark_url(name.c_str(), url.c_str());
    dismissSelf();
}

void NewPlaylistItem::dismissSelf()
{
    if (bookMark_ == kModePushed) {
        if (auto* navigation = navigationController())
            navigation->popViewControllerAnimated(true);
        return;
    }
    // When the form sits inside a navigation controller, that controller is what was presented, so
    // its presenter is the one to ask.
    ui::ViewController* shown
        = navigationController() ? static_cast<ui::ViewController*>(navigationController()) : this;
    if (ui::ViewController* presenter = shown->presentingViewController())
        presenter->dismissViewControllerAnimated(true);
}

bool NewPlaylistItem::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    return true;
}
