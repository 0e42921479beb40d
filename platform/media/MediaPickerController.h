#pragma once
// The library's song picker: a list of the music library with a prompt; one or (when allowed)
// several songs are ticked and handed to the delegate with Done, or the choice is cancelled.

#include "platform/media/MediaQuery.h"
#include "platform/ui/TableViewController.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace media {

class MediaPickerController;

class MediaPickerControllerDelegate {
public:
    virtual ~MediaPickerControllerDelegate() = default;
    virtual void mediaPickerDidPickMediaItems(MediaPickerController&, const MediaItemCollection&) { }
    virtual void mediaPickerDidCancel(MediaPickerController&) { }
};

class MediaPickerController : public ui::TableViewController {
public:
    // Reads the library now, keeping the items whose type shares a bit with `mediaTypes`.
    explicit MediaPickerController(unsigned mediaTypes = MediaTypeAny);

    // Not owned; it outlives the picker's presentation.
    void setDelegate(MediaPickerControllerDelegate* delegate) { delegate_ = delegate; }
    bool allowsPickingMultipleItems() const { return multiple_; }
    void setAllowsPickingMultipleItems(bool multiple) { multiple_ = multiple; }
    const std::string& prompt() const { return prompt_; }
    void setPrompt(const std::string& prompt);

    const std::vector<MediaItemPtr>& items() const { return items_; }
    // Ticks or unticks a row (a tap on it).
    void toggleRow(int row);
    const std::set<int>& pickedRows() const { return picked_; }
    // Done: the ticked items in list order; Cancel.
    void done();
    void cancel();

    int numberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(items_.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

private:
    MediaPickerControllerDelegate* delegate_ = nullptr;
    bool multiple_ = false;
    std::string prompt_;
    std::vector<MediaItemPtr> items_;
    std::set<int> picked_;
};

} // namespace media
