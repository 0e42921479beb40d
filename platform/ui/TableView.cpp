/*
 * Shows a long list of rows while keeping cells only for those in view. computeGeometry asks the
 * data source and delegate for counts and heights and stores the position of every row;
 * layoutVisible compares those positions with the bounds, recycles cells that left and requests
 * cells for rows that came in. Scrolling repeats just the second step, while setters that affect
 * geometry set needsReload_ and leave the work to the next layout. Row updates are collected in a
 * side table and played as animations after a full reload.
 */
#include "platform/ui/TableView.h"

#include "platform/foundation/SystemLog.h"
#include "platform/ui/Animator.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/SwipeGestureRecognizer.h"

#include <algorithm>
#include <set>

namespace ui {

namespace {
constexpr float kPlainHeaderHeight = 22;
constexpr float kGroupedHeaderHeight = 10;
constexpr float kGroupedTitleHeight = 36;
constexpr float kGroupedInset = 10;
constexpr const char* kDefaultDeleteTitle = "Delete";
const Color kPlainHeaderColor = Color::rgb(0x8e9aa6, 0.9f);
const Color kGroupedBackground = Color::rgb(0xc5ccd4);
} // namespace

// Where the rows of an animated update go.
struct PendingRows {
    // Holds the cells themselves, since after the reload their old index paths may name other
    // rows.
    std::vector<std::pair<std::shared_ptr<TableViewCell>, TableViewRowAnimation>> leaving;
    // Holds paths, because the cells for these rows do not exist until the reload has run.
    std::vector<std::pair<IndexPath, TableViewRowAnimation>> arriving;
};

namespace {
// Entries are keyed by the table's address, so the destructor must erase its own; a later table
// could be created at the same address.
std::map<const TableView*, PendingRows>& pendingRows()
{
    static std::map<const TableView*, PendingRows> table;
    return table;
}
} // namespace

TableView::TableView(Rect frame, TableViewStyle style)
    : ScrollView(frame)
    , style_(style)
    , headerHeight_(style == TableViewStyle::plain ? kPlainHeaderHeight : kGroupedHeaderHeight)
    , footerHeight_(style == TableViewStyle::plain ? kPlainHeaderHeight : kGroupedHeaderHeight)
{
    setBackgroundColor(style == TableViewStyle::grouped ? kGroupedBackground : Color::white());
    setAlwaysBounceVertical(true);
    // The swipe is located by where the finger is when it is recognized, and it does nothing
    // between rows.
    auto swipe = std::make_shared<SwipeGestureRecognizer>([this](GestureRecognizer& g) {
        if (auto p = indexPathForRowAtPoint(g.locationInView(this)))
            showSwipeDelete(*p);
    });
    swipe->setDirection(SwipeGestureRecognizerDirectionLeft | SwipeGestureRecognizerDirectionRight);
    swipe_ = swipe;
    addGestureRecognizer(swipe_);
}

TableView::~TableView()
{
    // The recognizer is shared and its target captures this table, so the target is removed before
    // the table goes.
    swipe_->removeAllTargets();
    pendingRows().erase(this);
}

void TableView::setDataSource(TableViewDataSource* d)
{
    dataSource_ = d;
    needsReload_ = true;
    setNeedsLayout();
}

void TableView::setDelegate(TableViewDelegate* d)
{
    tableDelegate_ = d;
    // The base class keeps its own pointer for the scrolling callbacks, so both have to be set
    // together.
    ScrollView::setDelegate(d);
    needsReload_ = true;
    setNeedsLayout();
}

void TableView::setRowHeight(float h)
{
    rowHeight_ = h;
    needsReload_ = true;
    setNeedsLayout();
}

void TableView::setSectionHeaderHeight(float h)
{
    headerHeight_ = h;
    needsReload_ = true;
    setNeedsLayout();
}

void TableView::setSectionFooterHeight(float h)
{
    footerHeight_ = h;
    needsReload_ = true;
    setNeedsLayout();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle s)
{
    separatorStyle_ = s;
    // Row positions do not depend on separators, so a layout is enough and no reload is needed.
    setNeedsLayout();
}

void TableView::setSeparatorColor(Color c)
{
    separatorColor_ = c;
    for (auto& s : separators_)
        s->setBackgroundColor(c);
}

void TableView::setTableHeaderView(std::shared_ptr<View> v)
{
    if (headerView_)
        headerView_->removeFromSuperview();
    headerView_ = std::move(v);
    if (headerView_)
        addSubview(headerView_);
    needsReload_ = true;
    setNeedsLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> v)
{
    if (footerView_)
        footerView_->removeFromSuperview();
    footerView_ = std::move(v);
    if (footerView_)
        addSubview(footerView_);
    needsReload_ = true;
    setNeedsLayout();
}

float TableView::rowInset() const
{
    return style_ == TableViewStyle::grouped ? kGroupedInset : 0;
}

// Returns null when no cell with this identifier is waiting, in which case the data source has to
// make one. The cell leaves the pool, so it cannot be handed out twice.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier)
{
    auto it = reusable_.find(identifier);
    if (it == reusable_.end() || it->second.empty())
        return nullptr;
    auto cell = it->second.back();
    it->second.pop_back();
    return cell;
}

void TableView::recycle(const IndexPath& p)
{
    auto it = visible_.find(p);
    if (it == visible_.end())
        return;
    // A copy of the shared pointer, which keeps the cell alive once its entry in visible_ is
    // erased.
    auto cell = it->second;
    visible_.erase(it);
    cell->removeFromSuperview();
    cell->prepareForReuse();
    // Cells without an identifier are not pooled, as no lookup could ask for them sensibly.
    if (!cell->reuseIdentifier().empty())
        reusable_[cell->reuseIdentifier()].push_back(cell);
}

// Puts the current cells in the pool, reads the geometry again and lays out from scratch. The
// delete button is hidden first, while its cell can still be found in visible_.
void TableView::reloadData()
{
    hideSwipeDelete();
    // The paths are copied because recycle erases from visible_, which would break a loop running
    // over it.
    std::vector<IndexPath> shown;
    for (auto& [p, c] : visible_)
        shown.push_back(p);
    for (auto& p : shown)
        recycle(p);
    // Must come before the selection check, which reads the new section and row counts.
    computeGeometry();
    // A selection beyond the new rows is dropped.
    if (selected_
        && (selected_->section >= numberOfSections() || selected_->row >= numberOfRowsInSection(selected_->section)))
        selected_.reset();
    needsReload_ = false;
    layoutVisible();
}

// Walks the sections from top to bottom with y as the running edge. In a plain table without
// delegate or table header view, one section with a 22-point titled header and three 44-point rows
// gets row tops 22, 66 and 110; without a footer title the content is 154 high.
void TableView::computeGeometry()
{
    for (auto& v : sectionViews_)
        v->removeFromSuperview();
    sectionViews_.clear();
    sections_.clear();
    float y = headerView_ ? headerView_->frame().height() : 0;
    int count = dataSource_ ? std::max(0, dataSource_->numberOfSectionsInTableView(*this)) : 0;
    for (int s = 0; s < count; ++s) {
        Section sec;
        auto title = dataSource_->titleForHeaderInSection(*this, s);
        auto footer = dataSource_->titleForFooterInSection(*this, s);
        sec.headerTitle = title.value_or("");
        sec.footerTitle = footer.value_or("");
        std::shared_ptr<View> headerView = tableDelegate_ ? tableDelegate_->viewForHeaderInSection(*this, s) : nullptr;
        std::optional<float> hh = tableDelegate_ ? tableDelegate_->heightForHeaderInSection(*this, s) : std::nullopt;
        bool hasHeader = headerView || !sec.headerTitle.empty();
        // A grouped section gets 36 points with a title or view and 10 without. A plain one gets
        // headerHeight_, or nothing if it has no header. A height from the delegate overrides
        // these defaults.
        float defaultHeader = style_ == TableViewStyle::grouped
            ? (hasHeader ? kGroupedTitleHeight : kGroupedHeaderHeight)
            : (hasHeader ? headerHeight_ : 0);
        sec.headerTop = y;
        sec.headerHeight = std::max(0.0f, hh.value_or(defaultHeader));
        if (!headerView && !sec.headerTitle.empty()) {
            auto label = std::make_shared<Label>();
            label->setText(style_ == TableViewStyle::plain ? "  " + sec.headerTitle : sec.headerTitle);
            label->setFont(gfx::Font::boldSystemFont(style_ == TableViewStyle::plain ? 17 : 16));
            label->setTextColor(style_ == TableViewStyle::plain ? Color::white() : Color::rgb(0x4c566c));
            label->setBackgroundColor(style_ == TableViewStyle::plain ? kPlainHeaderColor : Color::clear());
            headerView = label;
        }
        if (headerView && sec.headerHeight > 0) {
            float inset = style_ == TableViewStyle::grouped ? 2 * kGroupedInset : 0;
            headerView->setFrame({ inset, y, bounds().width() - inset, sec.headerHeight });
            sectionViews_.push_back(headerView);
            addSubview(headerView);
        }
        y += sec.headerHeight;
        int rows = std::max(0, dataSource_->numberOfRowsInSection(*this, s));
        for (int r = 0; r < rows; ++r) {
            std::optional<float> h
                = tableDelegate_ ? tableDelegate_->heightForRowAtIndexPath(*this, { s, r }) : std::nullopt;
            // Negative heights become zero, which keeps rowTops in ascending order; the binary
            // searches in indexPathForRowAtPoint and layoutVisible depend on that.
            float height = std::max(0.0f, h.value_or(rowHeight_));
            sec.rowTops.push_back(y);
            sec.rowHeights.push_back(height);
            y += height;
        }
        std::optional<float> fh = tableDelegate_ ? tableDelegate_->heightForFooterInSection(*this, s) : std::nullopt;
        float defaultFooter
            = style_ == TableViewStyle::grouped ? kGroupedHeaderHeight : (sec.footerTitle.empty() ? 0 : footerHeight_);
        sec.footerHeight = std::max(0.0f, fh.value_or(defaultFooter));
        y += sec.footerHeight;
        sections_.push_back(std::move(sec));
    }
    if (footerView_) {
        Rect f = footerView_->frame();
        footerView_->setFrame({ 0, y, bounds().width(), f.height() });
        y += f.height();
    }
    // The table's header view keeps its own height, already counted in the starting y, and is
    // stretched to the table's width.
    if (headerView_) {
        Rect f = headerView_->frame();
        headerView_->setFrame({ 0, 0, bounds().width(), f.height() });
    }
    setContentSize({ bounds().width(), y });
}

int TableView::numberOfRowsInSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return 0;
    return static_cast<int>(sections_[section].rowTops.size());
}

