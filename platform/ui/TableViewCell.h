/*
 * Declares the cell together with the enums that choose its layout, accessory, selection colour
 * and editing control. Callers configure it through the public setters, while the table, as a
 * friend, drives the editing style, the delete button and the tap handlers. The fields fall into
 * two groups: settings that persist, and views that exist just while they are shown. The private
 * update methods derive the second group from the first.
 */
#pragma once
// A row of a table: a content view with a text label, a detail label and an image in one of the
// standard layouts, an accessory on the right, and the controls shown while editing.

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace ui {

enum class TableViewCellStyle { defaultStyle, value1, value2, subtitle };
enum class TableViewCellAccessoryType { none, disclosureIndicator, detailDisclosureButton, checkmark };
enum class TableViewCellSelectionStyle { none, blue, gray };
enum class TableViewCellEditingStyle { none, remove, insert };

class TableView;

class TableViewCell : public View {
public:
    TableViewCell(TableViewCellStyle style, const std::string& reuseIdentifier);

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    TableViewCellStyle style() const { return style_; }
    // This and the other raw pointers handed out here stay owned by the cell, so a caller must not
    // delete them or keep them beyond the cell's life.
    View* contentView() const { return contentView_.get(); }
    Label* textLabel() const { return textLabel_.get(); }
    // Null for the default style, which has none.
    Label* detailTextLabel() const { return detailTextLabel_.get(); }
    ImageView* imageView() const { return imageView_.get(); }

    TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(TableViewCellAccessoryType t);
    const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<View> v);
    TableViewCellAccessoryType editingAccessoryType() const { return editingAccessoryType_; }
    // Stores the value without refreshing the row. It is read at the next updateAccessory, for
    // example when setEditing runs.
    void setEditingAccessoryType(TableViewCellAccessoryType t) { editingAccessoryType_ = t; }
    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    // Takes effect the next time the selection look is switched on or off, as nothing is redrawn
    // here.
    void setSelectionStyle(TableViewCellSelectionStyle s) { selectionStyle_ = s; }
    bool isSelected() const { return selected_; }
    // Virtual, and also called by prepareForReuse, so an override must cope with being told false
    // when the cell is already unselected.
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);
    int indentationLevel() const { return indentationLevel_; }
    void setIndentationLevel(int l);
    float indentationWidth() const { return indentationWidth_; }
    void setIndentationWidth(float w);
    bool showsReorderControl() const { return showsReorderControl_; }
    void setShowsReorderControl(bool s);
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated);
    const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> v);

    // Called before the table hands the cell out again.
    virtual void prepareForReuse();
    void layoutSubviews() override;

    // The pieces the table shows while editing (null when not shown).
    View* editingControl() const { return editControl_.get(); }
    // A plain view rather than a button: it has no tap handler of its own.
    View* reorderControl() const { return reorderControl_.get(); }
    View* deleteConfirmationButton() const { return deleteButton_.get(); }
    // The accessory in the view tree now, which may be a built-in one and so differ from
    // accessoryView().
    View* accessoryShown() const { return shownAccessory_.get(); }

private:
    friend class TableView;
    void updateAccessory();
    void updateSelectionLook();
    // Expects editing_ to be up to date, since it shows no control without it.
    void setEditingStyle(TableViewCellEditingStyle s, bool showReorder);
    void showDeleteConfirmation(const std::string& title, std::function<void()> confirm);
    void hideDeleteConfirmation();

    TableViewCellStyle style_;
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<Label> detailTextLabel_;
    std::shared_ptr<ImageView> imageView_;
    TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::none;
    TableViewCellAccessoryType editingAccessoryType_ = TableViewCellAccessoryType::none;
    // The custom view as set by the caller, kept while editing so that it can return afterwards.
    std::shared_ptr<View> accessoryView_;
    // What updateAccessory last chose: the custom view, a built-in one, or null for none.
    std::shared_ptr<View> shownAccessory_;
    std::shared_ptr<View> backgroundView_;
    // Exists while the row is selected or highlighted with a style other than none; otherwise
    // null.
    std::shared_ptr<View> selectedBackground_;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::blue;
    bool selected_ = false;
    bool highlighted_ = false;
    int indentationLevel_ = 0;
    float indentationWidth_ = 10;
    // The cell's own wish for a grip. reorderShown_ holds the table's wish, and either one is
    // enough.
    bool showsReorderControl_ = false;
    bool editing_ = false;
    // Remembered outside editing, so that entering editing can restore the control.
    TableViewCellEditingStyle editingStyle_ = TableViewCellEditingStyle::none;
    bool reorderShown_ = false;
    std::shared_ptr<Button> editControl_;
    std::shared_ptr<View> reorderControl_;
    std::shared_ptr<Button> deleteButton_;
    // Set by the table: the accessory button's tap.
    std::function<void()> accessoryTapped_;
    // Read at tap time and skipped when empty, like the handler above.
    std::function<void()> editControlTapped_;
    // Text colours to restore after a highlight.
    Color textColor_ = Color::black();
    // The constructor replaces this to suit the style, and turning the selection look off puts it
    // back on the label.
    Color detailColor_ = Color::gray(0.5f);
};

} // namespace ui
