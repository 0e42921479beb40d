#pragma once
// Keeps a listing fetched page by page from running for ever. A service that hands back a
// continuation (a cursor, the next page's address) already fetched, or that still has more
// after kMaxPages pages, ends the listing there: the caller keeps the items it has and shows
// message() to the user. One listing at a time; start() begins the next.

#include <cstddef>
#include <string>
#include <unordered_set>

class ListingPages {
public:
    explicit ListingPages(int maxPages = kMaxPages);

    // A new listing whose first page is fetched from `first` ("" when it has no continuation
    // of its own, as a first request by path).
    void start(const std::string& first);
    // Whether the page `next` leads to may be fetched; when not, the listing ends here.
    [[nodiscard]] bool mayFetch(const std::string& next);
    // Why the listing ended early, for the user, with the number of items it shows; "" while
    // every page offered was fetched.
    std::string message(std::size_t shown) const;

    // Far more than any real folder needs at the services' page sizes.
    static constexpr int kMaxPages = 1000;

private:
    enum class End { none, repeated, tooManyPages };

    int maxPages_;
    int pages_ = 0;
    End end_ = End::none;
    std::unordered_set<std::string> fetched_;
};
