#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/text/Font.h"
#include "platform/ui/view/View.h"

namespace ui {

class Image;
class NavigationItem;
class Button;
class BarButtonItem;

// The bar across the top of a navigation controller: the top item's title (or title view),
// its bar button items and, below the root, a back button.
class NavigationBar : public View {
public:
    static constexpr double kHeight = 44;

    explicit NavigationBar(Rect frame);

    Color barTintColor() const { return barTint_; }
    void setBarTintColor(Color c) { barTint_ = c; setNeedsDisplay(); }
    const std::shared_ptr<const Image>& backgroundImage() const { return background_; }
    void setBackgroundImage(std::shared_ptr<const Image> i) { background_ = std::move(i); setNeedsDisplay(); }
    Font titleFont() const { return titleFont_; }
    void setTitleFont(Font f) { titleFont_ = f; setNeedsDisplay(); }
    Color titleColor() const { return titleColor_; }
    void setTitleColor(Color c) { titleColor_ = c; setNeedsDisplay(); }
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool t) { translucent_ = t; }
    // How far above its bounds the bar paints its background. A bar sitting under the status
    // bar reaches up behind it, so content scrolled up under the bar never shows in that strip.
    double backgroundExtension() const { return backgroundExtension_; }
    void setBackgroundExtension(double top) { backgroundExtension_ = std::max(0.0, top); setNeedsDisplay(); }

    // What the bar shows: the top item and the item of the back button (none: no back button).
    // The back button shows the item's image, or the default "‹" before the title where it has
    // none, and its title in the item's tint colour where it has one.
    void showItem(std::shared_ptr<NavigationItem> item, std::shared_ptr<BarButtonItem> backItem);
    const std::shared_ptr<NavigationItem>& topItem() const { return top_; }
    const std::string& title() const;
    // The back button's action (the navigation controller pops).
    void setOnBack(std::function<void()> fn) { onBack_ = std::move(fn); }
    std::shared_ptr<Button> backButton() const { return backButton_; }
    const std::vector<std::shared_ptr<View>>& itemViews() const { return itemViews_; }

    // Where a title may go: between the buttons on either side, a little clear of them. A
    // title view wider than this is narrowed to it (and clipped), however wide it asks to be.
    // Known once the bar has laid out its buttons.
    std::optional<Rect> titleRoom() const { return titleRoom_; }

    void layoutSubviews() override;
    void drawRect(GraphicsContext& context, Rect rect) override;
    bool hasCustomDrawing() const override { return true; }

private:
    static constexpr double kTitleGap = 4;
    static constexpr double kTitleTextInset = 70;

    void rebuild();
    Rect fittedTitleFrame();

    Color barTint_ = Color::rgb(247, 247, 247);
    std::shared_ptr<const Image> background_;
    Font titleFont_ = Font::boldSystemFont(17);
    Color titleColor_ = Color::black();
    bool translucent_ = true;
    double backgroundExtension_ = 0;
    std::shared_ptr<NavigationItem> top_;
    std::shared_ptr<BarButtonItem> backItem_;
    std::function<void()> onBack_;
    std::shared_ptr<Button> backButton_;
    std::vector<std::shared_ptr<View>> itemViews_;
    std::shared_ptr<View> titleView_;
    Size titleWanted_;                 // what the title view asked for
    std::optional<Size> titleFitted_;  // what the bar last gave it
    std::optional<Rect> titleRoom_;
    size_t leftCount_ = 0;
};

}  // namespace ui
