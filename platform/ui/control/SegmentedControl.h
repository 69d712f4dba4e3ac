#pragma once

#include <string>
#include <vector>

#include "platform/ui/control/Control.h"

namespace ui {

// A row of titled segments, one selected; every change of the selection sends value-changed.
class SegmentedControl : public Control {
public:
    static constexpr long kNoSegment = -1;

    explicit SegmentedControl(std::vector<std::string> items = {}, Rect frame = {});

    long numberOfSegments() const { return static_cast<long>(items_.size()); }
    const std::vector<std::string>& items() const { return items_; }
    std::string drawnText() const override;
    void insertSegmentWithTitle(std::string title, long index);
    void setTitleForSegmentAtIndex(std::string title, long index);
    std::string titleForSegmentAtIndex(long index) const;
    long selectedSegmentIndex() const { return selected_; }
    // Set by code: no value-changed (a tap sends it).
    void setSelectedSegmentIndex(long index);
    Color tint() const { return tint_; }
    void setTint(Color c) { tint_ = c; setNeedsDisplay(); }

    void drawRect(GraphicsContext& context, Rect rect) override;
    bool hasCustomDrawing() const override { return true; }

protected:
    void didTapInside(Point location) override;

private:
    std::vector<std::string> items_;
    long selected_ = kNoSegment;
    Color tint_ = Color::rgb(0, 122, 255);
};

}  // namespace ui
