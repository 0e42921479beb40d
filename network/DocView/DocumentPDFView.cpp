/*
 * Shows a PDF as a scrolling column of page images, rendering only the pages near the visible
 * part. The factory opens the document through the poppler function table and the constructor
 * records each page's size, so layout needs no further calls to poppler. Layout and scrolling both
 * end in the same step, which works out the visible range, drops views outside it and renders
 * those that are missing. A change of width throws away all page views, since their images were
 * made for the old one.
 */
#include "network/DocView/DocumentPDFView.h"

#include "network/DocView/PopplerCalls.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/ImageView.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

// The document reference made here passes to the view, whose destructor gives it up; the early
// return for a document without pages has to drop it itself.
std::shared_ptr<DocumentPDFView> DocumentPDFView::withData(const std::vector<std::uint8_t>& data, ui::Rect frame)
{
    if (data.empty())
        return nullptr;
    std::string why;
    const PopplerCalls* poppler = poppler_calls(&why);
    if (!poppler) {
        foundation::NSLog("PDF documents cannot be shown: %s", why.c_str());
        return nullptr;
    }
    // g_bytes_new copies the data, so the caller's vector need not outlive the view.
    GBytes* bytes = g_bytes_new(data.data(), data.size());
    GError* error = nullptr;
    PopplerDocument* document = poppler->document_new_from_bytes(bytes, nullptr, &error);
    g_bytes_unref(bytes);
    if (error)
        g_error_free(error);
    if (!document)
        return nullptr;
    if (poppler->document_get_n_pages(document) <= 0) {
        g_object_unref(document);
        return nullptr;
    }
    // The constructor is private, so make_shared could not reach it.
    return std::shared_ptr<DocumentPDFView>(new DocumentPDFView(frame, document));
}

DocumentPDFView::DocumentPDFView(ui::Rect frame, PopplerDocument* document)
    : ui::ScrollView(frame)
    , document_(document)
{
    setBackgroundColor(ui::Color::gray(0.5f));
    // Dereferenced without a test because withData has already obtained the table.
    const PopplerCalls& poppler = *poppler_calls();
    int n = poppler.document_get_n_pages(document_);
    for (int i = 0; i < n; ++i) {
        PopplerPage* page = poppler.document_get_page(document_, i);
        double w = 0, h = 0;
        if (page) {
            poppler.page_get_size(page, &w, &h);
            g_object_unref(page);
        }
        // A page without a usable size still takes a square so the others stay in order.
        if (!(w > 0) || !(h > 0))
            w = h = 1;
        pageSizes_.push_back({ static_cast<float>(w), static_cast<float>(h) });
    }
}

DocumentPDFView::~DocumentPDFView()
{
    g_object_unref(document_);
}

int DocumentPDFView::pageCount() const
{
    return static_cast<int>(pageSizes_.size());
}

std::shared_ptr<gfx::Image> DocumentPDFView::renderPage(int index, float width) const
{
    // Written as a negation so that a NaN width is refused too.
    if (index < 0 || index >= pageCount() || !(width >= 1))
        return nullptr;
    const ui::Size size = pageSizes_[static_cast<std::size_t>(index)];
    // A 600 x 4800 page asked for at width 900 starts at scale 1.5, which would be 7200 high; the
    // height limit lowers the scale to 4096 / 4800, giving 512 x 4096.
    double scale = width / size.width;
    if (size.height * scale > kMaxPagePixels)
        scale = kMaxPagePixels / size.height;
    if (size.width * scale > kMaxPagePixels)
        scale = kMaxPagePixels / size.width;
    int pw = std::max(1, static_cast<int>(std::lround(size.width * scale)));
    int ph = std::max(1, static_cast<int>(std::lround(size.height * scale)));
    const PopplerCalls& poppler = *poppler_calls();
    PopplerPage* page = poppler.document_get_page(document_, index);
    if (!page)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* cr = cairo_create(surface);
    // A new ARGB32 surface is transparent, and a page need not paint its own background.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // Poppler draws in PDF points, so the context is scaled from points to pixels.
    cairo_scale(cr, scale, scale);
    poppler.page_render(page, cr);
    cairo_destroy(cr);
    g_object_unref(page);
    cairo_surface_flush(surface);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return gfx::Image::adoptSurface(surface);
}

// Walks down from the first page. At width 600 with pages of 600 x 800, page 0 starts at 8 and
// page 1 at 8 + 800 + 8 = 816. An index out of range gives an empty rectangle.
ui::Rect DocumentPDFView::pageRect(int index) const
{
    const float width = bounds().size.width;
    float y = kPageGap;
    for (int i = 0; i < pageCount(); ++i) {
        const ui::Size s = pageSizes_[static_cast<std::size_t>(i)];
        const float h = width * s.height / s.width;
        if (i == index)
            return { 0, y, width, h };
        y += h + kPageGap;
    }
    return {};
}

std::vector<int> DocumentPDFView::shownPages() const
{
    std::vector<int> out;
    for (const auto& [index, view] : pages_)
        out.push_back(index);
    return out;
}

void DocumentPDFView::layoutSubviews()
{
    ui::ScrollView::layoutSubviews();
    const float width = bounds().size.width;
    // laidOutWidth_ starts at -1, so the first layout always sets the content size.
    if (width != laidOutWidth_) {
        laidOutWidth_ = width;
        // Pages rendered for another width are rendered again.
        for (auto& [index, view] : pages_)
            view->removeFromSuperview();
        pages_.clear();
        const ui::Rect last = pageRect(pageCount() - 1);
        setContentSize({ width, last.origin.y + last.size.height + kPageGap });
    }
    showVisiblePages();
}

void DocumentPDFView::didScroll()
{
    showVisiblePages();
}

void DocumentPDFView::showVisiblePages()
{
    // The origin of the bounds is the scroll position, so this rectangle can be compared with
    // pageRect directly.
    const ui::Rect visible = bounds();
    if (visible.size.width < 1 || pageCount() == 0)
        return;
    int first = -1, last = -1;
    for (int i = 0; i < pageCount(); ++i) {
        const ui::Rect r = pageRect(i);
        if (r.origin.y + r.size.height >= visible.origin.y && r.origin.y <= visible.origin.y + visible.size.height) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return;
    // If pages 2 and 3 of ten are visible, pages 1 to 4 are kept.
    first = std::max(0, first - kPagesAround);
    last = std::min(pageCount() - 1, last + kPagesAround);
    for (auto it = pages_.begin(); it != pages_.end();) {
        if (it->first < first || it->first > last) {
            it->second->removeFromSuperview();
            it = pages_.erase(it);
        } else
            ++it;
    }
    for (int i = first; i <= last; ++i) {
        if (pages_.count(i))
            continue;
        const ui::Rect r = pageRect(i);
        auto view = std::make_shared<ui::ImageView>(r);
        // An image held to the pixel limit is smaller than its page's rectangle and is stretched
        // to fill it.
        view->setContentMode(ui::ContentMode::scaleToFill);
        view->setImage(renderPage(i, r.size.width));
        addSubview(view);
        // Stored even when rendering gave null, so a page that fails is not tried again at each
        // scroll.
        pages_[i] = view;
    }
}
