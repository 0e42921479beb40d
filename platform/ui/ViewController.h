#pragma once
// A screen: owns its view, made on first use by loadView (or a named layout).

#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {

class ViewController {
public:
    ViewController() = default;
    virtual ~ViewController() = default;

    // The view, loaded on first access.
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }

protected:
    // Makes the view; the default is an empty view.
    virtual void loadView();
    virtual void viewDidLoad() {}
    void setView(std::shared_ptr<View> view) { view_ = std::move(view); }

private:
    std::shared_ptr<View> view_;
};

// Interface layouts: builders registered under the layout's name.
using LayoutBuilder = std::function<std::shared_ptr<ViewController>()>;
void registerLayout(const std::string& name, LayoutBuilder builder);
// A new controller from the layout; null when no layout has that name.
std::shared_ptr<ViewController> loadLayout(const std::string& name);

} // namespace ui