Rect TableView::rectForRowAtIndexPath(IndexPath p) const
{
    if (p.row < 0 || p.row >= numberOfRowsInSection(p.section))
        return {};
    const Section& s = sections_[p.section];
    float inset = rowInset();
    return { inset, s.rowTops[p.row], bounds().width() - 2 * inset, s.rowHeights[p.row] };
}

Rect TableView::rectForHeaderInSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    return { 0, sections_[section].headerTop, bounds().width(), sections_[section].headerHeight };
}

// Uses y alone; x is ignored. With row tops 22, 66 and 110 and heights of 44, y 70 finds the top
// at 110 first, steps back to 66 and returns row 1. A point in a header or footer gives no row.
std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) const
{
    for (int s = 0; s < numberOfSections(); ++s) {
        const Section& sec = sections_[s];
        // The last row starting at or above the point; rows of no height before it are skipped.
        auto after = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), p.y);
        for (auto it = after; it != sec.rowTops.begin();) {
            --it;
            std::size_t r = static_cast<std::size_t>(it - sec.rowTops.begin());
            if (p.y < sec.rowTops[r] + sec.rowHeights[r])
                return IndexPath { s, static_cast<int>(r) };
            if (sec.rowHeights[r] > 0)
                break;
        }
    }
    return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const
{
    for (auto& [p, c] : visible_)
        if (c.get() == cell)
            return p;
    return std::nullopt;
}

