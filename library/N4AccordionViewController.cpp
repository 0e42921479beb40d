#include "library/N4AccordionViewController.h"

void N4AccordionViewController::loadView()
{
    auto view = std::make_shared<ui::View>();
    view->setBackgroundColor({ 0.85f, 0.87f, 0.9f, 1 });
    setView(view);
}
