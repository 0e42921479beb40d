/*
 * Draws one grid item's preview and sorts taps on it into ticking or opening. touchesEnded holds a
 * first tap back for kSingleTapDelay; a second tap within that time cancels it and opens the item
 * instead. Both actions work on asset_ and climb the superviews, slide to cell to grid, to reach
 * the checkbox, the delegate and the edit list, so a slide outside a grid still ticks its asset
 * but has nobody to open it. The waiting tap holds a plain pointer to the slide and must be
 * cancelled before the slide goes.
 */
#include "library/SlideCarrierView.h"

#include "library/AssetCollectionView.h"
#include "library/AssetCollectionViewNode.h"
#include "library/MediaNames.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/Timer.h"
#include "shell/AppGlobals.h"
#include "shell/FileTypes.h"
#include "shell/app.h"

namespace {

constexpr const char* kSingleTapKey = "singleTap";

bool isPlayable(const std::string& ext)
{
    // Without an application object the plain extension rule answers, so a null app_delegate is
    // not followed; isDoc below works the same way.
    return app_delegate ? app_delegate->isPlayable(ext) : is_playable_extension(ext);
}

bool isDoc(const std::string& ext)
{
    return app_delegate ? app_delegate->isDoc(ext) : is_doc_extension(ext);
}

gfx::Color white(float level)
{
    return { level, level, level, 1 };
}

} // namespace

SlideCarrierView::SlideCarrierView(ui::Rect frame)
    : ui::View(frame)
{
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
    setNeedsDisplay();
}

SlideCarrierView::~SlideCarrierView()
{
    cancelPendingTaps();
}

void SlideCarrierView::setAsset(std::shared_ptr<ImageAsset> asset)
{
    asset_ = std::move(asset);
    setNeedsDisplay();
}

void SlideCarrierView::drawRect(gfx::Context& context, ui::Rect)
{
    ui::Rect b = bounds();
    context.saveGState();
    context.beginPath();
    context.addRoundedRect(b, kCornerRadius);
    // The clip rounds the preview's corners too where it reaches them; restoreGState lifts it
    // again.
    context.clip();
    context.drawLinearGradient({ { 0, white(1.0f) }, { 0.5f, white(0.75f) }, { 1, white(0.5f) } },
        { b.midX(), b.minY() }, { b.midX(), b.maxY() });
    // Black lies under the preview, so a slide without one shows a black thumbnail area.
    context.setFillColor(gfx::Color::black());
    context.fillRect(thumbnailArea_);
    if (asset_ && asset_->previewImage())
        context.drawImage(*asset_->previewImage(), thumbnailArea_);
    context.restoreGState();
}

void SlideCarrierView::touchesBegan(const ui::Touches& touches, const ui::Event&)
{
    if (!touches.empty())
        touchLocation_ = touches.front()->locationInView(this);
}

void SlideCarrierView::touchesEnded(const ui::Touches& touches, const ui::Event& event)
{
    int count = touches.empty() ? 1 : touches.front()->tapCount();
    if (count <= 1) {
        // Waits so that a second tap can turn this into an open instead.
        foundation::performAfterDelay(this, kSingleTapKey, kSingleTapDelay, [this] { singleTap(); });
        ui::View::touchesEnded(touches, event);
    } else if (count == 2) {
        cancelPendingTaps();
        doubleTap();
    } else if (count == 3) {
        cancelPendingTaps();
        doSomethingElseCompletely();
    }
}

void SlideCarrierView::cancelPendingTaps()
{
    foundation::cancelPreviousPerformRequests(this);
}

AssetCollectionViewNode* SlideCarrierView::node() const
{
    // A null superview makes dynamic_cast yield null, so this and grid() return null until the
    // slide sits in a cell.
    return dynamic_cast<AssetCollectionViewNode*>(superview());
}

AssetCollectionView* SlideCarrierView::grid() const
{
    auto* cell = node();
    return cell ? dynamic_cast<AssetCollectionView*>(cell->superview()) : nullptr;
}

void SlideCarrierView::singleTap()
{
    foundation::NSLog("single tap");
    if (!asset_)
        return;
    // The new state, the opposite of the stored one: an asset not yet included gets true, is
    // ticked and has its path added to the edit list.
    bool selected = !asset_->includedInSlideshow();
    asset_->setIncludedInSlideshow(selected);
    AssetCollectionView* owner = grid();
    AssetCollectionViewDelegate* delegate = owner ? owner->delegate() : nullptr;
    if (selected && delegate)
        delegate->setItemTitle(asset_->name());
    if (auto* cell = node())
        cell->setCheckboxImage(selected);
    // A server's entry has no local path to cut, paste or delete.
    if (asset_->upnp())
        return;
    EditListHolder* editList = owner ? owner->editListHolder() : nullptr;
    if (!editList)
        return;
    if (selected)
        editList->addToEditlist(asset_->path());
    else
        editList->removeFromEditlist(asset_->path());
}

void SlideCarrierView::doubleTap()
{
    foundation::NSLog("double tap");
    if (!asset_)
        return;
    AssetCollectionView* owner = grid();
    AssetCollectionViewDelegate* delegate = owner ? owner->delegate() : nullptr;
    std::string ext = asset_->typeExtension();
    if (isPlayable(ext)) {
        if (!delegate)
            return;
        // A server entry plays from its url with both positions 0; a local file passes its stored
        // pos and pos2.
        if (asset_->upnp())
            delegate->playVideoFromFrom2(upnp_entry_text(asset_->upnp(), "url"), 0, 0);
        else
            delegate->playVideoFromFrom2(asset_->path(), asset_->pos(), asset_->pos2());
    } else if (isDoc(ext)) {
        if (delegate)
            delegate->playDocFrom(asset_->path(), nullptr);
    } else if (isZip(ext)) {
        // Archives open from the folder tree, not from the grid.
    } else {
        asset_->setIncludedInSlideshow(true);
        if (delegate)
            delegate->showSlideshowWindow(asset_);
    }
}
