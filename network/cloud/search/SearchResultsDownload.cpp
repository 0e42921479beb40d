/*
 * Turns a search term into a request address, and the feed that comes back into a list of results.
 * The constructor hands the address to the base class; once the feed is there, didLoad passes its
 * text to parseResults, where a FeedReader gathers entries from the parser's events. Only didLoad
 * fills results_, so the list is empty until a feed has loaded.
 */
#include "network/cloud/search/SearchResultsDownload.h"

#include "network/cloud/CloudURL.h"
#include "network/cloud/CloudXML.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>

namespace {

// Reads entries as the events come: a title or a score may come in several pieces.
class FeedReader : public cloudxml::EventHandler {
public:
    std::vector<SearchResult> results;

    void startElement(
        const std::string& name, const std::vector<std::pair<std::string, std::string>>& attributes) override
    {
        elementBeingParsed_ = name;
        if (name == "entry") {
            results.emplace_back();
        } else if (name == "link" && !results.empty()) {
            // A link ahead of the first entry is the feed's own and is skipped. If an entry has
            // several links, the href of the last one stays.
            for (const auto& [attribute, value] : attributes)
                if (attribute == "href")
                    results.back().contentLocation = value;
        }
    }
    // Clearing the name keeps the white space between elements out of the title and score.
    void endElement(const std::string&) override { elementBeingParsed_.clear(); }
    void characters(std::string_view text) override
    {
        // Text before the first entry, such as the title of the feed itself, belongs to no result.
        if (results.empty())
            return;
        if (elementBeingParsed_ == "title")
            results.back().title.append(text);
        else if (elementBeingParsed_ == "relevance:score")
            results.back().relevance.append(text);
    }

private:
    std::string elementBeingParsed_;
};

} // namespace

SearchResultsDownload::SearchResultsDownload(const std::string& term, AsynchronousDownloadDelegate* delegate)
    : AsynchonousDownload(searchURL(term), delegate)
{
}

std::string SearchResultsDownload::searchURL(const std::string& term)
{
    auto& defaults = foundation::UserDefaults::standardUserDefaults();
    return defaults.stringForKey("protocol") + "://" + defaults.stringForKey("host") + ":"
        + defaults.stringForKey("port") + defaults.stringForKey("webapp") + "/service/search/keyword.atom?q="
        + cloud_escape_component(term) + "&p=1&c=" + std::to_string(kResultsPerPage);
}

std::vector<SearchResult> SearchResultsDownload::parseResults(const std::string& feed, bool showHidden)
{
    FeedReader reader;
    cloudxml::readEvents(feed, reader);
    if (!showHidden)
        std::erase_if(reader.results, [](const SearchResult& r) { return !r.title.empty() && r.title[0] == '.'; });
    return reader.results;
}

void SearchResultsDownload::didLoad()
{
    results_ = parseResults(data(), foundation::UserDefaults::standardUserDefaults().boolForKey("showHidden"));
}
