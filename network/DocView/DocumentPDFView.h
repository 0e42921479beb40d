#pragma once
// The pages of a PDF document one below the other, each as wide as the view. Pages are
// rendered by poppler when they come into view and dropped when they are far from it.

#include "platform/graphics/Image.h"
#include "platform/ui/ScrollView.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

typedef struct _PopplerDocument PopplerDocument;
namespace ui {
class ImageView;
}

class DocumentPDFView : public ui::ScrollView {
public:
    // Null when the bytes are not a PDF document poppler can open (or one with no page).
    static std::shared_ptr<DocumentPDFView> withData(const std::vector<std::uint8_t>& data, ui::Rect frame);
    ~DocumentPDFView() override;

    int pageCount() const;
    // Page `index` rendered `width` pixels wide on white; null for a page that does not exist.
    std::shared_ptr<gfx::Image> renderPage(int index, float width) const;
    // The page's rectangle in content coordinates.
    ui::Rect pageRect(int index) const;
    // The pages that have a view now.
    std::vector<int> shownPages() const;

    void layoutSubviews() override;

    static constexpr float kPageGap = 8;
    // Pages kept rendered on each side of the visible ones.
    static constexpr int kPagesAround = 1;
    // Neither side of a rendered page exceeds this many pixels.
    static constexpr float kMaxPagePixels = 4096;

protected:
    void didScroll() override;

private:
    DocumentPDFView(ui::Rect frame, PopplerDocument* document);
    void showVisiblePages();

    PopplerDocument* document_;
    std::vector<ui::Size> pageSizes_; // in PDF points
    float laidOutWidth_ = -1;
    std::map<int, std::shared_ptr<ui::ImageView>> pages_;
};
