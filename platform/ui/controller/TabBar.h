#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/controller/TabBarButton.h"
#include "platform/ui/controller/TabBarItem.h"
#include "platform/ui/view/View.h"

namespace ui {

class Image;

// The 49-point bar of a tab bar controller. Its subviews are, in order: the background image
// view, one TabBarButton per item (the first is the first tab), then whatever a subclass adds
// in its own layoutSubviews after calling this one.
class TabBar : public View {
public:
    static constexpr double kHeight = 49;

    explicit TabBar(Rect frame = {});

    const std::vector<std::shared_ptr<TabBarItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<TabBarItem>> items);
    long selectedIndex() const { return selected_; }
    void setSelectedIndex(long index);
    std::shared_ptr<TabBarItem> selectedItem() const;

    const std::shared_ptr<const Image>& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::shared_ptr<const Image> image);
    // The selected tab's image and title take this colour.
    Color selectedTint() const { return tint_; }
    void setSelectedTint(Color c);
    Color barTintColor() const { return barTint_; }
    void setBarTintColor(Color c) { barTint_ = c; setNeedsDisplay(); }

    const std::shared_ptr<View>& backgroundImageView() const { return background_; }
    const std::vector<std::shared_ptr<TabBarButton>>& buttons() const { return buttons_; }

    // A tab was tapped (the controller decides whether to select it).
    void setOnTap(std::function<void(long index)> fn) { onTap_ = std::move(fn); }

    void layoutSubviews() override;
    void willMoveToSuperview(const std::shared_ptr<View>& superview) override;
    void drawRect(GraphicsContext& context, Rect rect) override;
    bool hasCustomDrawing() const override { return true; }

private:
    void rebuildButtons();
    void attachBackground();

    std::vector<std::shared_ptr<TabBarItem>> items_;
    std::vector<std::shared_ptr<TabBarButton>> buttons_;
    std::shared_ptr<View> background_;
    std::shared_ptr<const Image> backgroundImage_;
    long selected_ = -1;
    Color tint_ = Color::rgb(0, 122, 255);
    Color barTint_ = Color::rgb(247, 247, 247);
    std::function<void(long)> onTap_;
};

}  // namespace ui
