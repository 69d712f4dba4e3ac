#pragma once

#include <algorithm>
#include <vector>

namespace benchfigures {

// The value below which the fraction `p` of `v` lies (`v` is sorted in place); 0 when empty.
inline double percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

}  // namespace benchfigures
