/*
 * Wraps a text field and a cancel button in one bar and turns their events into calls on a single
 * bar delegate. The field reports to a private adapter for editing and the return key, while text
 * edits and cancel taps arrive through control targets set up in the constructor. Both routes look
 * up the bar's delegate at the moment of the event, so it may be null or replaced at any time.
 */
#include "platform/ui/SearchBar.h"

namespace ui {

namespace {
constexpr float kMargin = 6;
constexpr float kCancelWidth = 64;
} // namespace

class SearchBar::FieldDelegate : public TextFieldDelegate {
public:
    explicit FieldDelegate(SearchBar& bar)
        : bar_(bar)
    {
    }
    // With no delegate set, editing is allowed.
    bool textFieldShouldBeginEditing(TextField&) override
    {
        return !bar_.delegate_ || bar_.delegate_->searchBarShouldBeginEditing(bar_);
    }
    void textFieldDidBeginEditing(TextField&) override
    {
        if (bar_.delegate_)
            bar_.delegate_->searchBarTextDidBeginEditing(bar_);
    }
    void textFieldDidEndEditing(TextField&) override
    {
        if (bar_.delegate_)
            bar_.delegate_->searchBarTextDidEndEditing(bar_);
    }
    bool textFieldShouldReturn(TextField&) override
    {
        if (bar_.delegate_)
            bar_.delegate_->searchBarSearchButtonClicked(bar_);
        return true;
    }

private:
    SearchBar& bar_;
};

// A frame without a positive height gets kHeight, so a default-constructed bar is 44 points tall.
SearchBar::SearchBar(Rect frame)
    : View(Rect(frame.x(), frame.y(), frame.width(), frame.height() > 0 ? frame.height() : kHeight))
{
    setBackgroundColor(tint_);
    field_ = std::make_shared<TextField>();
    field_->setBorderStyle(TextBorderStyle::roundedRect);
    field_->setClearButtonMode(TextFieldViewMode::whileEditing);
    field_->setReturnKeyType(ReturnKeyType::search);
    fieldDelegate_ = std::make_unique<FieldDelegate>(*this);
    field_->setDelegate(fieldDelegate_.get());
    field_->addTarget(
        [this](Control&, const Event*) {
            if (delegate_)
                delegate_->searchBarTextDidChange(*this, field_->text());
        },
        ControlEventEditingChanged);
    field_->addTarget([](Control&, const Event*) {}, ControlEventEditingDidEndOnExit);
    addSubview(field_);
    cancel_ = Button::buttonWithType(ButtonType::roundedRect);
    cancel_->setTitle("Cancel");
    cancel_->setHidden(true);
    cancel_->addTarget(
        [this](Control&, const Event*) {
            if (delegate_)
                delegate_->searchBarCancelButtonClicked(*this);
        },
        ControlEventTouchUpInside);
    addSubview(cancel_);
}

SearchBar::~SearchBar()
{
    // The field is shared and may outlive the bar, whereas its delegate is owned here, so the link
    // is cut first.
    field_->setDelegate(nullptr);
}

// The delegate hears of text set from code just as it hears of typing, so a handler that calls
// setText from its change callback re-enters itself.
void SearchBar::setText(const std::string& t)
{
    field_->setText(t);
    if (delegate_)
        delegate_->searchBarTextDidChange(*this, t);
}

void SearchBar::setShowsCancelButton(bool s, bool)
{
    showsCancel_ = s;
    cancel_->setHidden(!s);
    setNeedsLayout();
}

void SearchBar::setTintColor(Color c)
{
    tint_ = c;
    setBackgroundColor(c);
}

// At 320 by 44 with the cancel button shown, the button starts at x 250 and the field is 238 wide;
// without the button the field is 308 wide.
void SearchBar::layoutSubviews()
{
    Rect b = bounds();
    float right = b.width() - kMargin;
    if (showsCancel_) {
        cancel_->setFrame({ right - kCancelWidth, kMargin, kCancelWidth, b.height() - 2 * kMargin });
        right -= kCancelWidth + kMargin;
    }
    field_->setFrame({ kMargin, kMargin, std::max(0.0f, right - kMargin), b.height() - 2 * kMargin });
}

} // namespace ui
