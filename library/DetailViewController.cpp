#include "library/DetailViewController.h"

void DetailViewController::loadView()
{
    auto view = std::make_shared<ui::View>();
    view->setBackgroundColor({ 1, 1, 1, 1 });
    setView(view);
}
