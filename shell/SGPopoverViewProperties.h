#pragma once
// How a popover looks: the bubble and arrow pictures, the caps of the stretchable bubble, the
// transparent border the arrow reaches into, and the space around the content.

#include "platform/ui/Geometry.h"

#include <string>

class SGPopoverViewProperties {
public:
    static constexpr int kBgCap = 31;
    static constexpr float kMargin = 13;
    static constexpr float kContentInset = 4;

    SGPopoverViewProperties();

    std::string bgImageName;
    int leftBgCapWidth = kBgCap;
    int topBgCapHeight = kBgCap;
    ui::EdgeInsets margins { kMargin, kMargin, kMargin, kMargin };
    ui::EdgeInsets contentInsets { kContentInset, kContentInset, kContentInset, kContentInset };
    float enchroachment = 0;
    std::string upArrowImageName;
    std::string downArrowImageName;
    std::string leftArrowImageName;
    std::string rightArrowImageName;
};
