/*
 * Builds a cell's button and title once, whichever of initWithFrame or awakeFromNib gets there,
 * and leaves the superview to own them while the cell keeps weak references.
 */
#include "app/chatkit/XHShareMenuItemView.h"

std::shared_ptr<XHShareMenuItemView> XHShareMenuItemView::initWithFrame(ui::Rect frame) {
    auto view = std::make_shared<XHShareMenuItemView>(frame);
    view->setup();
    return view;
}

void XHShareMenuItemView::setup() {
    // A child that still exists is kept, so running setup again adds no duplicate.
    if (!button_.lock()) {
        auto button = std::make_shared<ui::Button>(ui::Rect(0, 0, kWidth, kWidth), ui::Button::Type::Custom);
        button->setBackgroundColor(ui::Color::clear());
        addSubview(button);
        button_ = button;
    }
    if (!titleLabel_.lock()) {
        auto label = std::make_shared<ui::Label>(ui::Rect(0, kWidth, kWidth, kHeight - kWidth));
        label->setBackgroundColor(ui::Color::clear());
        label->setTextColor(ui::Color::black());
        label->setFont(ui::Font::systemFont(12));
        label->setTextAlignment(ui::TextAlignment::Center);
        addSubview(label);
        titleLabel_ = label;
    }
}
