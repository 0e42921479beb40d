/*
 * Binds two layout names to factories that each build a new controller when called.
 */
#include "library/LibraryLayouts.h"

#include "library/DetailViewController.h"
#include "library/N4AccordionViewController.h"

void register_library_layouts()
{
    ui::registerLayout("MasterView", [] { return std::make_shared<N4AccordionViewController>(); });
    ui::registerLayout("DetailView", [] { return std::make_shared<DetailViewController>(); });
}
