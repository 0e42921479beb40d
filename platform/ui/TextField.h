#pragma once
// One line of editable text: typed keys go to the field while it is the first responder, at
// the caret, replacing the selection; the pointer places the caret and drags a selection, the
// arrow keys move it (with Shift, selecting), and the clipboard's cut, copy and paste work on it.
// Long text scrolls sideways to keep the caret in view. A placeholder shows while it is empty;
// secure entry shows dots and never goes to the clipboard. The delegate may refuse changes, and
// decides what return does; Tab moves to the next field of the screen.

#include "platform/graphics/Font.h"
#include "platform/ui/Control.h"

#include <algorithm>
#include <memory>
#include <string>

namespace ui {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) { }
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) { }
    // `location` and `length` in bytes of the UTF-8 text; `replacement` is what goes there.
    virtual bool textFieldShouldChangeCharactersInRange(TextField&, std::size_t, std::size_t, const std::string&)
    {
        return true;
    }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextBorderStyle { none, line, bezel, roundedRect };
enum class TextFieldViewMode { never, whileEditing, unlessEditing, always };
enum class KeyboardType { defaultType, asciiCapable, numbersAndPunctuation, url, numberPad, phonePad, emailAddress };
enum class ReturnKeyType { defaultType, go, search, send, done };
enum class TextAutocapitalizationType { none, words, sentences, allCharacters };

// Posted by the default centre with the field as the object when its text changed by typing.
inline constexpr const char* TextFieldTextDidChangeNotification = "TextFieldTextDidChangeNotification";

class TextField : public Control {
public:
    explicit TextField(Rect frame = {});

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& p);
    const gfx::Font& font() const { return font_; }
    void setFont(const gfx::Font& f);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    gfx::TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(gfx::TextAlignment a);
    TextBorderStyle borderStyle() const { return border_; }
    void setBorderStyle(TextBorderStyle s);
    const std::shared_ptr<gfx::Image>& background() const { return background_; }
    void setBackground(std::shared_ptr<gfx::Image> image);
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool s);
    TextFieldViewMode clearButtonMode() const { return clearMode_; }
    void setClearButtonMode(TextFieldViewMode m);
    KeyboardType keyboardType() const { return keyboard_; }
    void setKeyboardType(KeyboardType k) { keyboard_ = k; }
    ReturnKeyType returnKeyType() const { return returnKey_; }
    void setReturnKeyType(ReturnKeyType r) { returnKey_ = r; }
    TextAutocapitalizationType autocapitalizationType() const { return autocap_; }
    void setAutocapitalizationType(TextAutocapitalizationType t) { autocap_ = t; }
    bool autocorrection() const { return autocorrection_; }
    void setAutocorrection(bool v) { autocorrection_ = v; }
    // Space between the border and the text, in points.
    EdgeInsets textInsets() const { return insets_; }
    void setTextInsets(EdgeInsets i);
    TextFieldDelegate* delegate() const { return delegate_; }
    void setDelegate(TextFieldDelegate* d) { delegate_ = d; }
    bool isEditing() const { return isFirstResponder(); }

    // What the field shows (dots for secure entry).
    std::string displayedText() const;
    // Where the clear button is (empty when it is not shown).
    Rect clearButtonRect() const;
    // The selection as byte offsets into `text()`, [begin, end); the caret where they meet.
    std::size_t selectionBegin() const { return std::min(anchor_, caret_); }
    std::size_t selectionEnd() const { return std::max(anchor_, caret_); }
    std::size_t caretPosition() const { return caret_; }
    std::string selectedText() const;
    void setSelection(std::size_t anchor, std::size_t caret);
    // The caret position nearest to `x` (the field's points).
    std::size_t positionAtX(float x) const;
    // Where the caret stands for `position`, in the field's points.
    float xForPosition(std::size_t position) const;

    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void deleteForward() override;
    void insertNewline() override;
    void insertTab(bool backward) override;
    void moveCaret(CaretMotion motion, bool extendSelection) override;
    void selectAll() override;
    void copy() override;
    void cut() override;
    void paste() override;
    bool beginTrackingWithTouch(const Touch& touch, const Event* event) override;
    bool continueTrackingWithTouch(const Touch& touch, const Event* event) override;
    void endTrackingWithTouch(const Touch* touch, const Event* event) override;
    void drawRect(gfx::Context& context, Rect rect) override;

private:
    bool replace(std::size_t location, std::size_t length, const std::string& replacement);
    bool replaceSelection(const std::string& replacement);
    bool clearButtonShown() const;
    Rect textRect() const;
    std::string displayedPrefix(std::size_t position) const;
    float textOriginX() const;
    void scrollToCaret();

    std::string text_;
    std::string placeholder_;
    gfx::Font font_ = gfx::Font::systemFont(17);
    Color textColor_ = Color::black();
    gfx::TextAlignment alignment_ = gfx::TextAlignment::left;
    TextBorderStyle border_ = TextBorderStyle::none;
    std::shared_ptr<gfx::Image> background_;
    bool secure_ = false;
    TextFieldViewMode clearMode_ = TextFieldViewMode::never;
    KeyboardType keyboard_ = KeyboardType::defaultType;
    ReturnKeyType returnKey_ = ReturnKeyType::defaultType;
    TextAutocapitalizationType autocap_ = TextAutocapitalizationType::sentences;
    bool autocorrection_ = true;
    EdgeInsets insets_ { 0, 4, 0, 4 };
    TextFieldDelegate* delegate_ = nullptr;
    bool ending_ = false;
    // The selection's fixed end and the caret, byte offsets into text_.
    std::size_t anchor_ = 0;
    std::size_t caret_ = 0;
    // How far long text is scrolled left while editing, in points.
    float scrollX_ = 0;
    bool trackingClearButton_ = false;
};

} // namespace ui
