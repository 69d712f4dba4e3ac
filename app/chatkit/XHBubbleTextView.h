#pragma once

#include "platform/kinds/text/RichTextView.h"

// The text view of a chat bubble. It draws like the rich text view it is, but takes the laid
// out and drawn text from the bubble helper's pictures, so a message's text is laid out once
// for its size and scale, not on every paint of every cell that shows it.
class XHBubbleTextView : public kinds::RichTextView {
public:
    using kinds::RichTextView::RichTextView;

    void drawRect(ui::GraphicsContext& context, ui::Rect rect) override;

    // Room around the text rectangle in the picture: glyphs may reach past their line boxes.
    static constexpr double kPictureMargin = 4;
};
