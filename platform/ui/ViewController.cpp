#include "platform/ui/ViewController.h"

#include <map>

namespace ui {

std::shared_ptr<View> ViewController::view()
{
    if (!view_) {
        loadView();
        if (!view_)
            view_ = std::make_shared<View>();
        viewDidLoad();
    }
    return view_;
}

void ViewController::loadView() { view_ = std::make_shared<View>(); }

namespace {
std::map<std::string, LayoutBuilder>& layouts()
{
    static std::map<std::string, LayoutBuilder> table;
    return table;
}
} // namespace

void registerLayout(const std::string& name, LayoutBuilder builder) { layouts()[name] = std::move(builder); }

std::shared_ptr<ViewController> loadLayout(const std::string& name)
{
    auto it = layouts().find(name);
    return it == layouts().end() ? nullptr : it->second();
}

} // namespace ui
