/*
 * Finds a finished layout by comparing the text, attributes and limits with each entry in turn,
 * and builds one on a miss. The entries stay in order of use, so a hit moves to the front and the
 * back is what gets dropped.
 */
#include "platform/ui/text/TextLayoutCache.h"

#include <algorithm>

namespace ui {

namespace {

bool sameRuns(const std::vector<AttributedString::Run>& a, const std::vector<AttributedString::Run>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].start != b[i].start || a[i].length != b[i].length || !(a[i].attributes == b[i].attributes))
            return false;
    }
    return true;
}

bool sameText(const AttributedString& a, const AttributedString& b) {
    return a.string() == b.string() && a.defaults() == b.defaults() && a.paragraphStyle() == b.paragraphStyle() &&
           sameRuns(a.runs(), b.runs());
}

}  // namespace

TextLayoutCache& TextLayoutCache::forThisThread() {
    thread_local TextLayoutCache cache;
    return cache;
}

// The limits are compared before the text because they are cheaper. Callers share ownership, so a
// layout they hold outlives its removal from the cache.
std::shared_ptr<const TextLayout> TextLayoutCache::layoutFor(const AttributedString& text, double width,
                                                             double maxHeight, int numberOfLines) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->width != width || it->maxHeight != maxHeight || it->numberOfLines != numberOfLines ||
            !sameText(it->text, text))
            continue;
        // Moves the hit to the front and keeps the others in order: A B C with a hit on C becomes
        // C A B.
        std::rotate(entries_.begin(), it, it + 1);
        return entries_.front().layout;
    }
    auto layout = std::make_shared<const TextLayout>(text, width, maxHeight, numberOfLines);
    ++made_;
    entries_.insert(entries_.begin(), Entry{text, width, maxHeight, numberOfLines, layout});
    if (entries_.size() > kKept) entries_.pop_back();
    return layout;
}

}  // namespace ui
