#pragma once
// A keyword search of the document repository: the Atom feed of
// "<protocol>://<host>:<port><webapp>/service/search/keyword.atom?q=<term>&p=1&c=30", read
// into results (entry: a result; link href: its document; title and relevance:score texts).
// Results whose title begins with "." are left out unless the setting "showHidden" is on.

#include "network/cloud/search/AsynchonousDownload.h"

#include <string>
#include <vector>

struct SearchResult {
    std::string title;
    std::string relevance;
    std::string contentLocation;
};

class SearchResultsDownload : public AsynchonousDownload {
public:
    SearchResultsDownload(const std::string& term, AsynchronousDownloadDelegate* delegate);

    const std::vector<SearchResult>& results() const { return results_; }

    // The search address for `term` from the repository settings ("protocol", "host", "port",
    // "webapp"); the term is escaped as one UTF-8 query value.
    static std::string searchURL(const std::string& term);
    // The results of a feed; `showHidden` keeps those whose title begins with ".".
    static std::vector<SearchResult> parseResults(const std::string& feed, bool showHidden);

    static constexpr int kResultsPerPage = 30;

protected:
    void didLoad() override;

private:
    std::vector<SearchResult> results_;
};
