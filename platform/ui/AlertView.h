#pragma once
// A modal box over the window with a title, a message and buttons. Subviews added to it (a
// progress bar, a text field, a tagged label) sit at their frames within the box. A button the
// user taps reaches the delegate's clickedButtonAtIndex, then the alert goes away; dismissing
// from code tells only the will/did-dismiss calls, never clickedButtonAtIndex.

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

class AlertView;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView&, int) { }
    virtual void alertViewCancel(AlertView&) { }
    virtual void willPresentAlertView(AlertView&) { }
    virtual void didPresentAlertView(AlertView&) { }
    virtual void alertViewWillDismissWithButtonIndex(AlertView&, int) { }
    virtual void alertViewDidDismissWithButtonIndex(AlertView&, int) { }
};

class AlertView : public View, public std::enable_shared_from_this<AlertView> {
public:
    // The cancel button (when given) comes first, then the others in order.
    AlertView(const std::string& title, const std::string& message, AlertViewDelegate* delegate,
        const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles = {});
    ~AlertView() override;

    const std::string& title() const { return title_; }
    void setTitle(const std::string& t);
    const std::string& message() const { return message_; }
    void setMessage(const std::string& m);
    AlertViewDelegate* delegate() const { return delegate_; }
    void setDelegate(AlertViewDelegate* d) { delegate_ = d; }

    int addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return static_cast<int>(buttonTitles_.size()); }
    std::string buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int i) { cancelIndex_ = i; }
    int firstOtherButtonIndex() const;
    // The button view for an index (for taps in tests and for look).
    Button* buttonAtIndex(int index) const;

    // Shows the alert over the key window (the alert must be owned by a shared pointer).
    void show();
    bool isVisible() const { return visible_; }
    // Dismisses as if `index` had been chosen, without telling clickedButtonAtIndex.
    void dismissWithClickedButtonIndex(int index, bool animated);

    void layoutSubviews() override;
    void drawRect(gfx::Context& context, Rect rect) override;

    static constexpr float kWidth = 284;
    static constexpr double kFadeDuration = 0.2;

    // The alerts on screen, oldest first.
    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();

private:
    void buttonTapped(int index);
    void dismiss(int index, bool animated);
    float contentHeight() const;
    void rebuildButtons();

    std::string title_, message_;
    AlertViewDelegate* delegate_;
    std::vector<std::string> buttonTitles_;
    int cancelIndex_ = -1;
    bool visible_ = false;
    std::shared_ptr<Label> titleLabel_, messageLabel_;
    std::vector<std::shared_ptr<Button>> buttons_;
    // Held by the window while the alert shows; the overlay holds the alert.
    std::weak_ptr<View> overlay_;
};

} // namespace ui