// Null for a row that has no cell at the moment, which is normal for rows out of view, so callers
// must check. The table keeps ownership.
TableViewCell* TableView::cellForRowAtIndexPath(IndexPath p) const
{
    auto it = visible_.find(p);
    return it == visible_.end() ? nullptr : it->second.get();
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const
{
    std::vector<IndexPath> out;
    for (auto& [p, c] : visible_)
        out.push_back(p);
    return out;
}

std::vector<TableViewCell*> TableView::visibleCells() const
{
    std::vector<TableViewCell*> out;
    for (auto& [p, c] : visible_)
        out.push_back(c.get());
    return out;
}

// The data source can refuse first, then the delegate may choose a style. Without a choice from
// the delegate, the row is removable if the data source supports editing.
TableViewCellEditingStyle TableView::editingStyleFor(IndexPath p)
{
    if (!dataSource_ || !dataSource_->canEditRowAtIndexPath(*this, p))
        return TableViewCellEditingStyle::none;
    if (tableDelegate_)
        if (auto s = tableDelegate_->editingStyleForRowAtIndexPath(*this, p))
            return *s;
    return dataSource_->supportsEditing() ? TableViewCellEditingStyle::remove : TableViewCellEditingStyle::none;
}

void TableView::configureForEditing(TableViewCell& cell, IndexPath p)
{
    bool canMove = dataSource_ && dataSource_->supportsMoving() && dataSource_->canMoveRowAtIndexPath(*this, p);
    cell.setEditing(editing_, false);
    cell.setEditingStyle(editing_ ? editingStyleFor(p) : TableViewCellEditingStyle::none, editing_ && canMove);
    // The callbacks hold a plain pointer, since a shared one stored in the cell would keep the
    // cell alive through itself. They look up the row when tapped, because the cell may by then
    // stand for a different path than p.
    TableViewCell* raw = &cell;
    cell.accessoryTapped_ = [this, raw] {
        if (auto q = indexPathForCell(raw); q && tableDelegate_)
            tableDelegate_->accessoryButtonTappedForRowWithIndexPath(*this, *q);
    };
    cell.editControlTapped_ = [this, raw] {
        auto q = indexPathForCell(raw);
        if (!q || !dataSource_)
            return;
        TableViewCellEditingStyle style = editingStyleFor(*q);
        // An insert is committed at once, while other styles first go through the delete button. A
        // second tap on the same control hides that button again.
        if (style == TableViewCellEditingStyle::insert) {
            dataSource_->commitEditingStyle(*this, style, *q);
            return;
        }
        if (swipeDelete_ == q) {
            hideSwipeDelete();
            return;
        }
        showSwipeDelete(*q);
    };
}

// Brings visible_ into line with the bounds without reading the geometry again, so it is called on
// scrolling as well as on layout.
void TableView::layoutVisible()
{
    if (!dataSource_)
        return;
    Rect visible = bounds();
    std::set<IndexPath> want;
    // Rows lie top to bottom: only those from the first one reaching into view are looked at.
    for (int s = 0; s < numberOfSections(); ++s) {
        const Section& sec = sections_[static_cast<std::size_t>(s)];
        auto first = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), visible.minY());
        // Steps back one row from the first that starts below the top edge. With tops 0, 44 and 88
        // and the view starting at 50, the search finds 88 and the step back gives the row at 44,
        // which is still partly in view.
        std::size_t r = first == sec.rowTops.begin() ? 0 : static_cast<std::size_t>(first - sec.rowTops.begin()) - 1;
        for (; r < sec.rowTops.size() && sec.rowTops[r] < visible.maxY(); ++r)
            if (sec.rowHeights[r] > 0 && sec.rowTops[r] + sec.rowHeights[r] > visible.minY())
                want.insert({ s, static_cast<int>(r) });
    }
    std::vector<IndexPath> gone;
    // The dragged row keeps its cell even out of view, because touchesMoved and touchesEnded look
    // it up here.
    for (auto& [p, c] : visible_)
        if (!want.count(p) && dragging_ != p)
            gone.push_back(p);
    // Recycling comes before new cells are requested, so the data source can dequeue the ones just
    // released.
    for (auto& p : gone)
        recycle(p);
    for (const IndexPath& p : want) {
        Rect rect = rectForRowAtIndexPath(p);
        auto it = visible_.find(p);
        if (it != visible_.end()) {
            // The dragged cell follows the finger, so its frame is left alone.
            if (dragging_ != p)
                it->second->setFrame(rect);
            continue;
        }
        auto cell = dataSource_->cellForRowAtIndexPath(*this, p);
        if (!cell) {
            foundation::NSLog("TableView: the data source gave no cell for row %d of section %d", p.row, p.section);
            continue;
        }
        cell->setFrame(rect);
        if (tableDelegate_)
            if (auto level = tableDelegate_->indentationLevelForRowAtIndexPath(*this, p))
                cell->setIndentationLevel(*level);
        configureForEditing(*cell, p);
        cell->setSelected(selected_ == p);
        // New cells go beneath the section headers.
        if (sectionViews_.empty())
            addSubview(cell);
        else
            insertSubviewBelow(cell, sectionViews_.front().get());
        // Recorded before willDisplayCell is called, so a delegate that looks the row up by path
        // finds this cell.
        visible_[p] = cell;
        if (tableDelegate_)
            tableDelegate_->willDisplayCell(*this, *cell, p);
    }
    // One separator under each visible row.
    std::size_t needed = separatorStyle_ == TableViewCellSeparatorStyle::none ? 0 : visible_.size();
    // Existing lines are reused and just the difference is added or removed. For a row from 22 to
    // 66 the line lies at 65, over the row's last point.
    while (separators_.size() > needed) {
        separators_.back()->removeFromSuperview();
        separators_.pop_back();
    }
    while (separators_.size() < needed) {
        auto line = std::make_shared<View>();
        line->setBackgroundColor(separatorColor_);
        line->setUserInteractionEnabled(false);
        addSubview(line);
        separators_.push_back(line);
    }
    std::size_t i = 0;
    if (needed)
        for (auto& [p, c] : visible_) {
            Rect r = rectForRowAtIndexPath(p);
            separators_[i++]->setFrame({ r.x(), r.maxY() - 1, r.width(), 1 });
        }
    if (headerView_)
        bringSubviewToFront(headerView_.get());
    // Plain section headers stay on top of the rows.
    for (auto& v : sectionViews_)
        bringSubviewToFront(v.get());
}

