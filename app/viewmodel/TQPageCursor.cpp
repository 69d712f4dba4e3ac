/*
 * Stamps page requests with a generation and checks each answer against it.
 */
#include "app/viewmodel/TQPageCursor.h"

TQPageCursor::Request TQPageCursor::firstPage() {
    pageIndex_ = 0;
    loadingMore_ = false;
    return Request{0, ++generation_, false};
}

std::optional<TQPageCursor::Request> TQPageCursor::nextPage() {
    if (loadingMore_) return std::nullopt;
    loadingMore_ = true;
    return Request{pageIndex_ + 1, generation_, true};
}

bool TQPageCursor::answer(const Request& request, bool gotRows) {
    // Leaves before loadingMore_ is cleared, because a further page of the newer generation may
    // still be on its way.
    if (request.generation != generation_) return false;
    if (request.further) {
        loadingMore_ = false;
        if (gotRows) pageIndex_ = request.page;
    }
    return true;
}
