/*
 * Gives a form field one fixed look, whether it is made in code or loaded from a storyboard.
 */
#include "app/shell/TQTextField.h"

#include "platform/ui/graphics/GraphicsContext.h"

std::shared_ptr<TQTextField> TQTextField::create(ui::Rect frame) {
    auto field = std::make_shared<TQTextField>(frame);
    // Called by hand because no storyboard loads this field.
    field->awakeFromNib();
    return field;
}

void TQTextField::awakeFromNib() {
    // The base goes first so that the settings below have the last word.
    KJTextField::awakeFromNib();
    setBorderStyle(ui::TextBorderStyle::None);
    setFont(ui::Font::systemFont(17));
    setTintColor(themeTintColor());
    setBackgroundColor(ui::Color::clear());
}

ui::Rect TQTextField::textRectForBounds(ui::Rect bounds) const { return bounds.insetBy(10, 5); }

// Matches textRectForBounds so text keeps its place when editing starts: 200 by 40 leaves 180 by
// 30.
ui::Rect TQTextField::editingRectForBounds(ui::Rect bounds) const { return bounds.insetBy(10, 5); }

void TQTextField::drawPlaceholderInRect(ui::GraphicsContext& context, ui::Rect rect) {
    const ui::Font font = ui::Font::systemFont(17);
    const ui::Rect inner = rect.insetBy(5, 5);
    context.drawText(placeholder(), inner, font, placeholderColor(), textAlignment(), ui::LineBreakMode::TruncateTail, 1);
}
