/*
 * Shows a row of equally wide buttons, one per item, over a background view. Setting the items
 * rebuilds the buttons, and layout later gives them their frames. A tap is only reported through
 * the onTap_ callback; the highlighted button changes when setSelectedIndex is called.
 */
#include "platform/ui/controller/TabBar.h"

#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/Image.h"

namespace ui {

namespace {
// Paints the bar's background image over its whole bounds.
class TabBarBackgroundView : public View {
public:
    explicit TabBarBackgroundView(Rect frame) : View(frame) { setUserInteractionEnabled(false); }
    std::shared_ptr<const Image> image;
    void drawRect(GraphicsContext& context, Rect) override {
        if (image) context.drawImage(*image, bounds());
    }
    bool hasCustomDrawing() const override { return true; }
};
}  // namespace

TabBar::TabBar(Rect frame) : View(frame) {
    background_ = std::make_shared<TabBarBackgroundView>(Rect(0, 0, frame.width(), frame.height()));
    setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
}

// The background goes in first, below the buttons, once the bar can take subviews.
void TabBar::attachBackground() {
    // The superview check makes repeated calls harmless, so each path that needs the background
    // can call this first.
    if (!background_->superview()) insertSubview(background_, 0);
}

void TabBar::willMoveToSuperview(const std::shared_ptr<View>&) { attachBackground(); }

void TabBar::setItems(std::vector<std::shared_ptr<TabBarItem>> items) {
    items_ = std::move(items);
    // A selection past the end falls back to the first item: with index 3 selected, a new list of
    // two selects 0. An empty list gives -1, no selection.
    if (selected_ >= static_cast<long>(items_.size())) selected_ = items_.empty() ? -1 : 0;
    rebuildButtons();
}

void TabBar::rebuildButtons() {
    attachBackground();
    for (auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    // The bar owns the buttons and they own their actions, so the actions hold the bar weakly to
    // avoid a cycle.
    std::weak_ptr<TabBar> weak = std::static_pointer_cast<TabBar>(shared_from_this());
    for (size_t i = 0; i < items_.size(); ++i) {
        auto button = std::make_shared<TabBarButton>(Rect{}, items_[i]);
        button->setTint(tint_);
        button->setSelected(static_cast<long>(i) == selected_);
        long index = static_cast<long>(i);
        button->addAction("selectTab", [weak, index](const ControlPtr&) {
            if (auto bar = weak.lock())
                if (bar->onTap_) bar->onTap_(index);
        }, ControlEvent::TouchUpInside);
        std::weak_ptr<TabBarButton> weakButton = button;
        // Items can outlive their buttons, so the hook holds the button weakly and does nothing
        // once a rebuild has dropped it.
        items_[i]->setOnChange([weakButton] {
            if (auto b = weakButton.lock()) b->setNeedsDisplay();
        });
        // Index 0 belongs to the background, so button 0 goes in at 1, button 1 at 2 and so on.
        insertSubview(button, 1 + i);
        buttons_.push_back(button);
    }
    setNeedsLayout();
}

// The index is not checked: one outside the items leaves every button unselected, and
// selectedItem() then returns null.
void TabBar::setSelectedIndex(long index) {
    selected_ = index;
    for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setSelected(static_cast<long>(i) == index);
}

std::shared_ptr<TabBarItem> TabBar::selectedItem() const {
    return selected_ >= 0 && selected_ < static_cast<long>(items_.size()) ? items_[selected_] : nullptr;
}

void TabBar::setBackgroundImage(std::shared_ptr<const Image> image) {
    // Kept here as well as in the background view, because drawRect uses it to decide whether to
    // paint the plain bar.
    backgroundImage_ = image;
    std::static_pointer_cast<TabBarBackgroundView>(background_)->image = std::move(image);
    background_->setNeedsDisplay();
}

void TabBar::setSelectedTint(Color c) {
    tint_ = c;
    for (auto& b : buttons_) b->setTint(c);
}

void TabBar::layoutSubviews() {
    attachBackground();
    Rect b = bounds();
    background_->setFrame(b);
    if (buttons_.empty()) return;
    // A 320-point bar with five items gives 64 points each, so the third button starts at x = 128.
    double w = b.width() / buttons_.size();
    for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setFrame(Rect(i * w, 0, w, b.height()));
}

void TabBar::drawRect(GraphicsContext& context, Rect) {
    // With an image set, the background view covers the whole bounds, so the tint and top line are
    // left out.
    if (backgroundImage_) return;
    Rect b = bounds();
    context.setFillColor(barTint_);
    context.fillRect(b);
    context.setFillColor(Color::white(0, 0.3));
    // Drawn after the fill, so the half-point line along the top edge stays visible.
    context.fillRect(Rect(0, 0, b.width(), 0.5));
}

}  // namespace ui
