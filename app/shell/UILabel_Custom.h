#pragma once

#include <string>

#include "platform/ui/image/Image.h"
#include "platform/ui/widgets/Label.h"

// A label whose text has a black outline: the text is stroked in black, then filled in the
// label's colour over it. Stroking glyph outlines is costly, so the outlined text is kept as
// a picture until its text, font, colour, alignment, lines or size change. Most of that
// picture is clear (the label's rect is larger than its lines), so only its inked part is
// drawn where it lands on whole pixels: the same pixels for a fraction of the work.
class UILabel_Custom : public ui::Label {
public:
    using ui::Label::Label;
    void drawTextInRect(ui::GraphicsContext& context, ui::Rect rect) override;

private:
    void drawOutlined(ui::GraphicsContext& context, ui::Rect rect);

    struct Key {
        std::string text;
        ui::Font font = ui::Font::systemFont(17);
        ui::Color color;
        ui::TextAlignment alignment = ui::TextAlignment::Left;
        int lines = 1;
        double width = 0, height = 0, scale = 0;
        bool operator==(const Key&) const = default;
    };
    Key cachedKey_;
    ui::ImagePtr cached_;
    // The part of the picture that holds ink (the rest is clear) and where it lies in it, in
    // points: a picture landing on whole pixels is drawn by that part alone; null when clear.
    ui::ImagePtr ink_;
    ui::Rect inkRect_;
};