void TableView::layoutSubviews()
{
    if (needsReload_)
        reloadData();
    else
        layoutVisible();
}

// While a reload is pending the stored positions may no longer match the data, so nothing is laid
// out until layoutSubviews has reloaded.
void TableView::didScroll()
{
    if (!needsReload_)
        layoutVisible();
}

// Selection from code: the delegate's select and deselect callbacks are not called, unlike in
// selectFromTouch. Passing no path clears the selection.
void TableView::selectRowAtIndexPath(std::optional<IndexPath> p, bool, TableViewScrollPosition position)
{
    if (needsReload_)
        reloadData();
    if (selected_)
        if (auto* c = cellForRowAtIndexPath(*selected_))
            c->setSelected(false);
    selected_ = p;
    if (!p)
        return;
    // Scrolling comes before the cell is looked up, because it can bring the row into view and so
    // create its cell. A row still out of view gets its selected look from layoutVisible later.
    if (position != TableViewScrollPosition::none)
        scrollToRowAtIndexPath(*p, position, false);
    if (auto* c = cellForRowAtIndexPath(*p))
        c->setSelected(true);
}

void TableView::deselectRowAtIndexPath(IndexPath p, bool animated)
{
    if (selected_ != p)
        return;
    selected_.reset();
    if (auto* c = cellForRowAtIndexPath(p)) {
        if (animated) {
            // The highlight fades out.
            auto keep = std::static_pointer_cast<TableViewCell>(c->sharedFromSuperview());
            View::animateWithDuration(
                kRowAnimationDuration, [] {},
                [keep](bool) {
                    if (keep)
                        keep->setSelected(false);
                });
        } else {
            c->setSelected(false);
        }
    }
}

