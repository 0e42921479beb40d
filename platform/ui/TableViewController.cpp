/*
 * Creates or adopts a table, makes it the controller's view, and connects the controller to it as
 * data source and delegate. The first appearance loads the rows, and editing is passed on from the
 * controller to the table.
 */
#include "platform/ui/TableViewController.h"

namespace ui {

TableViewController::TableViewController(TableViewStyle style)
    : style_(style)
{
}

void TableViewController::loadView()
{
    Rect b = Screen::mainScreen().applicationFrame();
    // A table supplied through setTableView is kept rather than replaced.
    if (!table_)
        table_ = std::make_shared<TableView>(Rect(0, 0, b.width(), b.height()), style_);
    table_->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    table_->setDataSource(this);
    table_->setDelegate(this);
    setView(table_);
}

TableView* TableViewController::tableView()
{
    // Asking for the view first gives loadView its chance to create table_.
    view();
    return table_.get();
}

void TableViewController::setTableView(std::shared_ptr<TableView> table)
{
    table_ = std::move(table);
    if (table_) {
        table_->setDataSource(this);
        table_->setDelegate(this);
    }
    setView(table_);
}

void TableViewController::viewWillAppear(bool animated)
{
    TableView* t = tableView();
    if (!loaded_) {
        loaded_ = true;
        t->reloadData();
    }
    if (clearsSelection_)
        if (auto p = t->indexPathForSelectedRow())
            t->deselectRowAtIndexPath(*p, animated);
}

void TableViewController::setEditing(bool editing, bool animated)
{
    // The base class goes first, then the table follows.
    ViewController::setEditing(editing, animated);
    tableView()->setEditing(editing, animated);
}

} // namespace ui
