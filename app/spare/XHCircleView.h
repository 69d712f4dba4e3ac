#pragma once

#include "platform/ui/view/View.h"

// A red dot: the ellipse filling the view.
class XHCircleView : public ui::View {
public:
    explicit XHCircleView(ui::Rect frame = {});
    void drawRect(ui::GraphicsContext& context, ui::Rect rect) override;
    bool hasCustomDrawing() const override { return true; }

    static ui::Color dotColor() { return {0.829, 0.194, 0.257, 1}; }
};
