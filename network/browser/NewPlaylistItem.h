#pragma once
// The small form that saves a bookmark: a name and a URL. Presented on its own from the
// browser (mode 1) or pushed onto the bookmark list (mode 2). Main thread only.

#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <memory>

class NewPlaylistItem : public ui::ViewController, public ui::TextFieldDelegate {
public:
    static constexpr int kModeNone = 0;
    static constexpr int kModeModal = 1;
    static constexpr int kModePushed = 2;
    static constexpr int kNameTag = 1;
    static constexpr int kURLTag = 2;
    static constexpr float kFieldLeft = 30;
    static constexpr float kNameTop = 40;
    static constexpr float kURLTop = 110;
    static constexpr float kFieldHeight = 30;
    static constexpr float kPhoneFieldWidth = 260;
    static constexpr float kTabletFieldWidth = 964;
    // Screens at least this tall take the wide fields.
    static constexpr float kWideScreenHeight = 1024;
    static constexpr float kCornerRadius = 5;
    static constexpr float kBackgroundGray = 0.8f;

    // Made with its view and fields, in mode 0.
    static std::shared_ptr<NewPlaylistItem> create();

    void isBookMark();
    void isBookMark2();
    int bookMark() const { return bookMark_; }
    // Adds the bookmark (a URL without "://" or one already saved is skipped) and closes.
    void saveItem();
    void dismissSelf();

    ui::TextField* bmName() const { return bmName_.get(); }
    ui::TextField* bmURL() const { return bmURL_.get(); }

    bool textFieldShouldReturn(ui::TextField& field) override;

protected:
    void viewDidLoad() override;
    // The fields keep their width but never run past the view (a tablet held upright).
    void viewDidLayoutSubviews() override;

private:
    NewPlaylistItem() = default;
    void addCloseItem();
    std::shared_ptr<ui::TextField> bmName_, bmURL_;
    int bookMark_ = kModeNone;
};
