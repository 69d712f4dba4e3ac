#include "platform/ui/text/ClusterCap.h"

#include <glib.h>

#include <algorithm>

namespace ui {

namespace {

// Characters that extend the cluster before them without starting one: marks, the joiner and
// the emoji skin-tone modifiers.
bool extends(gunichar c) {
    if (c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF)) return true;
    switch (g_unichar_type(c)) {
        case G_UNICODE_NON_SPACING_MARK:
        case G_UNICODE_SPACING_MARK:
        case G_UNICODE_ENCLOSING_MARK: return true;
        default: return false;
    }
}

}  // namespace

ClusterCap::ClusterCap(const std::string& utf8) {
    // Plain ASCII extends nothing.
    const char* begin = utf8.data();
    const char* end = begin + utf8.size();
    const char* firstWide = std::find_if(begin, end, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (firstWide == end) {
        text_ = utf8;
        size_ = text_.size();
        return;
    }
    text_.reserve(utf8.size());
    text_.append(begin, firstWide);
    size_t run = 0;
    const char* p = firstWide;
    while (p < end) {
        const char* next = g_utf8_find_next_char(p, end);
        if (!next) next = end;
        const gunichar c = g_utf8_get_char(p);
        run = extends(c) ? run + 1 : 0;
        if (run > kMostMarks) {
            const size_t at = static_cast<size_t>(p - begin);
            const size_t bytes = static_cast<size_t>(next - p);
            if (!dropped_.empty() && dropped_.back().source + dropped_.back().bytes == at) dropped_.back().bytes += bytes;
            else dropped_.push_back({text_.size(), at, bytes});
        } else {
            text_.append(p, next);
        }
        p = next;
    }
    size_ = text_.size();
}

size_t ClusterCap::toLayout(size_t source) const {
    // The last drop that starts at or before `source`.
    auto it = std::upper_bound(dropped_.begin(), dropped_.end(), source,
                               [](size_t s, const Drop& d) { return s < d.source; });
    if (it == dropped_.begin()) return std::min(source, size_);
    const Drop& d = *(it - 1);
    if (source < d.source + d.bytes) return d.layout;
    return std::min(size_, d.layout + (source - d.source - d.bytes));
}

size_t ClusterCap::toSource(size_t layout) const {
    // The last drop at or before `layout`: the bytes after it follow its dropped stretch.
    auto it = std::upper_bound(dropped_.begin(), dropped_.end(), layout,
                               [](size_t l, const Drop& d) { return l < d.layout; });
    if (it == dropped_.begin()) return layout;
    const Drop& d = *(it - 1);
    return d.source + d.bytes + (layout - d.layout);
}

}  // namespace ui
