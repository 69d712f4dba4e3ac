/*
 * Turns bar button items into views and spreads them over the bar. setItems builds one entry in
 * views_ per item, in the same order, and asks for layout; layoutSubviews then walks both lists by
 * index, first measuring and then placing. A tap on a built button goes back to its item through
 * tap.
 */
#include "platform/ui/control/Toolbar.h"

#include "platform/ui/control/Button.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/Image.h"

namespace ui {

Toolbar::Toolbar(Rect frame) : View(frame.isEmpty() ? Rect(frame.x(), frame.y(), 320, kHeight) : frame) {}

void Toolbar::setItems(std::vector<BarButtonItemPtr> items, bool) {
    for (auto& v : views_)
        if (v) v->removeFromSuperview();
    views_.clear();
    items_ = std::move(items);
    for (auto& item : items_) {
        std::shared_ptr<View> v;
        // A custom view is used as it is, without a button around it.
        if (item->customView()) {
            v = item->customView();
        } else if (!item->isSpace()) {
            auto b = std::make_shared<Button>(Rect(0, 0, 44, kHeight), Button::Type::System);
            b->setTitle(item->title());
            if (item->image()) b->setImage(item->image());
            b->setTitleFont(item->style() == BarButtonItem::Style::Done ? Font::boldSystemFont(17) : Font::systemFont(17));
            b->setEnabled(item->isEnabled());
            // Weak, so the button does not keep its item alive.
            std::weak_ptr<BarButtonItem> weak = item;
            b->addAction("barButtonItem", [weak](const ControlPtr&) {
                if (auto i = weak.lock()) i->tap();
            }, ControlEvent::TouchUpInside);
            b->sizeToFit();
            // Pads the fitted width by 12 but keeps at least 44: a fitted 20 gives 44, a fitted 50
            // gives 62.
            b->setFrame(Rect(0, 0, std::max(44.0, b->frame().width() + 12), kHeight));
            v = b;
        }
        if (v) addSubview(v);
        // Pushed even when empty, for a space, so that views_[i] keeps matching items_[i].
        views_.push_back(v);
    }
    setNeedsLayout();
}

void Toolbar::layoutSubviews() {
    Rect b = bounds();
    double fixed = 0;
    int flexible = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        auto& item = items_[i];
        if (item->systemItem() == BarButtonItem::SystemItem::FlexibleSpace) ++flexible;
        else if (item->systemItem() == BarButtonItem::SystemItem::FixedSpace) fixed += item->width();
        else if (views_[i]) fixed += item->width() > 0 ? item->width() : views_[i]->frame().width();
    }
    double margin = 8;
    // On a 320 bar with two 50-wide buttons, 320 - 16 - 100 leaves 204, so two flexible spaces get
    // 102 each. Content wider than the bar leaves 0, not a negative gap.
    double spare = std::max(0.0, b.width() - 2 * margin - fixed);
    double flex = flexible ? spare / flexible : 0;
    double x = margin;
    for (size_t i = 0; i < items_.size(); ++i) {
        auto& item = items_[i];
        if (item->systemItem() == BarButtonItem::SystemItem::FlexibleSpace) {
            x += flex;
        } else if (item->systemItem() == BarButtonItem::SystemItem::FixedSpace) {
            x += item->width();
        } else if (auto& v = views_[i]) {
            double w = item->width() > 0 ? item->width() : v->frame().width();
            double h = v->frame().height();
            v->setFrame(Rect(x, (b.height() - h) / 2, w, h));
            x += w;
        }
    }
}

void Toolbar::drawRect(GraphicsContext& c, Rect) {
    Rect b = bounds();
    if (background_) {
        c.drawImage(*background_, b);
        // An image replaces both the tint and the hairline along the top.
        return;
    }
    c.setFillColor(barTint_);
    c.fillRect(b);
    c.setFillColor(Color::white(0, 0.3));
    c.fillRect(Rect(0, 0, b.width(), 0.5));
}

}  // namespace ui
