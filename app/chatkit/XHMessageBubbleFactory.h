#pragma once

#include <cstdint>

#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/image/Image.h"

enum XHBubbleImageViewStyle : int64_t { XHBubbleImageViewStyleWeChat = 0 };

// Bubble images by side, gender and shapeshift, stretched between caps of 30 (top, bottom)
// and 28 (left, right).
class XHMessageBubbleFactory {
public:
    static ui::ImagePtr bubbleImageViewForType(int64_t type, int64_t gender, bool isSpecial);
    static const char* bubbleImageNameForType(int64_t type, int64_t gender, bool isSpecial);  // nullptr: none
    static ui::EdgeInsets bubbleImageEdgeInsetsWithStyle(int64_t style);
    // The kit's older style-based choice; nothing in this application calls it.
    static ui::ImagePtr bubbleImageViewForType(int64_t type, int64_t style, int64_t mediaType);
};
