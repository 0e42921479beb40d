#pragma once
// The saved bookmarks as a table of titles and URLs. Opened from the browser, a chosen
// bookmark opens there; opened on its own, it is a launcher and a chosen stream plays. Rows
// are deleted by swiping; the add button opens the new-entry form. Main thread only.

#include "platform/ui/TableViewController.h"

#include <memory>
#include <string>
#include <vector>

class BrowserViewController;

class BookmarksViewController : public ui::TableViewController {
public:
    static constexpr float kRowHeight = 60;
    static constexpr const char* kCellIdentifier = "Cell";
    static constexpr const char* kIconImage = "bmicon.png";
    static constexpr int kTitleTag = 1;
    static constexpr int kURLTag = 2;
    static constexpr float kLabelLeft = 65;
    static constexpr float kTitleTop = 5;
    static constexpr float kURLTop = 30;
    static constexpr float kLabelHeight = 20;
    static constexpr float kTitleFontSize = 18;
    static constexpr float kURLFontSize = 15;

    static std::shared_ptr<BookmarksViewController> create();

    // The browser a chosen bookmark opens in; none makes the list a launcher. Not owned: the
    // browser presents the list and outlives it.
    void setWvController(const std::shared_ptr<BrowserViewController>& browser) { wvController_ = browser; }
    std::shared_ptr<BrowserViewController> wvController() const { return wvController_.lock(); }

    // Reads the saved bookmarks again and shows them.
    void loadTheM3u();
    void addNew();
    void dismissSelf();

    const std::vector<std::string>& array() const { return array_; }
    const std::vector<std::string>& array2() const { return array2_; }

    void viewWillAppear(bool animated) override;
    int numberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(array_.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
    std::optional<float> heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return kRowHeight; }
    bool supportsEditing() const override { return true; }
    void commitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle style, ui::IndexPath path) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;

protected:
    void viewDidLoad() override;

private:
    BookmarksViewController() = default;
    std::vector<std::string> array_; // URLs
    std::vector<std::string> array2_; // titles
    std::weak_ptr<BrowserViewController> wvController_;
};

// The launcher of the detail screen: presents the list, without a browser, over `from`.
std::shared_ptr<BookmarksViewController> show_bookmarks(ui::ViewController& from);
