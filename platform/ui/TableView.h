/*
 * Connects a scroll view to two interfaces: one has to supply counts and cells, the other may
 * override sizes, views and selection. Measured heights and titles are held per section in
 * sections_, and lookups read that stored geometry rather than calling out again. Cells on show
 * sit in visible_ under their index path, while spare ones wait in reusable_ under their
 * identifier. The data source changes its own rows first and then reports the change, since the
 * table only presents it.
 */
#pragma once
// A scrolling list of rows in sections, plain or grouped. Rows come from the data source as
// cells, made only for what shows and reused by identifier; the delegate sizes rows and hears
// selection. Editing shows delete and insert controls and reorder grips; rows can be inserted,
// deleted and reloaded with an animation.

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// Needed ahead of the class because both interfaces below take TableView& in their signatures.
class TableView;

enum class TableViewStyle { plain, grouped };
enum class TableViewRowAnimation { fade, right, left, top, bottom, none, middle, automatic };
enum class TableViewScrollPosition { none, top, middle, bottom };
enum class TableViewCellSeparatorStyle { none, singleLine, singleLineEtched };

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView&) { return 1; }
    // This and cellForRowAtIndexPath are the only pure virtuals; a source that implements just
    // these two gets one section, no titles and no editing or moving.
    virtual int numberOfRowsInSection(TableView&, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath indexPath) = 0;
    virtual std::optional<std::string> titleForHeaderInSection(TableView&, int) { return std::nullopt; }
    virtual std::optional<std::string> titleForFooterInSection(TableView&, int) { return std::nullopt; }
    // The default of true does not enable editing by itself, because supportsEditing still answers
    // false. A source that edits overrides supportsEditing and commitEditingStyle together; the
    // default commit does nothing.
    virtual bool canEditRowAtIndexPath(TableView&, IndexPath) { return true; }
    // Both this and supportsMoving default to false, so a source that allows reordering has to
    // override both, along with moveRowAtIndexPath, whose default ignores the move.
    virtual bool canMoveRowAtIndexPath(TableView&, IndexPath) { return false; }
    // Swipe-to-delete and the delete control need this; `supportsEditing` says it is implemented.
    virtual bool supportsEditing() const { return false; }
    virtual void commitEditingStyle(TableView&, TableViewCellEditingStyle, IndexPath) { }
    virtual bool supportsMoving() const { return false; }
    virtual void moveRowAtIndexPath(TableView&, IndexPath, IndexPath) { }
};

// Deriving from ScrollViewDelegate lets one object hear scrolling and table events alike. Every
// method has a default body, so an implementer overrides only what it needs.
class TableViewDelegate : public ScrollViewDelegate {
public:
    // Unset answers take the table's own values.
    virtual std::optional<float> heightForRowAtIndexPath(TableView&, IndexPath) { return std::nullopt; }
    // Zero is an answer here, distinct from nullopt: returning 0 asks for a header of no height,
    // while nullopt falls back to sectionHeaderHeight.
    virtual std::optional<float> heightForHeaderInSection(TableView&, int) { return std::nullopt; }
    virtual std::optional<float> heightForFooterInSection(TableView&, int) { return std::nullopt; }
    virtual std::shared_ptr<View> viewForHeaderInSection(TableView&, int) { return nullptr; }
    virtual std::shared_ptr<View> viewForFooterInSection(TableView&, int) { return nullptr; }
    virtual void willDisplayCell(TableView&, TableViewCell&, IndexPath) { }
    // Null refuses the selection; another path selects that row instead.
    virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, IndexPath p) { return p; }
    virtual void didSelectRowAtIndexPath(TableView&, IndexPath) { }
    virtual void didDeselectRowAtIndexPath(TableView&, IndexPath) { }
    virtual void accessoryButtonTappedForRowWithIndexPath(TableView&, IndexPath) { }
    // Nullopt leaves the choice to the table, which is different from returning a style that means
    // no control.
    virtual std::optional<TableViewCellEditingStyle> editingStyleForRowAtIndexPath(TableView&, IndexPath)
    {
        return std::nullopt;
    }
    virtual std::optional<std::string> titleForDeleteConfirmationButton(TableView&, IndexPath) { return std::nullopt; }
    virtual std::optional<int> indentationLevelForRowAtIndexPath(TableView&, IndexPath) { return std::nullopt; }
};

