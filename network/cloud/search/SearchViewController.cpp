/*
 * Searches a document repository and opens what the user picks. Control runs through callbacks in
 * two rounds: the search button starts searchDownload_, whose completion copies its results into
 * results_ and reloads the table; a tapped row then starts progressBar_, whose completion pushes a
 * viewer holding the bytes. The table is served from results_ alone, so its rows stay as they are
 * while a new search runs or after one fails.
 */
#include "network/cloud/search/SearchViewController.h"

#include "network/DocView/DocumentViewController.h"
#include "network/cloud/CloudSettings.h"
#include "network/cloud/search/RepositoryItemTableViewCell.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"

SearchViewController::SearchViewController()
{
    setTitle(kTitle);
    CloudSettings::applyCertificateAuthority();
}

SearchViewController::~SearchViewController()
{
    // The bar exists only once loadView has run. It is shared with the view and may outlive this
    // object, so it must not keep the raw pointer.
    if (search_)
        search_->setDelegate(nullptr);
}

void SearchViewController::loadView()
{
    auto view = std::make_shared<ui::View>();
    view->setBackgroundColor(ui::Color::white());
    view->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
    search_ = std::make_shared<ui::SearchBar>(ui::Rect { 0, 0, 320, ui::SearchBar::kHeight });
    search_->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth);
    search_->setShowsCancelButton(true);
    search_->setDelegate(this);
    // The sizes are a starting layout of 320 by 480: the table takes the height left below the
    // bar, and the masks stretch both when the view is resized.
    table_ = std::make_shared<ui::TableView>(
        ui::Rect { 0, ui::SearchBar::kHeight, 320, 480 - ui::SearchBar::kHeight }, ui::TableViewStyle::plain);
    table_->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
    table_->setRowHeight(kRowHeight);
    table_->setDataSource(this);
    table_->setDelegate(this);
    view->addSubview(search_);
    view->addSubview(table_);
    setView(view);
}

void SearchViewController::viewWillAppear(bool animated)
{
    // The search bar takes the place of the navigation bar here; viewWillDisappear puts it back
    // for the next screen.
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);
}

void SearchViewController::viewWillDisappear(bool animated)
{
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
}

void SearchViewController::searchBarSearchButtonClicked(ui::SearchBar& bar)
{
    // The member is set before start() because asyncDownloadDidComplete reads the results through
    // it. A new search replaces the object of the one before.
    searchDownload_ = std::make_unique<SearchResultsDownload>(bar.text(), this);
    searchDownload_->start();
    bar.resignFirstResponder();
}

void SearchViewController::searchBarCancelButtonClicked(ui::SearchBar& bar)
{
    bar.resignFirstResponder();
}

void SearchViewController::asyncDownloadDidComplete(AsynchonousDownload&)
{
    // This is a copy, so replacing searchDownload_ for the next search leaves the table's rows
    // intact.
    results_ = searchDownload_->results();
    table_->reloadData();
}

void SearchViewController::asyncDownloadDidFailWithError(AsynchonousDownload&, const foundation::URLError&)
{
    // The download showed the failure.
}

int SearchViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(results_.size());
}

std::shared_ptr<ui::TableViewCell> SearchViewController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    auto reused = std::dynamic_pointer_cast<RepositoryItemTableViewCell>(
        table.dequeueReusableCellWithIdentifier(RepositoryItemTableViewCell::kReuseIdentifier));
    auto cell = reused ? reused : std::make_shared<RepositoryItemTableViewCell>();
    const SearchResult& result = results_.at(static_cast<std::size_t>(path.row));
    cell->filename()->setText(result.title);
    cell->details()->setText("relevance: " + result.relevance);
    cell->image()->setImage(ui::Image::imageNamed(RepositoryItemTableViewCell::iconNameFor(result.title)));
    return cell;
}

void SearchViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    table.deselectRowAtIndexPath(path, true);
    // The row is checked before indexing, as operator[] does no check of its own;
    // cellForRowAtIndexPath uses at(), which throws instead.
    if (path.row < 0 || path.row >= static_cast<int>(results_.size()))
        return;
    const SearchResult& result = results_[static_cast<std::size_t>(path.row)];
    downloadingTitle_ = result.title;
    progressBar_ = DownloadProgressBar::createAndStartWithURLDelegateMessageFilenameResume(
        result.contentLocation, this, kDownloadTitle, "", false);
}

void SearchViewController::downloadCompleteWithData(DownloadProgressBar&, const foundation::Data& data)
{
    // The bar is dropped first, so a later button call finds progressBar_ null and does nothing.
    progressBar_.reset();
    auto viewer = std::make_shared<DocumentViewController>();
    viewer->setFileName(downloadingTitle_);
    viewer->setFileData(data);
    viewer->setHidesBottomBarWhenPushed(true);
    if (auto* navigation = navigationController())
        navigation->pushViewController(viewer, true);
}

void SearchViewController::downloadFailedWithError(DownloadProgressBar&, const foundation::URLError& error)
{
    progressBar_.reset();
    // With no delegate, the OK of this alert does not reach alertViewClickedButtonAtIndex, which
    // treats button 0 as cancel.
    auto alert = std::make_shared<ui::AlertView>("Connection error",
        "\"" + downloadingTitle_ + "\" could not be downloaded: " + error.description, nullptr, "OK");
    alert->show();
}

void SearchViewController::alertViewClickedButtonAtIndex(ui::AlertView&, int index)
{
    if (index == 0 && progressBar_) {
        progressBar_->cancel();
        progressBar_.reset();
    }
}
