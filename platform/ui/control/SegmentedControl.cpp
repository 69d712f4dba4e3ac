/*
 * Shows titles side by side in equal widths and keeps the index of the selected one, or
 * kNoSegment. A tap arrives in didTapInside, which maps its x to a segment and sends ValueChanged
 * if the selection changes; setSelectedSegmentIndex changes the same index silently.
 */
#include "platform/ui/control/SegmentedControl.h"

#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/text/Font.h"

namespace ui {

// An empty frame gets 60 by 29 per segment, with room for one when there are none. The base is
// initialised first, so items.size() is read before items is moved from.
SegmentedControl::SegmentedControl(std::vector<std::string> items, Rect frame)
    : Control(frame.isEmpty() ? Rect(0, 0, 60.0 * std::max<size_t>(1, items.size()), 29) : frame), items_(std::move(items)) {}

void SegmentedControl::insertSegmentWithTitle(std::string title, long index) {
    index = std::clamp(index, 0L, numberOfSegments());
    items_.insert(items_.begin() + index, std::move(title));
    // Keeps the same title selected: inserting at 0 with 0 selected moves the selection to 1.
    // kNoSegment is below any clamped index, so it stays.
    if (selected_ >= index) ++selected_;
    setNeedsDisplay();
}

void SegmentedControl::setTitleForSegmentAtIndex(std::string title, long index) {
    if (index >= 0 && index < numberOfSegments()) items_[index] = std::move(title);
    setNeedsDisplay();
}

std::string SegmentedControl::titleForSegmentAtIndex(long index) const {
    return index >= 0 && index < numberOfSegments() ? items_[index] : std::string();
}

void SegmentedControl::setSelectedSegmentIndex(long index) {
    selected_ = index >= 0 && index < numberOfSegments() ? index : kNoSegment;
    setNeedsDisplay();
}

void SegmentedControl::didTapInside(Point p) {
    if (items_.empty()) return;
    double w = bounds().width() / items_.size();
    // With 3 segments on 180, w is 60 and x = 130 gives 2. The clamp catches a point beyond the
    // edge: x = 200 gives 3, held to 2.
    long index = std::clamp(static_cast<long>(p.x / w), 0L, numberOfSegments() - 1);
    if (index == selected_) return;
    selected_ = index;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void SegmentedControl::drawRect(GraphicsContext& c, Rect) {
    // Inset by half the line width, so the border stays inside the bounds.
    Rect b = bounds().insetBy(0.5, 0.5);
    c.setStrokeColor(tint_);
    c.setLineWidth(1);
    c.strokePath(BezierPath::roundedRect(b, 4));
    if (items_.empty()) return;
    double w = b.width() / items_.size();
    auto font = Font::systemFont(13);
    for (size_t i = 0; i < items_.size(); ++i) {
        Rect seg(b.x() + i * w, b.y(), w, b.height());
        bool on = static_cast<long>(i) == selected_;
        if (on) {
            c.setFillColor(tint_);
            c.fillRect(seg);
        }
        if (i > 0) c.strokeLine({seg.x(), seg.minY()}, {seg.x(), seg.maxY()});
        c.drawText(items_[i], Rect(seg.x(), seg.midY() - font.lineHeight() / 2, w, font.lineHeight()), font,
                   on ? Color::whiteColor() : tint_, TextAlignment::Center, LineBreakMode::TruncateTail, 1);
    }
}

std::string SegmentedControl::drawnText() const {
    std::string out;
    for (const auto& item : items_) out += (out.empty() ? "" : "\n") + item;
    return out;
}

}  // namespace ui
