/*
 * Shows one navigation item at a time: a back button, left and right items, and a title as text or
 * as a view. showItem stores the item and calls rebuild, which replaces the subviews and asks for
 * layout; the item's change callback runs rebuild again. layoutSubviews places the buttons from
 * both edges and leaves what is between them in titleRoom_. fittedTitleFrame and drawRect both use
 * that room to keep the title clear of the buttons.
 */
#include "platform/ui/controller/NavigationBar.h"

#include "platform/ui/control/Button.h"
#include "platform/ui/controller/NavigationItem.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/Image.h"

namespace ui {

NavigationBar::NavigationBar(Rect frame) : View(frame) { setAutoresizingMask(AutoresizingFlexibleWidth); }

const std::string& NavigationBar::title() const {
    // Outlives the call, so a reference can be returned when no item is shown.
    static const std::string none;
    return top_ ? top_->title() : none;
}

void NavigationBar::showItem(std::shared_ptr<NavigationItem> item, std::shared_ptr<BarButtonItem> backItem) {
    top_ = std::move(item);
    backItem_ = std::move(backItem);
    rebuild();
}

static std::shared_ptr<View> viewForItem(const BarButtonItemPtr& item, const Font& font) {
    if (item->customView()) return item->customView();
    auto button = std::make_shared<Button>(Rect(0, 0, 44, 44), Button::Type::System);
    button->setTitle(item->title());
    button->setTitleFont(font);
    if (item->image()) button->setImage(item->image());
    button->setEnabled(item->isEnabled());
    std::weak_ptr<BarButtonItem> weak = item;
    button->addAction("barButtonItem", [weak](const ControlPtr&) {
        if (auto i = weak.lock()) i->tap();
    }, ControlEvent::TouchUpInside);
    button->sizeToFit();
    Rect f = button->frame();
    // Adds 10 to the fitted width, with a floor of 44: 30 becomes 44 and 50 becomes 60.
    button->setFrame(Rect(0, 0, std::max(f.width() + 10, 44.0), NavigationBar::kHeight));
    return button;
}

void NavigationBar::rebuild() {
    for (auto& v : itemViews_) v->removeFromSuperview();
    itemViews_.clear();
    if (backButton_) backButton_->removeFromSuperview();
    backButton_.reset();
    // Remembered before the reset, so that the fitted size is forgotten just for a different view.
    auto previousTitle = titleView_;
    if (titleView_) titleView_->removeFromSuperview();
    titleView_.reset();
    if (top_) {
        // shared_from_this needs the bar to be owned by a shared_ptr already, so an item cannot be
        // shown from the constructor. The callbacks hold the bar weakly and do not keep it alive.
        std::weak_ptr<NavigationBar> weak = std::static_pointer_cast<NavigationBar>(shared_from_this());
        top_->setOnChange([weak] {
            if (auto bar = weak.lock()) bar->rebuild();
        });
        // Left items take the place of the back button; the item can also hide it.
        if (top_->leftBarButtonItems().empty() && backItem_ && !top_->hidesBackButton()) {
            backButton_ = std::make_shared<Button>(Rect(0, 0, 60, kHeight), Button::Type::System);
            if (auto image = backItem_->image()) {
                backButton_->setImage(image);
                if (!backItem_->title().empty()) backButton_->setTitle(backItem_->title());
            } else {
                // A title of Inbox gives "‹ Inbox", an empty one the arrow alone.
                backButton_->setTitle(backItem_->title().empty() ? std::string("‹") : "‹ " + backItem_->title());
            }
            if (auto tint = backItem_->tintColor()) backButton_->setTitleColor(*tint);
            backButton_->addAction("back", [weak](const ControlPtr&) {
                // onBack_ is read at the time of the tap, so a handler set after rebuild still
                // runs.
                if (auto bar = weak.lock())
                    if (bar->onBack_) bar->onBack_();
            }, ControlEvent::TouchUpInside);
            addSubview(backButton_);
        }
        // The title view goes under the buttons: whatever it draws, a tap on a button is the
        // button's.
        if (top_->titleView()) {
            titleView_ = top_->titleView();
            // The same view shown again keeps asking for what it asked before it was fitted.
            if (titleView_ != previousTitle) titleFitted_.reset();
            insertSubview(titleView_, 0);
        }
        for (auto& item : top_->leftBarButtonItems()) itemViews_.push_back(viewForItem(item, Font::systemFont(16)));
        size_t leftCount = itemViews_.size();
        for (auto& item : top_->rightBarButtonItems()) itemViews_.push_back(viewForItem(item, Font::systemFont(16)));
        for (size_t i = 0; i < itemViews_.size(); ++i) {
            addSubview(itemViews_[i]);
        }
        // Indexes below this are left items; layoutSubviews depends on the split.
        leftCount_ = leftCount;
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void NavigationBar::layoutSubviews() {
    Rect b = bounds();
    double left = 8, right = b.width() - 8;
    if (backButton_) {
        backButton_->sizeToFit();
        Rect f = backButton_->frame();
        backButton_->setFrame(Rect(left, 0, std::max(f.width(), 44.0), b.height()));
        left += backButton_->frame().width();
    }
    // Left items run rightwards from the back button; right items run inwards from the right edge,
    // so the first of them ends up outermost.
    for (size_t i = 0; i < itemViews_.size(); ++i) {
        auto& v = itemViews_[i];
        Rect f = v->frame();
        double y = (b.height() - f.height()) / 2;
        if (i < leftCount_) {
            v->setFrame(Rect(left, y, f.width(), f.height()));
            left += f.width();
        } else {
            right -= f.width();
            v->setFrame(Rect(right, y, f.width(), f.height()));
        }
    }
    // On a 320 bar with a 60-wide back button and one 44-wide right item, left is 68 and right is
    // 268, leaving 200 less a gap on each side.
    titleRoom_ = Rect(left + kTitleGap, 0, std::max(0.0, right - left - 2 * kTitleGap), b.height());
    if (titleView_) titleView_->setFrame(fittedTitleFrame());
}

Rect NavigationBar::fittedTitleFrame() {
    // The size the title view asks for: the one it came with, or what its owner set since.
    Size now = titleView_->frame().size;
    // A size unlike the last fitted one was set by the owner and becomes the wish. A view that
    // wanted 200 and was fitted to 150 still reads 150 next time, so the wish stays 200 and it can
    // grow back when there is room.
    if (!titleFitted_ || !(now == *titleFitted_)) titleWanted_ = now;
    const Rect room = *titleRoom_;
    // No wider than the room, so the clamp below has a valid range.
    Size size(std::max(0.0, std::min(titleWanted_.width, room.width())),
              std::max(0.0, std::min(titleWanted_.height, room.height())));
    // Centred on the bar where it fits, else pushed into the room beside the buttons.
    double x = std::clamp(bounds().midX() - size.width / 2, room.x(), room.maxX() - size.width);
    titleFitted_ = size;
    // Clipped, so nothing it holds reaches over the buttons, however it lays itself out.
    titleView_->setClipsToBounds(true);
    return Rect(x, (bounds().height() - size.height) / 2, size.width, size.height);
}

void NavigationBar::drawRect(GraphicsContext& context, Rect) {
    Rect b = bounds();
    Rect backdrop(b.x(), b.y() - backgroundExtension_, b.width(), b.height() + backgroundExtension_);
    if (background_) {
        context.drawImage(*background_, backdrop);
    } else {
        context.setFillColor(barTint_);
        context.fillRect(backdrop);
        context.setFillColor(Color::white(0, 0.3));
        context.fillRect(Rect(0, b.height() - 0.5, b.width(), 0.5));
    }
    // The title text, centred on the bar and clear of the buttons on both sides.
    double inset = kTitleTextInset;
    // The larger side is used on both sides to stay centred: a room from 80 to 300 on a 320 bar
    // asks for 80 and 20, so the inset is at least 80.
    if (titleRoom_) inset = std::max({inset, titleRoom_->x(), b.width() - titleRoom_->maxX()});
    if (top_ && !titleView_ && !top_->title().empty() && b.width() > 2 * inset)
        context.drawText(top_->title(), Rect(inset, (b.height() - titleFont_.lineHeight()) / 2, b.width() - 2 * inset,
                                             titleFont_.lineHeight()),
                         titleFont_, titleColor_, TextAlignment::Center, LineBreakMode::TruncateTail, 1);
}

}  // namespace ui
