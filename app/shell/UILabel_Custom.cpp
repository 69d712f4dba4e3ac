#include "app/shell/UILabel_Custom.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/ImageEffects.h"

namespace {
// Room for the outline, which reaches half its width outside the glyphs.
constexpr double kMargin = 1;

bool onWholePixels(double v) { return std::fabs(v - std::round(v)) < 1e-6; }

// The smallest pixel rect of `picture` outside which every pixel is clear, copied out byte for
// byte; null (and an empty rect) when the whole picture is clear.
ui::ImagePtr inkedPart(const ui::Image& picture, ui::Rect& inkRect) {
    inkRect = ui::Rect();
    cairo_surface_t* s = picture.surface();
    ui::effects::PixelBox box = ui::effects::inkBounds(s);
    if (box.width == 0) return nullptr;
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    int x0 = box.x, y0 = box.y, iw = box.width, ih = box.height;
    cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, iw, ih);
    if (cairo_surface_status(part) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(part);
        return nullptr;
    }
    cairo_surface_flush(part);
    unsigned char* out = cairo_image_surface_get_data(part);
    int outStride = cairo_image_surface_get_stride(part);
    for (int y = 0; y < ih; ++y)
        std::memcpy(out + size_t(y) * size_t(outStride), data + size_t(y0 + y) * size_t(stride) + size_t(x0) * 4, size_t(iw) * 4);
    cairo_surface_mark_dirty(part);
    double scale = picture.scale();
    inkRect = ui::Rect(x0 / scale, y0 / scale, iw / scale, ih / scale);
    return ui::Image::fromSurface(part, scale);
}
}

void UILabel_Custom::drawOutlined(ui::GraphicsContext& context, ui::Rect rect) {
    ui::Color fill = textColor();
    context.saveState();
    context.setLineWidth(1);
    context.setLineJoin(ui::LineJoin::Round);
    context.setTextDrawingMode(ui::TextDrawingMode::Stroke);
    setTextColor(ui::Color::black());
    ui::Label::drawTextInRect(context, rect);
    context.setTextDrawingMode(ui::TextDrawingMode::Fill);
    setTextColor(fill);
    ui::Label::drawTextInRect(context, rect);
    context.restoreState();
}

void UILabel_Custom::drawTextInRect(ui::GraphicsContext& context, ui::Rect rect) {
    if (text().empty() || rect.width() <= 0 || rect.height() <= 0) return;
    ui::AffineTransform t = context.ctm();
    if (!(t.a == 1 && t.d == 1 && t.b == 0 && t.c == 0)) {
        drawOutlined(context, rect);  // scaled or turned: drawn afresh
        return;
    }
    Key key{text(), font(), textColor(), textAlignment(), numberOfLines(), rect.width(), rect.height(), context.scale()};
    if (!cached_ || !(key == cachedKey_)) {
        ui::Size size{rect.width() + 2 * kMargin, rect.height() + 2 * kMargin};
        cached_ = ui::Image::draw(size, context.scale(), [&](ui::GraphicsContext& g) {
            drawOutlined(g, ui::Rect(kMargin, kMargin, rect.width(), rect.height()));
        });
        ink_ = cached_ ? inkedPart(*cached_, inkRect_) : nullptr;
        cachedKey_ = std::move(key);
    }
    if (!cached_) return;
    ui::Rect whole(rect.x() - kMargin, rect.y() - kMargin, cached_->size().width, cached_->size().height);
    // On whole pixels each pixel of the picture lands on one pixel of the screen, and a clear
    // one leaves it as it is: the inked part alone gives the same pixels.
    double scale = context.scale();
    if (onWholePixels((t.tx + whole.x()) * scale) && onWholePixels((t.ty + whole.y()) * scale) &&
        std::fabs(cached_->scale() - scale) < 1e-9) {
        if (ink_) context.drawImage(*ink_, ui::Rect(whole.x() + inkRect_.x(), whole.y() + inkRect_.y(), inkRect_.width(), inkRect_.height()));
        return;
    }
    context.drawImage(*cached_, whole);
}
