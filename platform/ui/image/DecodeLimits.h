#pragma once

#include <cstdint>

namespace ui {

// How many pixels a decoder may produce from outside bytes: a tiny file can declare a huge
// picture, so the sizes in its header are checked against these before anything is allocated.
struct DecodeLimits {
    static constexpr int kMaxSide = 16384;  // the drawing surfaces' own limit
    uint64_t maxFramePixels = 4096ull * 4096;
    uint64_t maxTotalPixels = 2 * 4096ull * 4096;  // all frames of an animated picture

    // "image_max_frame_pixels" and "image_max_total_pixels" from the settings.
    static DecodeLimits current();
    bool allowsFrame(int64_t width, int64_t height) const;
};

}  // namespace ui
