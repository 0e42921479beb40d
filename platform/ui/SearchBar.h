/*
 * Declares the bar as a thin front over a text field: text, placeholder, typing options and
 * first-responder calls pass straight through to the field, while the bar itself keeps the tint,
 * the cancel button's visibility and the delegate pointer. Delegate callbacks have default bodies,
 * so an implementer overrides just what it needs.
 */
#pragma once
// A search field with an optional cancel button; return searches.

#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <string>

namespace ui {

class SearchBar;

class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    // Returning false is handed back to the field as its answer to whether editing may begin.
    virtual bool searchBarShouldBeginEditing(SearchBar&) { return true; }
    virtual void searchBarTextDidBeginEditing(SearchBar&) { }
    virtual void searchBarTextDidEndEditing(SearchBar&) { }
    virtual void searchBarTextDidChange(SearchBar&, const std::string&) { }
    virtual void searchBarSearchButtonClicked(SearchBar&) { }
    virtual void searchBarCancelButtonClicked(SearchBar&) { }
};

class SearchBar : public View {
public:
    explicit SearchBar(Rect frame = {});
    ~SearchBar() override;

    // The reference points into the field's own text, so copy it if it has to outlast the bar.
    const std::string& text() const { return field_->text(); }
    void setText(const std::string& t);
    const std::string& placeholder() const { return field_->placeholder(); }
    void setPlaceholder(const std::string& p) { field_->setPlaceholder(p); }
    bool showsCancelButton() const { return showsCancel_; }
    // The implementation ignores `animated`; the button appears or goes at once and the field is
    // resized at the next layout.
    void setShowsCancelButton(bool s, bool animated = false);
    Color tintColor() const { return tint_; }
    void setTintColor(Color c);
    void setAutocorrection(bool v) { field_->setAutocorrection(v); }
    void setAutocapitalizationType(TextAutocapitalizationType t) { field_->setAutocapitalizationType(t); }
    SearchBarDelegate* delegate() const { return delegate_; }
    void setDelegate(SearchBarDelegate* d) { delegate_ = d; }

    TextField* textField() const { return field_.get(); }
    Button* cancelButton() const { return cancel_.get(); }
    bool becomeFirstResponder() override { return field_->becomeFirstResponder(); }
    bool resignFirstResponder() override { return field_->resignFirstResponder(); }

    void layoutSubviews() override;

    static constexpr float kHeight = 44;

private:
    class FieldDelegate;
    std::shared_ptr<TextField> field_;
    std::shared_ptr<Button> cancel_;
    // Declared after field_, so it is destroyed before it; the destructor therefore detaches it
    // from the field first.
    std::unique_ptr<FieldDelegate> fieldDelegate_;
    // Not owned: the delegate must outlive the bar or be reset to null.
    SearchBarDelegate* delegate_ = nullptr;
    bool showsCancel_ = false;
    Color tint_ = Color::rgb(0xb0bccd);
};

} // namespace ui
