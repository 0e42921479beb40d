/*
 * Keeps four tables keyed by control state, for titles, title colours, images and background
 * images, and three child views to show the result. The current... accessors pass the live state()
 * of Control to the lookups, so nothing has to be refreshed for them when the button is pressed,
 * disabled or selected. Control reports such changes through stateDidChange, which is overridden
 * here.
 */
#pragma once
// A push button: per-state titles, title colours, images and background images; a rounded
// rectangle or custom look; a glow under the touch when asked.

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <map>
#include <memory>
#include <string>

namespace ui {

enum class ButtonType { custom, roundedRect, detailDisclosure, infoLight, infoDark, contactAdd };

class Button : public Control {
public:
    static std::shared_ptr<Button> buttonWithType(ButtonType type);
    explicit Button(Rect frame = {}, ButtonType type = ButtonType::custom);

    ButtonType buttonType() const { return type_; }

    // A state without its own value shows the normal state's.
    void setTitle(const std::string& title, unsigned state = ControlStateNormal);
    std::string titleForState(unsigned state) const;
    void setTitleColor(Color color, unsigned state = ControlStateNormal);
    Color titleColorForState(unsigned state) const;
    void setImage(std::shared_ptr<gfx::Image> image, unsigned state = ControlStateNormal);
    std::shared_ptr<gfx::Image> imageForState(unsigned state) const;
    void setBackgroundImage(std::shared_ptr<gfx::Image> image, unsigned state = ControlStateNormal);
    std::shared_ptr<gfx::Image> backgroundImageForState(unsigned state) const;

    std::string currentTitle() const { return titleForState(state()); }
    std::shared_ptr<gfx::Image> currentImage() const { return imageForState(state()); }
    // Borrowed pointer: the button keeps ownership through its shared_ptr, so a caller must
    // neither delete it nor use it after the button has gone.
    Label* titleLabel() const { return titleLabel_.get(); }
    ImageView* imageView() const { return imageView_.get(); }

    bool showsTouchWhenHighlighted() const { return showsTouch_; }
    void setShowsTouchWhenHighlighted(bool v);
    bool adjustsImageWhenHighlighted() const { return adjustsImage_; }
    void setAdjustsImageWhenHighlighted(bool v) { adjustsImage_ = v; }
    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(EdgeInsets i);

    void layoutSubviews() override;
    Size sizeThatFits(Size) const override;
    void drawRect(gfx::Context& context, Rect rect) override;

protected:
    // Control's setters call this only when a value really changed. During a touch it runs before
    // the actions for that touch are sent.
    void stateDidChange() override;

private:
    // The state passed in can be a combination: highlighted and selected together are 1 | 4 = 5, a
    // different key from 1 or 4.
    template <typename T> static T lookup(const std::map<unsigned, T>& table, unsigned state, T fallback);
    void update();

    ButtonType type_;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, Color> titleColors_;
    std::map<unsigned, std::shared_ptr<gfx::Image>> images_;
    std::map<unsigned, std::shared_ptr<gfx::Image>> backgrounds_;
    std::shared_ptr<ImageView> backgroundView_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<Label> titleLabel_;
    bool showsTouch_ = false;
    bool adjustsImage_ = true;
    EdgeInsets contentInsets_;
};

} // namespace ui
