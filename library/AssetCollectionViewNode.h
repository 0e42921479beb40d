#pragma once
// One cell of the grid: the item's slide with its check box and three labels (title, codec,
// playback time), and above the slide a play button shown while the item is ticked.

#include "library/ImageAsset.h"
#include "library/SlideCarrierView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <memory>

class AssetCollectionViewNode : public ui::View {
public:
    // The size of a cell (and of its slide) for the current idiom, a square.
    static float cellSide();

    AssetCollectionViewNode();

    const std::shared_ptr<ImageAsset>& asset() const { return asset_; }
    void setAsset(std::shared_ptr<ImageAsset> asset);
    // After the item's playback record was read again: preview, title and labels.
    void reload();
    // The item's preview was made: the slide draws it, and a picture's kind label shows its size.
    void previewArrived();
    // Ticked or not; the play button shows exactly while ticked.
    void setCheckboxImage(bool checked);
    // The play button: opens the item as a double tap does.
    void OnPlay();

    SlideCarrierView* rootView() const { return rootView_.get(); }
    ui::Button* titleCheckBox() const { return titleCheckBox_.get(); }
    ui::Label* titleTextField() const { return titleTextField_.get(); }
    ui::Label* kindTextField() const { return kindTextField_.get(); }
    ui::Label* dimensionsTextField() const { return dimensionsTextField_.get(); }
    ui::Button* playBox() const { return playBox_.get(); }

private:
    void showTitleAndTime();

    std::shared_ptr<ImageAsset> asset_;
    std::shared_ptr<SlideCarrierView> rootView_;
    std::shared_ptr<ui::Button> titleCheckBox_;
    std::shared_ptr<ui::Label> titleTextField_, kindTextField_, dimensionsTextField_;
    std::shared_ptr<ui::Button> playBox_;
};
