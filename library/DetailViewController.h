#pragma once
// The detail pane: the media screen. Its screen comes with the library; until then it is an
// empty panel.

#include "shell/Panes.h"

class DetailViewController : public DetailPane {
public:
    void setSplitController(MGSplitViewController* split) override { split_ = split; }
    void willBeInactive() override { }
    void configureView() override { }

protected:
    void loadView() override;

private:
    MGSplitViewController* split_ = nullptr;
};
