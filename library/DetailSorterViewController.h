#pragma once
// The tablet's grid-style menu.

#include "library/DetailSorterViewControllerDelegate.h"
#include "library/StyleMenuController.h"

class DetailSorterViewController : public StyleMenuController {
public:
    static constexpr ui::Size kSize { 180, kMenuHeight };

    // initWithStyle:
    explicit DetailSorterViewController(int style);

    int subviewsLayoutType() const { return currentStyle(); }
    // Not owned; the screen that opens the menu outlives it.
    void setSorterDelegate(DetailSorterViewControllerDelegate* d) { sorterDelegate_ = d; }

protected:
    std::string titleForStyle(int style) const override;
    void reportStyle(int style) override;

private:
    DetailSorterViewControllerDelegate* sorterDelegate_ = nullptr;
};