void TableView::scrollToRowAtIndexPath(IndexPath p, TableViewScrollPosition position, bool animated)
{
    Rect r = rectForRowAtIndexPath(p);
    // Covers unknown paths as well as rows of zero height.
    if (r.isEmpty())
        return;
    float y = contentOffset().y;
    float h = bounds().height();
    switch (position) {
    case TableViewScrollPosition::top:
        y = r.minY();
        break;
    case TableViewScrollPosition::middle:
        // For a row from 400 to 444 in a view 300 high this gives 422 - 150 = 272. The clamp below
        // then stops rows near either end from pulling the content past its limits.
        y = r.midY() - h / 2;
        break;
    case TableViewScrollPosition::bottom:
        y = r.maxY() - h;
        break;
    case TableViewScrollPosition::none:
        scrollRectToVisible(r, animated);
        return;
    }
    y = std::clamp(y, minimumOffset().y, maximumOffset().y);
    setContentOffset({ contentOffset().x, y }, animated);
}

void TableView::setEditing(bool editing, bool)
{
    if (editing_ == editing)
        return;
    editing_ = editing;
    hideSwipeDelete();
    // Just the cells in view need changing; later ones pick up the mode in layoutVisible.
    for (auto& [p, c] : visible_)
        configureForEditing(*c, p);
}

