#include "shell/MGSplitViewController.h"

#include "shell/app.h"

namespace {
constexpr float kTabletSplitPosition = 332;
constexpr float kPhoneSplitPosition = 240;

// The container's view lays the panes out again whenever its size changes.
class SplitView : public ui::View {
public:
    SplitView(ui::Rect frame, MGSplitViewController* owner)
        : ui::View(frame)
        , owner_(owner)
    {
    }
    void setFrame(ui::Rect frame) override
    {
        ui::View::setFrame(frame);
        owner_->layoutSubviews();
    }

private:
    MGSplitViewController* owner_;
};
} // namespace

MGSplitViewController::MGSplitViewController(ui::Rect frame)
    : frame_(frame)
    , splitPosition_(ui::currentIdiom() == ui::UserInterfaceIdiom::Pad ? kTabletSplitPosition : kPhoneSplitPosition)
    , master_(app_delegate->rootViewController())
    , detail_(app_delegate->detailViewController())
{
}

void MGSplitViewController::loadView()
{
    auto view = std::make_shared<SplitView>(frame_, this);
    setView(view);
    divider_ = std::make_shared<ui::View>();
    divider_->setBackgroundColor({ 0, 0, 0, 1 });
    view->addSubview(detail_->view());
    view->addSubview(master_->view());
    view->addSubview(divider_);
    layoutSubviews();
}

void MGSplitViewController::layoutSubviews()
{
    if (!divider_)
        return;
    ui::Rect bounds = view()->bounds();
    float w = bounds.width(), h = bounds.height();
    detail_->view()->setFrame({ 0, 0, w, h });
    master_->view()->setFrame({ 0, 0, splitPosition_, h });
    divider_->setFrame({ splitPosition_, 0, splitWidth_, h });
}
