#pragma once
// The master pane: the folder tree. Its screen comes with the library; until then it is an
// empty panel that takes its links from the launch.

#include "shell/Panes.h"

class N4AccordionViewController : public MasterPane {
public:
    void setDetailViewController(DetailPane* detail) override { detail_ = detail; }
    void setSplitController(MGSplitViewController* split) override { split_ = split; }
    void refreshUPnP2() override { }

protected:
    void loadView() override;

private:
    DetailPane* detail_ = nullptr;
    MGSplitViewController* split_ = nullptr;
};
