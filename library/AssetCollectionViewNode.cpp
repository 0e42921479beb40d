/*
 * Builds the views of one grid cell in the constructor and afterwards refills them from the bound
 * item. setAsset binds an item and fills check box, labels and slide, while reload and
 * previewArrived refresh those views when the bound item has changed. All sizes come from one
 * table per idiom, so cellSide agrees with what the constructor lays out. A tap on the play button
 * is passed on to the slide.
 */
#include "library/AssetCollectionViewNode.h"

#include "platform/foundation/FileManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace {

struct CellGeometry {
    float side;
    ui::Rect checkBox, title, kind, time;
    float fontSize;
    ui::Rect playButton, thumbnail;
};

constexpr float kPlayButtonAlpha = 0.8f;

const CellGeometry& geometry()
{
    // Rectangles are x, y, width, height in the cell's coordinates. On a tablet the thumbnail ends
    // at 20 + 100 = 120, so the kind label starts at 121 and the time label at 137, ending at 154
    // within the 160 side. Changing one value means checking its neighbours.
    static const CellGeometry tablet { 160, { -2, -5, 28, 28 }, { 1, 1, 160, 17 }, { 0, 121, 160, 17 },
        { 0, 137, 150, 17 }, 12, { 50, 40, 60, 60 }, { 5, 20, 150, 100 } };
    static const CellGeometry phone { 150, { 2, -1, 20, 20 }, { 1, 1, 150, 17 }, { 0, 112, 150, 17 },
        { 0, 125, 150, 17 }, 10, { 50, 40, 50, 50 }, { 5, 20, 140, 90 } };
    return ui::currentIdiom() == ui::UserInterfaceIdiom::Pad ? tablet : phone;
}

std::shared_ptr<ui::Label> makeLabel(ui::Rect frame, float fontSize)
{
    auto label = std::make_shared<ui::Label>(frame);
    label->setTextAlignment(gfx::TextAlignment::center);
    label->setBackgroundColor(ui::Color::clear());
    label->setFont(gfx::Font::systemFont(fontSize));
    return label;
}

} // namespace

float AssetCollectionViewNode::cellSide()
{
    return geometry().side;
}

AssetCollectionViewNode::AssetCollectionViewNode()
    : ui::View({ 0, 0, geometry().side, geometry().side })
{
    const CellGeometry& g = geometry();
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);

    rootView_ = std::make_shared<SlideCarrierView>(ui::Rect { 0, 0, g.side, g.side });
    rootView_->setThumbnailArea(g.thumbnail);

    titleCheckBox_ = ui::Button::buttonWithType(ui::ButtonType::custom);
    titleCheckBox_->setFrame(g.checkBox);
    titleCheckBox_->setImage(ui::Image::imageNamed("checkBox.png"));
    // The box only shows the state: a tap on it ticks the item like a tap anywhere on the slide.
    titleCheckBox_->setUserInteractionEnabled(false);
    rootView_->addSubview(titleCheckBox_);

    titleTextField_ = makeLabel(g.title, g.fontSize);
    kindTextField_ = makeLabel(g.kind, g.fontSize);
    dimensionsTextField_ = makeLabel(g.time, g.fontSize);
    rootView_->addSubview(titleTextField_);
    rootView_->addSubview(kindTextField_);
    rootView_->addSubview(dimensionsTextField_);
    addSubview(rootView_);

    playBox_ = ui::Button::buttonWithType(ui::ButtonType::custom);
    playBox_->setFrame(g.playButton);
    playBox_->setImage(ui::Image::imageNamed("player_play.png"));
    playBox_->setAlpha(kPlayButtonAlpha);
    playBox_->setHidden(true);
    playBox_->addTarget(
        this, [this](ui::Control&, const ui::Event*) { OnPlay(); }, ui::ControlEventTouchUpInside);
    // Added to the cell after the slide, not to the slide itself, so it lies above it and gets its
    // own touches. The slide starts at 0, 0, so both share the same coordinates.
    addSubview(playBox_);
}

void AssetCollectionViewNode::setAsset(std::shared_ptr<ImageAsset> asset)
{
    // Binding the same item again does nothing; changes inside a bound item have to come through
    // reload, previewArrived or setCheckboxImage.
    if (asset == asset_)
        return;
    asset_ = std::move(asset);
    if (!asset_)
        return;
    // The grid has the preview made away from the main thread; the slide draws it when it comes.
    titleCheckBox_->setHidden(asset_->upnp() != nullptr);
    // Also sets the play button, which a reused cell may still show from its previous item.
    setCheckboxImage(asset_->includedInSlideshow());
    showTitleAndTime();
    kindTextField_->setText(asset_->vcodec());
    rootView_->setAsset(asset_);
}

void AssetCollectionViewNode::showTitleAndTime()
{
    titleTextField_->setText(foundation::stringByDeletingPathExtension(asset_->filename()));
    dimensionsTextField_->setText(asset_->time());
}

void AssetCollectionViewNode::reload()
{
    if (!asset_)
        return;
    // The slide is redrawn only when the preview image was really reloaded; the labels are
    // refreshed either way.
    if (asset_->reloadPreviewImage())
        rootView_->setNeedsDisplay();
    showTitleAndTime();
    if (!asset_->vcodec().empty())
        kindTextField_->setText(asset_->vcodec());
    else if (!asset_->acodec().empty())
        kindTextField_->setText(asset_->acodec());
}

// Needs a bound item, as the pointer is not checked here.
void AssetCollectionViewNode::previewArrived()
{
    kindTextField_->setText(asset_->vcodec());
    rootView_->setNeedsDisplay();
}

void AssetCollectionViewNode::setCheckboxImage(bool checked)
{
    titleCheckBox_->setImage(ui::Image::imageNamed(checked ? "checkBoxChecked.png" : "checkBox.png"));
    playBox_->setHidden(!checked);
}

void AssetCollectionViewNode::OnPlay()
{
    rootView_->doubleTap();
}
