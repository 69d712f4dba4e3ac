#pragma once

#include "platform/kinds/text/RichTextView.h"

// The text view of a chat bubble. It draws like the rich text view it is, but takes the laid
// out and drawn text from the bubble helper's pictures, so a message's text is laid out once
// for its size and scale, not on every paint of every cell that shows it. A text taller than
// one band is kept as a picture per band, and only the bands in sight are drawn: a picture has
// a size limit, and a long message's bubble may be tens of thousands of points high. Every
// band is drawn from the text's one layout, each with its own lines only.
class XHBubbleTextView : public kinds::RichTextView {
public:
    using kinds::RichTextView::RichTextView;

    void drawRect(ui::GraphicsContext& context, ui::Rect rect) override;

    // Room around the text rectangle in the picture: glyphs may reach past their line boxes.
    static constexpr double kPictureMargin = 4;
    // Height of one band of the picture, in points: whole pixels at every whole scale.
    static constexpr double kBandHeight = 256;
    // How far a line's glyphs may reach past its own line box into a neighbouring band.
    static constexpr double kLineReach = 32;
};
