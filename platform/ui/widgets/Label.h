#pragma once

#include <optional>
#include <string>

#include "platform/ui/graphics/Color.h"
#include "platform/ui/text/AttributedString.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/view/View.h"

namespace ui {

// Text (plain or attributed) laid out by Pango inside the bounds, centred vertically.
// Subclasses change the look by overriding drawTextInRect (e.g. stroke, then fill).
class Label : public View {
public:
    explicit Label(Rect frame = {});

    const std::string& text() const { return text_; }
    void setText(std::string text);
    // Setting attributed text replaces the text; setting text clears the attributed text.
    const std::optional<AttributedString>& attributedText() const { return attributed_; }
    void setAttributedText(std::optional<AttributedString> text);

    const Font& font() const { return font_; }
    void setFont(Font f);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    Color highlightedTextColor() const { return highlightedTextColor_.value_or(textColor_); }
    void setHighlightedTextColor(std::optional<Color> c);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    // 0 = as many lines as it takes.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int n);
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(LineBreakMode m);
    std::optional<Color> shadowColor() const { return shadowColor_; }
    void setShadowColor(std::optional<Color> c);
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size s);

    // The text's size within `size` (width limits wrapping unless one line), rounded up to
    // whole points.
    Size sizeThatFits(Size size) const override;
    // Where the text goes inside `bounds`: vertically centred.
    virtual Rect textRectForBounds(Rect bounds, int numberOfLines) const;
    // Draws the text in `rect` with the context's text drawing mode (fill or stroke in
    // the text colour).
    virtual void drawTextInRect(GraphicsContext& context, Rect rect);

    void drawRect(GraphicsContext& context, Rect rect) override;
    bool hasCustomDrawing() const override { return true; }

    // The text with the label's font, colour, alignment and break mode as defaults.
    AttributedString effectiveText() const;

private:
    std::string text_;
    std::optional<AttributedString> attributed_;
    Font font_ = Font::systemFont(17);
    Color textColor_ = Color::black();
    std::optional<Color> highlightedTextColor_;
    bool highlighted_ = false;
    bool enabled_ = true;
    TextAlignment alignment_ = TextAlignment::Left;
    int numberOfLines_ = 1;
    LineBreakMode lineBreakMode_ = LineBreakMode::TruncateTail;
    std::optional<Color> shadowColor_;
    Size shadowOffset_{0, -1};
};

}  // namespace ui
