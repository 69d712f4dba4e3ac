#pragma once

#include "app/shell/KJTextField.h"

// The themed form field the storyboards place: no border, 17-point system font, blue tint,
// clear background, text inset 10 points sideways and 5 up and down, grey placeholder.
class TQTextField : public KJTextField {
public:
    static std::shared_ptr<TQTextField> create(ui::Rect frame);
    using KJTextField::KJTextField;

    void awakeFromNib() override;
    ui::Rect textRectForBounds(ui::Rect bounds) const override;
    ui::Rect editingRectForBounds(ui::Rect bounds) const override;
    void drawPlaceholderInRect(ui::GraphicsContext& context, ui::Rect rect) override;

    static ui::Color placeholderColor() { return ui::Color::rgb(182, 182, 183); }
    static ui::Color themeTintColor() { return ui::Color{0, 122.0 / 255, 1.0, 1.0}; }
};
