/*
 * Maps a content mode, a content size and a bounds rect to the rect the content occupies, by
 * arithmetic alone: the stretching modes return the bounds, the aspect modes scale and centre, and
 * the others keep the content's size and choose just its position.
 */
#include "platform/ui/render/ContentModeLayout.h"

#include <algorithm>

namespace ui {

Rect contentRect(ContentMode mode, Size s, const Rect& b) {
    double left = b.x(), top = b.y(), right = b.maxX() - s.width, bottom = b.maxY() - s.height;
    double midX = b.x() + (b.width() - s.width) / 2, midY = b.y() + (b.height() - s.height) / 2;
    switch (mode) {
        case ContentMode::ScaleToFill:
        case ContentMode::Redraw: return b;
        case ContentMode::ScaleAspectFit:
        case ContentMode::ScaleAspectFill: {
            // Empty content has no aspect ratio and would divide by zero below, so it gets the
            // whole bounds.
            if (s.width <= 0 || s.height <= 0) return b;
            double fx = b.width() / s.width, fy = b.height() / s.height;
            // Content of 200x100 in bounds of 100x100 gives fx 0.5 and fy 1: fit yields 100x50, 25
            // down, and fill yields 200x100, starting 50 left of the bounds.
            double f = mode == ContentMode::ScaleAspectFit ? std::min(fx, fy) : std::max(fx, fy);
            Size d{s.width * f, s.height * f};
            return Rect(b.x() + (b.width() - d.width) / 2, b.y() + (b.height() - d.height) / 2, d.width, d.height);
        }
        case ContentMode::Center: return Rect(midX, midY, s.width, s.height);
        case ContentMode::Top: return Rect(midX, top, s.width, s.height);
        case ContentMode::Bottom: return Rect(midX, bottom, s.width, s.height);
        case ContentMode::Left: return Rect(left, midY, s.width, s.height);
        case ContentMode::Right: return Rect(right, midY, s.width, s.height);
        case ContentMode::TopLeft: return Rect(left, top, s.width, s.height);
        case ContentMode::TopRight: return Rect(right, top, s.width, s.height);
        case ContentMode::BottomLeft: return Rect(left, bottom, s.width, s.height);
        case ContentMode::BottomRight: return Rect(right, bottom, s.width, s.height);
    }
    return b;
}

}  // namespace ui
