/*
 * Builds bar items and reports their changes to the bar that shows them. Each factory fills only
 * the fields its kind needs, and the setters here store a value and then call notify, which runs
 * the `changed` callback if a bar has set one. A tap comes back through performAction.
 */
#include "platform/ui/BarButtonItem.h"

#include "platform/ui/View.h"

namespace ui {

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(
    const std::string& title, BarButtonItemStyle style, Action action)
{
    auto item = std::make_shared<BarButtonItem>();
    item->title_ = title;
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(
    std::shared_ptr<gfx::Image> image, BarButtonItemStyle style, Action action)
{
    auto item = std::make_shared<BarButtonItem>();
    item->image_ = std::move(image);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withSystemItem(BarButtonSystemItem system, Action action)
{
    auto item = std::make_shared<BarButtonItem>();
    item->systemItem_ = system;
    // Only the done item gets the done style; the rest are bordered, spaces included. The title
    // stays empty, so displayTitle picks the text from the system item.
    item->style_ = system == BarButtonSystemItem::done ? BarButtonItemStyle::done : BarButtonItemStyle::bordered;
    item->action_ = std::move(action);
    return item;
}

// Leaves the action empty, so performAction does nothing for this item unless setAction supplies
// one.
std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view)
{
    auto item = std::make_shared<BarButtonItem>();
    item->customView_ = std::move(view);
    return item;
}

// Like the other setters here, it notifies even when the value is the same, so each call can cost
// the bar a rebuild.
void BarButtonItem::setTitle(const std::string& t)
{
    title_ = t;
    notify();
}

void BarButtonItem::setImage(std::shared_ptr<gfx::Image> image)
{
    image_ = std::move(image);
    notify();
}

void BarButtonItem::setStyle(BarButtonItemStyle s)
{
    style_ = s;
    notify();
}

void BarButtonItem::setCustomView(std::shared_ptr<View> view)
{
    customView_ = std::move(view);
    notify();
}

void BarButtonItem::setWidth(float w)
{
    width_ = w;
    notify();
}

void BarButtonItem::setEnabled(bool e)
{
    enabled_ = e;
    notify();
}

void BarButtonItem::setTitleFont(gfx::Font font)
{
    font_ = std::move(font);
    notify();
}

void BarButtonItem::performAction()
{
    if (enabled_ && action_) {
        // A copy: the action may replace the item's action or drop the item.
        auto action = action_;
        // Must stay the last step: the item may no longer exist when the action returns.
        action(*this);
    }
}

// A title set explicitly wins over the system item's own text, so setTitle can rename a system
// button.
std::string BarButtonItem::displayTitle() const
{
    if (!title_.empty())
        return title_;
    switch (systemItem_) {
    case BarButtonSystemItem::done:
        return "Done";
    case BarButtonSystemItem::cancel:
        return "Cancel";
    case BarButtonSystemItem::edit:
        return "Edit";
    case BarButtonSystemItem::save:
        return "Save";
    case BarButtonSystemItem::add:
        return "+";
    case BarButtonSystemItem::compose:
        return "✎";
    case BarButtonSystemItem::reply:
        return "↩";
    case BarButtonSystemItem::action:
        return "↗";
    case BarButtonSystemItem::organize:
        return "▤";
    case BarButtonSystemItem::bookmarks:
        return "❏";
    case BarButtonSystemItem::search:
        return "⌕";
    case BarButtonSystemItem::refresh:
        return "↻";
    case BarButtonSystemItem::stop:
        return "✕";
    case BarButtonSystemItem::camera:
        return "◎";
    case BarButtonSystemItem::trash:
        return "🗑";
    case BarButtonSystemItem::play:
        return "▶";
    case BarButtonSystemItem::pause:
        return "❚❚";
    case BarButtonSystemItem::rewind:
        return "◀◀";
    case BarButtonSystemItem::fastForward:
        return "▶▶";
    // Reached by `none` and the two spaces. An empty result therefore means that there is no text
    // to show, as for an item with only an image or a custom view.
    default:
        return {};
    }
}

} // namespace ui