void TableView::hideSwipeDelete()
{
    if (!swipeDelete_)
        return;
    // The row may have scrolled away and have no cell, but the path is cleared either way.
    if (auto* c = cellForRowAtIndexPath(*swipeDelete_))
        c->hideDeleteConfirmation();
    swipeDelete_.reset();
}

void TableView::showSwipeDelete(IndexPath p)
{
    // At most one row shows the button, so any earlier one is put away first.
    hideSwipeDelete();
    if (!dataSource_ || !dataSource_->supportsEditing() || editingStyleFor(p) != TableViewCellEditingStyle::remove)
        return;
    // The button lives in the cell, so a row without one cannot show it.
    auto* cell = cellForRowAtIndexPath(p);
    if (!cell)
        return;
    std::string title = kDefaultDeleteTitle;
    if (tableDelegate_)
        title = tableDelegate_->titleForDeleteConfirmationButton(*this, p).value_or(title);
    swipeDelete_ = p;
    cell->showDeleteConfirmation(title, [this, cell] {
        // The path is looked up before the button is hidden, and the commit comes last because the
        // data source is likely to change rows from inside it.
        auto q = indexPathForCell(cell);
        hideSwipeDelete();
        if (q && dataSource_)
            dataSource_->commitEditingStyle(*this, TableViewCellEditingStyle::remove, *q);
    });
}

void TableView::selectFromTouch(IndexPath p)
{
    if (!allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_))
        return;
    std::optional<IndexPath> target = p;
    // The delegate can redirect the tap to another row, or cancel it by returning nothing.
    if (tableDelegate_)
        target = tableDelegate_->willSelectRowAtIndexPath(*this, p);
    if (!target)
        return;
    if (selected_ && selected_ != target) {
        // Copied because selected_ is cleared before the delegate hears of the deselection.
        // Tapping the row already selected skips this block but still reports didSelect.
        IndexPath old = *selected_;
        if (auto* c = cellForRowAtIndexPath(old))
            c->setSelected(false);
        selected_.reset();
        if (tableDelegate_)
            tableDelegate_->didDeselectRowAtIndexPath(*this, old);
    }
    // Set before the delegate is told, so it can deselect the row from within didSelect.
    selected_ = target;
    if (auto* c = cellForRowAtIndexPath(*target))
        c->setSelected(true);
    if (tableDelegate_)
        tableDelegate_->didSelectRowAtIndexPath(*this, *target);
}

void TableView::touchesBegan(const Touches& touches, const Event&)
{
    Point at = touches.front()->locationInView(this);
    touched_ = indexPathForRowAtPoint(at);
    if (swipeDelete_) {
        // A touch anywhere else puts the delete button away and does nothing more.
        hideSwipeDelete();
        touched_.reset();
        return;
    }
    if (!touched_)
        return;
    TableViewCell* cell = cellForRowAtIndexPath(*touched_);
    if (editing_ && cell && cell->reorderControl()) {
        Point inCell = touches.front()->locationInView(cell);
        if (cell->reorderControl()->frame().contains(inCell)) {
            dragging_ = touched_;
            // Remembers where the cell was gripped: touched at 130 with its centre at 122 the
            // offset is 8, so moving to 180 puts the centre at 172 and the cell does not jump.
            dragOffset_ = at.y - cell->center().y;
            // With no touched row, the release cannot count as a tap. The pan is disabled as well,
            // so that the drag moves the cell and not the content.
            touched_.reset();
            panGestureRecognizer()->setEnabled(false);
            bringSubviewToFront(cell);
            return;
        }
    }
    bool selectable = allowsSelection_ && (!editing_ || allowsSelectionDuringEditing_);
    if (cell && selectable)
        cell->setHighlighted(true);
}

