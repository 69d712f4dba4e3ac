/*
 * Paints a copy of the given screen, at the same size and scale, under a dark layer with two
 * centred lines of text. The order matters: the layer covers the picture, and the text goes on
 * last so that it stays bright.
 */
#include "tools/phone/BackgroundShade.h"

#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/text/Font.h"

namespace phone {

ui::ImagePtr shadeForBackground(const ui::Image& screen) {
    ui::Size size = screen.size();
    return ui::Image::draw(size, screen.scale(), [&](ui::GraphicsContext& c) {
        ui::Rect all(0, 0, size.width, size.height);
        c.drawImage(screen, all);
        c.setFillColor(ui::Color::rgb(0, 0, 0, 0.6));
        c.fillRect(all);
        ui::Font title = ui::Font::boldSystemFont(34);
        ui::Font hint = ui::Font::systemFont(15);
        // The title's bottom edge sits on the vertical middle: at height 568 it ends at 284, and
        // the hint starts at 292.
        double top = size.height / 2 - title.lineHeight();
        c.drawText("后台", ui::Rect(0, top, size.width, title.lineHeight()), title, ui::Color::whiteColor(),
                   ui::TextAlignment::Center, ui::LineBreakMode::Clip, 1);
        c.drawText("应用在后台运行，按 F9 回到前台", ui::Rect(0, top + title.lineHeight() + 8, size.width, hint.lineHeight()),
                   hint, ui::Color::white(0.85), ui::TextAlignment::Center, ui::LineBreakMode::Clip, 1);
    }, true);
}

}  // namespace phone
