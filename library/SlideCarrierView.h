#pragma once
// The slide of a grid cell: draws the item's preview on a grey gradient and turns taps into
// ticking the item (one tap) or opening it (two taps).

#include "library/ImageAsset.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

class AssetCollectionView;
class AssetCollectionViewNode;

class SlideCarrierView : public ui::View {
public:
    static constexpr double kSingleTapDelay = 0.3;
    static constexpr float kCornerRadius = 8;

    explicit SlideCarrierView(ui::Rect frame = {});
    ~SlideCarrierView() override;

    const std::shared_ptr<ImageAsset>& asset() const { return asset_; }
    void setAsset(std::shared_ptr<ImageAsset> asset);
    // Where the preview goes, in the slide's bounds.
    ui::Rect thumbnailArea() const { return thumbnailArea_; }
    void setThumbnailArea(ui::Rect area) { thumbnailArea_ = area; }

    void drawRect(gfx::Context& context, ui::Rect rect) override;
    void touchesBegan(const ui::Touches& touches, const ui::Event& event) override;
    void touchesEnded(const ui::Touches& touches, const ui::Event& event) override;

    // Ticks or unticks the item.
    void singleTap();
    // Opens the item by its type.
    void doubleTap();
    void doSomethingElseCompletely() { }
    static bool isZip(const std::string& extension) { return extension == "rar" || extension == "zip"; }

    // Drops a single tap still waiting (the slide is leaving its grid).
    void cancelPendingTaps();

private:
    AssetCollectionViewNode* node() const;
    AssetCollectionView* grid() const;

    std::shared_ptr<ImageAsset> asset_;
    ui::Rect thumbnailArea_;
    ui::Point touchLocation_;
};
