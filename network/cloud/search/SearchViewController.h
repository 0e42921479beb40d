/*
 * Declares a controller that acts as data source and delegate for its own search bar, table,
 * search request and document download. The two transfers are kept apart: searchDownload_ supplies
 * results_, which the table shows, while progressBar_ fetches the document of one tapped row. The
 * bar and the table are made in loadView, so search() and table() return null until the view has
 * been loaded.
 */
#pragma once
// The repository search screen: a search bar over a table of results. The search button runs
// a keyword search; a tapped result is downloaded into memory behind the downloader's alert
// and shown in the document viewer pushed on this stack. Nothing in the application opens it
// yet. Main thread only.

#include "network/cloud/DownloadProgressBar.h"
#include "network/cloud/search/SearchResultsDownload.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

// The helpers are given this object as a raw delegate pointer, so it must stay alive for as long
// as one of them can call back.
class SearchViewController : public ui::ViewController,
                             public ui::TableViewDataSource,
                             public ui::TableViewDelegate,
                             public ui::SearchBarDelegate,
                             public ui::AlertViewDelegate,
                             public AsynchronousDownloadDelegate,
                             public DownloadProgressBarDelegate {
public:
    SearchViewController();
    ~SearchViewController() override;

    ui::SearchBar* search() const { return search_.get(); }
    ui::TableView* table() const { return table_.get(); }
    const std::vector<SearchResult>& results() const { return results_; }
    SearchResultsDownload* searchDownload() const { return searchDownload_.get(); }
    DownloadProgressBar* progressBar() const { return progressBar_.get(); }

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    int numberOfRowsInSection(ui::TableView&, int) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
    void searchBarSearchButtonClicked(ui::SearchBar& bar) override;
    void searchBarCancelButtonClicked(ui::SearchBar& bar) override;
    void asyncDownloadDidComplete(AsynchonousDownload&) override;
    void asyncDownloadDidFailWithError(AsynchonousDownload&, const foundation::URLError&) override;
    // The document is wanted in memory, so completion with a path has nothing to do here.
    void downloadCompleteWithPath(DownloadProgressBar&, const std::string&) override { }
    void downloadCompleteWithData(DownloadProgressBar&, const foundation::Data& data) override;
    void downloadFailedWithError(DownloadProgressBar&, const foundation::URLError& error) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;

    static constexpr const char* kTitle = "Search Results";
    static constexpr const char* kDownloadTitle = "Downloading Document";
    static constexpr float kRowHeight = 60;

protected:
    void loadView() override;

private:
    std::shared_ptr<ui::SearchBar> search_;
    std::shared_ptr<ui::TableView> table_;
    std::vector<SearchResult> results_;
    // Kept after the search completes, until the next search replaces it.
    std::unique_ptr<SearchResultsDownload> searchDownload_;
    // Set when a row is tapped and reset on completion, failure or cancel.
    std::shared_ptr<DownloadProgressBar> progressBar_;
    // The tapped title is copied because a new search may replace results_ before the document
    // arrives; it names the viewer's file and appears in the error alert.
    std::string downloadingTitle_;
};
