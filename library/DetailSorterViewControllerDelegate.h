#pragma once
// Hears the grid style chosen in the tablet's style menu.

class DetailSorterViewController;

class DetailSorterViewControllerDelegate {
public:
    virtual ~DetailSorterViewControllerDelegate() = default;
    virtual void detailSorterViewControllerDidUpdateStyle(DetailSorterViewController&, int style) = 0;
};
