#pragma once

#include <cstdint>
#include <optional>

// Where a list stands in loading page by page. Every first-page load starts a new generation and
// only answers of the current generation may change the list, so a slow answer of an earlier load
// never replaces a newer list. A further page goes out one at a time, asks for the page after the
// last one that came back with rows, and the page index rises only when rows come back.
class TQPageCursor {
public:
    struct Request {
        int64_t page = 0;
        uint64_t generation = 0;
        bool further = false;
    };

    // The first page: the index back to 0, and any answer still on its way made stale.
    Request firstPage();
    // The page after the list; nothing while one is already on its way.
    std::optional<Request> nextPage();
    // The answer to `request` came back, with rows or without (an error, an empty page). Whether
    // it is current, that is whether it may change the list.
    bool answer(const Request& request, bool gotRows);

    int64_t pageIndex() const { return pageIndex_; }
    bool isLoadingMore() const { return loadingMore_; }

private:
    int64_t pageIndex_ = 0;
    uint64_t generation_ = 0;
    bool loadingMore_ = false;
};