void TableView::touchesMoved(const Touches& touches, const Event&)
{
    if (!dragging_)
        return;
    if (auto* cell = cellForRowAtIndexPath(*dragging_)) {
        Point at = touches.front()->locationInView(this);
        cell->setCenter({ cell->center().x, at.y - dragOffset_ });
    }
}

void TableView::touchesEnded(const Touches& touches, const Event&)
{
    if (dragging_) {
        IndexPath from = *dragging_;
        // Cleared before the reload, so that layoutVisible treats the row like the others again.
        dragging_.reset();
        panGestureRecognizer()->setEnabled(isScrollEnabled());
        TableViewCell* cell = cellForRowAtIndexPath(from);
        Point centre = cell ? cell->center() : touches.front()->locationInView(this);
        std::optional<IndexPath> to = indexPathForRowAtPoint({ 1, centre.y });
        if (!to) {
            // Past the last row: the end of the last section.
            int last = numberOfSections() - 1;
            to = centre.y < 0 || last < 0 ? IndexPath { 0, 0 }
                                          : IndexPath { last, std::max(0, numberOfRowsInSection(last) - 1) };
        }
        // The data source reorders its data first and the reload then reads the new order. Without
        // a move, the reload puts the cell back in its place.
        if (*to != from && dataSource_)
            dataSource_->moveRowAtIndexPath(*this, from, *to);
        reloadData();
        return;
    }
    if (!touched_)
        return;
    IndexPath p = *touched_;
    touched_.reset();
    if (auto* cell = cellForRowAtIndexPath(p))
        cell->setHighlighted(false);
    // Counts as a tap if the finger lifts over the row where it went down.
    if (indexPathForRowAtPoint(touches.front()->locationInView(this)) == p)
        selectFromTouch(p);
}

void TableView::touchesCancelled(const Touches&, const Event&)
{
    if (touched_)
        if (auto* cell = cellForRowAtIndexPath(*touched_))
            cell->setHighlighted(false);
    touched_.reset();
    // A cancelled drag reports no move; the reload returns the cell to its row.
    if (dragging_) {
        dragging_.reset();
        panGestureRecognizer()->setEnabled(isScrollEnabled());
        reloadData();
    }
}

// Animated updates.

void TableView::beginUpdates()
{
    ++updateDepth_;
}

// Does its work when the outermost update ends; an unmatched call is ignored. The data source must
// already hold the new rows by then, because reloadData reads the counts from it.
void TableView::endUpdates()
{
    if (updateDepth_ == 0 || --updateDepth_ > 0)
        return;
    // Taken out of the shared table before the reload, so an update begun from a callback during
    // it starts with an empty entry.
    PendingRows pending = std::move(pendingRows()[this]);
    pendingRows().erase(this);
    reloadData();
    auto offsetFor = [this](TableViewRowAnimation a) -> Point {
        float w = bounds().width();
        switch (a) {
        case TableViewRowAnimation::left:
            return { -w, 0 };
        case TableViewRowAnimation::right:
            return { w, 0 };
        default:
            return { 0, 0 };
        }
    };
    for (auto& [cell, animation] : pending.leaving) {
        if (animation == TableViewRowAnimation::none) {
            cell->removeFromSuperview();
            continue;
        }
        addSubview(cell);
        Point shift = offsetFor(animation);
        auto c = cell;
        // Slides the cell a full table width sideways, or fades it in place for the other
        // animations.
        View::animateWithDuration(
            kRowAnimationDuration,
            [c, shift, animation = animation] {
                c->setCenter({ c->center().x + shift.x, c->center().y + shift.y });
                if (animation != TableViewRowAnimation::left && animation != TableViewRowAnimation::right)
                    c->setAlpha(0);
            },
            [this, c](bool) {
                c->removeFromSuperview();
                // A fade leaves the cell at alpha 0, so it is made opaque again before it enters
                // the pool.
                c->setAlpha(1);
                c->prepareForReuse();
                if (!c->reuseIdentifier().empty())
                    reusable_[c->reuseIdentifier()].push_back(c);
            });
    }
    for (auto& [p, animation] : pending.arriving) {
        // Looked up after the reload, so these paths use the new numbering. Arriving rows out of
        // view have no cell and are skipped.
        TableViewCell* cell = cellForRowAtIndexPath(p);
        if (!cell || animation == TableViewRowAnimation::none)
            continue;
        Point shift = offsetFor(animation);
        Point target = cell->center();
        bool fade = shift.x == 0 && shift.y == 0;
        // Moves the cell to its starting point at once. With a table 320 wide and the right
        // animation, it starts 320 points right of its place and then slides in.
        View::performWithoutAnimation([&] {
            cell->setCenter({ target.x + shift.x, target.y + shift.y });
            if (fade)
                cell->setAlpha(0);
        });
        View::animateWithDuration(kRowAnimationDuration, [cell, target] {
            cell->setCenter(target);
            cell->setAlpha(1);
        });
    }
}

