#include "app/chatkit/XHBubbleTextView.h"

#include "app/chatkit/XHMessageBubbleHelper.h"
#include "app/chatkit/XHPixelGrid.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/Image.h"

void XHBubbleTextView::drawRect(ui::GraphicsContext& context, ui::Rect rect) {
    ui::Rect r = bounds().inset(textContainerInset());
    if (r.width() <= 0) return;
    ui::Rect area = r.insetBy(-kPictureMargin, -kPictureMargin);
    if (r.height() <= 0 || !XHLandsOnWholePixels(context, area)) {
        kinds::RichTextView::drawRect(context, rect);  // scaled, turned or between pixels: drawn afresh
        return;
    }
    ui::AttributedString text = effectiveText();
    double scale = context.scale();
    ui::ImagePtr picture = XHMessageBubbleHelper::sharedMessageBubbleHelper()->textPicture(text, r.size, scale, [&] {
        return ui::Image::draw(area.size, scale, [&](ui::GraphicsContext& g) {
            g.drawText(text, ui::Rect(kPictureMargin, kPictureMargin, r.width(), r.height()));
        });
    });
    if (picture) context.drawImage(*picture, area);
}
