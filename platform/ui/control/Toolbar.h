#pragma once

#include <memory>
#include <vector>

#include "platform/ui/control/BarButtonItem.h"
#include "platform/ui/view/View.h"

namespace ui {

class Image;

// A bar of items laid out left to right; flexible spaces share what is left.
class Toolbar : public View {
public:
    static constexpr double kHeight = 44;

    explicit Toolbar(Rect frame = {});

    const std::vector<BarButtonItemPtr>& items() const { return items_; }
    void setItems(std::vector<BarButtonItemPtr> items, bool animated = false);
    Color barTintColor() const { return barTint_; }
    void setBarTintColor(Color c) { barTint_ = c; setNeedsDisplay(); }
    void setBackgroundImage(std::shared_ptr<const Image> image) { background_ = std::move(image); setNeedsDisplay(); }
    // The view standing for each item (empty for spaces), in item order.
    const std::vector<std::shared_ptr<View>>& itemViews() const { return views_; }

    void layoutSubviews() override;
    void drawRect(GraphicsContext& context, Rect rect) override;
    bool hasCustomDrawing() const override { return true; }

private:
    std::vector<BarButtonItemPtr> items_;
    std::vector<std::shared_ptr<View>> views_;
    Color barTint_ = Color::rgb(247, 247, 247);
    std::shared_ptr<const Image> background_;
};

}  // namespace ui
