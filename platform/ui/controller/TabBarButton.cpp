/*
 * Paints one tab straight into the graphics context. The image goes first, the title next and the
 * badge last, so the badge lies over the picture where they meet. Title, images and badge are read
 * from the item at each drawing, and the selected state picks both the image and the title colour.
 */
#include "platform/ui/controller/TabBarButton.h"

#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/text/TextLayout.h"

namespace ui {

TabBarButton::TabBarButton(Rect frame, std::shared_ptr<TabBarItem> item) : Control(frame), item_(std::move(item)) {}

void TabBarButton::drawRect(GraphicsContext& context, Rect) {
    Rect b = bounds();
    Color titleColor = isSelected() ? tint_ : Color::gray();
    auto image = isSelected() && item_->selectedImage() ? item_->selectedImage() : item_->image();
    bool hasTitle = !item_->title().empty();
    if (image) {
        Size s = image->size();
        // Under a title the image starts 4 points down; alone it is centred, so a 25-point image
        // in a 49-point button starts at 12.
        double y = hasTitle ? 4 : (b.height() - s.height) / 2;
        Rect r(b.midX() - s.width / 2, y, s.width, s.height);
        if (isSelected()) {
            // The selected image takes the bar's tint where it is opaque: tinted on its own
            // bitmap, so the bar's background below does not take the tint too.
            Color tint = tint_;
            auto tinted = Image::draw(s, image->scale(), [&](GraphicsContext& g) {
                Rect all(0, 0, s.width, s.height);
                g.drawImage(*image, all);
                g.setBlendMode(BlendMode::SourceAtop);
                g.setFillColor(tint);
                g.fillRect(all);
            });
            // Falls back to the plain image when no tinted bitmap came back.
            context.drawImage(tinted ? *tinted : *image, r);
        } else {
            context.drawImage(*image, r);
        }
    }
    if (hasTitle) {
        auto font = Font::systemFont(10);
        context.drawText(item_->title(), Rect(0, b.height() - font.lineHeight() - 2, b.width(), font.lineHeight()),
                         font, titleColor, TextAlignment::Center, LineBreakMode::TruncateTail, 1);
    }
    if (item_->badgeValue()) {
        auto font = Font::systemFont(12);
        const std::string& text = *item_->badgeValue();
        // The width never falls below the 18-point height, so with the radius of 9 short text gets
        // a circle; text 30 points wide gets 40.
        double w = std::max(18.0, textSize(text, font).width + 10);
        Rect badge(b.midX() + 6, 2, w, 18);
        context.setFillColor(Color::rgb(255, 59, 48));
        context.fillPath(BezierPath::roundedRect(badge, 9));
        context.drawText(text, badge.insetBy(0, (18 - font.lineHeight()) / 2), font, Color::whiteColor(),
                         TextAlignment::Center, LineBreakMode::Clip, 1);
    }
}

}  // namespace ui