class TableView : public ScrollView {
public:
    explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::plain);
    ~TableView() override;

    TableViewStyle style() const { return style_; }
    TableViewDataSource* dataSource() const { return dataSource_; }
    void setDataSource(TableViewDataSource* d);
    TableViewDelegate* delegate() const { return tableDelegate_; }
    void setDelegate(TableViewDelegate* d);

    float rowHeight() const { return rowHeight_; }
    void setRowHeight(float h);
    float sectionHeaderHeight() const { return headerHeight_; }
    void setSectionHeaderHeight(float h);
    float sectionFooterHeight() const { return footerHeight_; }
    void setSectionFooterHeight(float h);
    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewCellSeparatorStyle s);
    Color separatorColor() const { return separatorColor_; }
    void setSeparatorColor(Color c);
    bool allowsSelection() const { return allowsSelection_; }
    // Stores the flag and nothing more, so a row that is already selected stays selected when this
    // is turned off.
    void setAllowsSelection(bool a) { allowsSelection_ = a; }
    bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
    void setAllowsSelectionDuringEditing(bool a) { allowsSelectionDuringEditing_ = a; }
    const std::shared_ptr<View>& tableHeaderView() const { return headerView_; }
    void setTableHeaderView(std::shared_ptr<View> v);
    const std::shared_ptr<View>& tableFooterView() const { return footerView_; }
    void setTableFooterView(std::shared_ptr<View> v);

    void reloadData();
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);

    // Counts the stored sections without asking the data source, so a section just added there
    // does not show up here until sections_ is brought up to date.
    int numberOfSections() const { return static_cast<int>(sections_.size()); }
    int numberOfRowsInSection(int section) const;
    // Being const, the lookups cannot rebuild sections_, and they cannot query the source or
    // delegate either, as those calls take a non-const TableView&. Their answers are therefore
    // only as fresh as the stored geometry.
    Rect rectForRowAtIndexPath(IndexPath p) const;
    Rect rectForHeaderInSection(int section) const;
    std::optional<IndexPath> indexPathForRowAtPoint(Point p) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
    // The cell showing the row, or null when it is not visible.
    TableViewCell* cellForRowAtIndexPath(IndexPath p) const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    // The pointers are not owning. Cells are reused for other rows, so a pointer kept past a
    // scroll or reload may show different content or no longer be valid.
    std::vector<TableViewCell*> visibleCells() const;
    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }

    void selectRowAtIndexPath(std::optional<IndexPath> p, bool animated, TableViewScrollPosition position);
    void deselectRowAtIndexPath(IndexPath p, bool animated);
    void scrollToRowAtIndexPath(IndexPath p, TableViewScrollPosition position, bool animated);

    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated = false);

    // Changes of the rows that the data source has already made; the table shows them animated.
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void insertSections(const std::vector<int>& sections, TableViewRowAnimation animation);
    void deleteSections(const std::vector<int>& sections, TableViewRowAnimation animation);
    void reloadSections(const std::vector<int>& sections, TableViewRowAnimation animation);

    void layoutSubviews() override;
    void touchesBegan(const Touches& touches, const Event& event) override;
    void touchesMoved(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;
    void touchesCancelled(const Touches& touches, const Event& event) override;

    static constexpr double kRowAnimationDuration = 0.3;

protected:
    void didScroll() override;

private:
    struct Section {
        float headerTop = 0, headerHeight = 0;
        // No top is stored for the footer, so its position has to be derived from the header and
        // rows. A change to either moves it.
        float footerHeight = 0;
        std::vector<float> rowTops;
        // Kept per row because the delegate may give each row its own height; a row's position
        // therefore cannot be had by multiplying its index by rowHeight.
        std::vector<float> rowHeights;
        // Plain strings, unlike the optionals the data source returns, so a missing title has no
        // separate state once stored.
        std::string headerTitle, footerTitle;
    };
    void computeGeometry();
    void layoutVisible();
    void recycle(const IndexPath& p);
    void configureForEditing(TableViewCell& cell, IndexPath p);
    TableViewCellEditingStyle editingStyleFor(IndexPath p);
    void animateRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation, bool removing);
    void selectFromTouch(IndexPath p);
    void hideSwipeDelete();
    void showSwipeDelete(IndexPath p);
    float rowInset() const;

    TableViewStyle style_;
    // Raw pointers, here and for the delegate, hold no share of ownership; whoever sets them has
    // to keep the object alive or clear the pointer first.
    TableViewDataSource* dataSource_ = nullptr;
    TableViewDelegate* tableDelegate_ = nullptr;
    float rowHeight_ = 44;
    // Neither this nor footerHeight_ has an initial value here, unlike rowHeight_, so the
    // constructor must set both before they are read.
    float headerHeight_;
    float footerHeight_;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::singleLine;
    Color separatorColor_ = Color::gray(0.88f);
    bool allowsSelection_ = true;
    bool allowsSelectionDuringEditing_ = false;
    bool editing_ = false;
    std::shared_ptr<View> headerView_, footerView_;

    std::vector<Section> sections_;
    // Keys are positions, not row identities. Inserting a row at 2 turns the row at 5 into 6, and
    // because map keys cannot be changed in place, its cell has to be re-entered under the new
    // path.
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> reusable_;
    // A flat list, as is separators_, with no index path beside each view, so an entry cannot be
    // looked up by its section or row.
    std::vector<std::shared_ptr<View>> sectionViews_;
    std::vector<std::shared_ptr<View>> separators_;
    // Holds one path, so at most one row is selected. Like the three below it, it names a position
    // and can point at another row once rows shift.
    std::optional<IndexPath> selected_;
    std::optional<IndexPath> touched_;
    std::optional<IndexPath> swipeDelete_;
    std::optional<IndexPath> dragging_;
    float dragOffset_ = 0;
    // A count rather than a flag, so update blocks can nest: two begins and one end leave it at 1,
    // with the outer block still open.
    int updateDepth_ = 0;
    // Starts true because a new table has not yet read anything from a data source.
    bool needsReload_ = true;
    std::shared_ptr<GestureRecognizer> swipe_;
};

} // namespace ui
