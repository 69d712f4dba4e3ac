#pragma once

#include <memory>

#include "platform/ui/control/Control.h"
#include "platform/ui/controller/TabBarItem.h"

namespace ui {

// One tab of a tab bar: the item's image (or selected image, tinted), its title and badge.
// A control of its own kind, not a plain button.
class TabBarButton : public Control {
public:
    TabBarButton(Rect frame, std::shared_ptr<TabBarItem> item);

    const std::shared_ptr<TabBarItem>& item() const { return item_; }
    Color tint() const { return tint_; }
    void setTint(Color c) { tint_ = c; setNeedsDisplay(); }

    void drawRect(GraphicsContext& context, Rect rect) override;
    bool hasCustomDrawing() const override { return true; }

private:
    std::shared_ptr<TabBarItem> item_;
    Color tint_ = Color::rgb(0, 122, 255);
};

}  // namespace ui
