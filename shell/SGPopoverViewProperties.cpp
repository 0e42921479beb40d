/*
 * Gives a new property set the paths of the kit's bubble picture and four arrow pictures, which
 * the popover view loads at each layout.
 */
#include "shell/SGPopoverViewProperties.h"

#include "shell/SGBundle.h"

SGPopoverViewProperties::SGPopoverViewProperties()
{
    SGBundle& kit = SGBundle::sharedSGBundle();
    bgImageName = kit.pathForImageNamed("SGPopoverBg");
    upArrowImageName = kit.pathForImageNamed("SGPopoverArrowUp");
    downArrowImageName = kit.pathForImageNamed("SGPopoverArrowDown");
    leftArrowImageName = kit.pathForImageNamed("SGPopoverArrowLeft");
    rightArrowImageName = kit.pathForImageNamed("SGPopoverArrowRight");
}
