#pragma once
// What the shell asks of the two panes of the split container. The library's folder tree
// and detail screen implement these; the shell never includes a header of the library.

#include "platform/ui/ViewController.h"
#include "shell/MGSplitViewControllerDelegate.h"

class MGSplitViewController;

// The detail pane watches the split container.
class DetailPane : public ui::ViewController, public MGSplitViewControllerDelegate {
public:
    virtual void setSplitController(MGSplitViewController* split) = 0;
    // The application is about to resign active.
    virtual void willBeInactive() = 0;
    // The application is about to end: a playback on display ends as its Done would, so where
    // it stood is kept.
    virtual void willTerminate() = 0;
    // Refreshes what the pane shows (after a modal screen closed on the phone).
    virtual void configureView() = 0;
};

class MasterPane : public ui::ViewController {
public:
    virtual void setDetailViewController(DetailPane* detail) = 0;
    virtual void setSplitController(MGSplitViewController* split) = 0;
    // Clears the media-server rows.
    virtual void refreshUPnP2() = 0;
};
