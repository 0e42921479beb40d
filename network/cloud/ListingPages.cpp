/*
 * Tracks the continuations of one listing: start resets the record, mayFetch admits or refuses
 * each following page, and message turns the recorded reason into text.
 */
#include "network/cloud/ListingPages.h"

ListingPages::ListingPages(int maxPages)
    : maxPages_(maxPages)
{
}

void ListingPages::start(const std::string& first)
{
    fetched_.clear();
    if (!first.empty())
        fetched_.insert(first);
    pages_ = 1;
    end_ = End::none;
}

bool ListingPages::mayFetch(const std::string& next)
{
    if (end_ != End::none)
        return false;
    // A repeat is reported even at the page limit. The first page counts already, so with
    // maxPages_ 1000 this admits 999 more and refuses the next.
    if (fetched_.contains(next))
        end_ = End::repeated;
    else if (pages_ >= maxPages_)
        end_ = End::tooManyPages;
    if (end_ != End::none)
        return false;
    // Recorded before the page is fetched, so offering the same continuation again ends the
    // listing.
    fetched_.insert(next);
    ++pages_;
    return true;
}

std::string ListingPages::message(std::size_t shown) const
{
    std::string shows = " The items received so far (" + std::to_string(shown) + ") are shown.";
    switch (end_) {
    case End::none:
        return {};
    case End::repeated:
        return "The service kept sending a page of this listing it had already sent, so the listing was stopped."
            + shows;
    case End::tooManyPages:
        return "The listing did not end after " + std::to_string(maxPages_) + " pages, so it was stopped." + shows;
    }
    return {};
}