// The update bracket makes a lone call run immediately, while inside an outer beginUpdates it
// waits for the rest.
void TableView::animateRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation, bool removing)
{
    beginUpdates();
    PendingRows& pending = pendingRows()[this];
    if (removing) {
        for (const IndexPath& p : paths) {
            // Removed paths use the numbering from before the reload. Rows out of view have no
            // cell and so nothing to animate.
            auto it = visible_.find(p);
            if (it == visible_.end())
                continue;
            // The leaving cell is kept out of the reuse pool until it has gone.
            pending.leaving.push_back({ it->second, animation });
            // Once it is out of visible_, the reload will not recycle the cell.
            visible_.erase(it);
        }
    } else {
        for (const IndexPath& p : paths)
            pending.arriving.push_back({ p, animation });
    }
    endUpdates();
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation)
{
    // Keeps the selection on the same row. Each step builds on the last, so paths are expected in
    // ascending order: with row 2 selected, inserting 2 and 3 moves it to 3 and then to 4.
    if (selected_)
        for (const IndexPath& p : paths)
            if (p.section == selected_->section && p.row <= selected_->row)
                ++selected_->row;
    animateRows(paths, animation, false);
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation)
{
    if (selected_) {
        IndexPath s = *selected_;
        for (const IndexPath& p : paths) {
            if (p == *selected_) {
                selected_.reset();
                break;
            }
            if (p.section == s.section && p.row < s.row)
                --selected_->row;
        }
    }
    animateRows(paths, animation, true);
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation)
{
    // The outer bracket joins both halves into one reload. Going through animateRows directly also
    // leaves the selection's row number alone.
    beginUpdates();
    animateRows(paths, animation == TableViewRowAnimation::fade ? TableViewRowAnimation::fade : animation, true);
    animateRows(paths, animation, false);
    endUpdates();
}

namespace {
// Reads the stored geometry, not the data source, so the result depends on when it was last
// computed. Sections that do not exist add no rows.
std::vector<IndexPath> rowsOfSections(const TableView& t, const std::vector<int>& sections)
{
    std::vector<IndexPath> out;
    for (int s : sections)
        for (int r = 0; r < t.numberOfRowsInSection(s); ++r)
            out.push_back({ s, r });
    return out;
}
} // namespace

void TableView::insertSections(const std::vector<int>& sections, TableViewRowAnimation animation)
{
    // The new rows are known only once the geometry has been read again.
    computeGeometry();
    beginUpdates();
    for (auto& p : rowsOfSections(*this, sections))
        pendingRows()[this].arriving.push_back({ p, animation });
    endUpdates();
}

void TableView::deleteSections(const std::vector<int>& sections, TableViewRowAnimation animation)
{
    selected_.reset();
    // The stored geometry still describes the old sections here, so the leaving rows can be listed
    // although the data source has already dropped them.
    animateRows(rowsOfSections(*this, sections), animation, true);
}

void TableView::reloadSections(const std::vector<int>& sections, TableViewRowAnimation animation)
{
    reloadRowsAtIndexPaths(rowsOfSections(*this, sections), animation);
}

} // namespace ui
