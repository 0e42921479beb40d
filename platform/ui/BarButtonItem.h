#pragma once
// An item of a navigation bar or a toolbar: a title, an image, a system item or a custom view,
// with an action. The bar that shows it makes the button.

#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {

class View;

enum class BarButtonItemStyle { plain, bordered, done };
enum class BarButtonSystemItem {
    none,
    done,
    cancel,
    edit,
    save,
    add,
    flexibleSpace,
    fixedSpace,
    compose,
    reply,
    action,
    organize,
    bookmarks,
    search,
    refresh,
    stop,
    camera,
    trash,
    play,
    pause,
    rewind,
    fastForward,
};

class BarButtonItem {
public:
    using Action = std::function<void(BarButtonItem&)>;

    static std::shared_ptr<BarButtonItem> withTitle(const std::string& title, BarButtonItemStyle style, Action action);
    static std::shared_ptr<BarButtonItem> withImage(
        std::shared_ptr<gfx::Image> image, BarButtonItemStyle style, Action action);
    static std::shared_ptr<BarButtonItem> withSystemItem(BarButtonSystemItem item, Action action);
    static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);

    const std::string& title() const { return title_; }
    void setTitle(const std::string& t);
    const std::shared_ptr<gfx::Image>& image() const { return image_; }
    void setImage(std::shared_ptr<gfx::Image> image);
    BarButtonItemStyle style() const { return style_; }
    void setStyle(BarButtonItemStyle s);
    BarButtonSystemItem systemItem() const { return systemItem_; }
    const std::shared_ptr<View>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> view);
    // The width of a fixed space, or of the item (0: as its content needs).
    float width() const { return width_; }
    void setWidth(float w);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e);
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    const std::optional<gfx::Font>& titleFont() const { return font_; }
    void setTitleFont(gfx::Font font);
    void setAction(Action action) { action_ = std::move(action); }
    bool hasAction() const { return static_cast<bool>(action_); }
    // What a tap does.
    void performAction();

    // The title a system item shows ("Done", "Edit", "+").
    std::string displayTitle() const;
    bool isSpace() const
    {
        return systemItem_ == BarButtonSystemItem::flexibleSpace || systemItem_ == BarButtonSystemItem::fixedSpace;
    }

    // The view a bar shows for the item (null while no bar shows it).
    View* view() const { return view_.lock().get(); }
    void setView(const std::shared_ptr<View>& v) { view_ = v; }

    // The bar showing the item rebuilds its buttons when the item changes.
    std::function<void()> changed;

private:
    void notify()
    {
        if (changed)
            changed();
    }
    std::string title_;
    std::shared_ptr<gfx::Image> image_;
    BarButtonItemStyle style_ = BarButtonItemStyle::plain;
    BarButtonSystemItem systemItem_ = BarButtonSystemItem::none;
    std::shared_ptr<View> customView_;
    float width_ = 0;
    bool enabled_ = true;
    int tag_ = 0;
    std::optional<gfx::Font> font_;
    Action action_;
    std::weak_ptr<View> view_;
};

} // namespace ui
