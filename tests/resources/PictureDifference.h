#pragma once

#include <algorithm>
#include <cmath>

#include "platform/ui/image/Image.h"

namespace picturetest {

// Mean difference of two images over all channels (colour weighted by coverage), 0…1,
// sampling every `step`-th pixel of each row and column over the area both cover.
inline double meanDifference(const ui::Image& a, const ui::Image& b, int step = 1) {
    int w = std::min(a.pixelWidth(), b.pixelWidth()), h = std::min(a.pixelHeight(), b.pixelHeight());
    double sum = 0;
    long samples = 0;
    for (int y = 0; y < h; y += step)
        for (int x = 0; x < w; x += step, ++samples) {
            ui::Color p = a.colorAt(x, y), q = b.colorAt(x, y);
            sum += std::abs(p.r * p.a - q.r * q.a) + std::abs(p.g * p.a - q.g * q.a) + std::abs(p.b * p.a - q.b * q.a) +
                   std::abs(p.a - q.a);
        }
    return samples ? sum / (4.0 * double(samples)) : 0;
}

}  // namespace picturetest
