#pragma once

#include "platform/ui/widgets/Label.h"

// A label whose text has a black outline: the text is stroked in black, then filled in the
// label's colour over it.
class UILabel_Custom : public ui::Label {
public:
    using ui::Label::Label;
    void drawTextInRect(ui::GraphicsContext& context, ui::Rect rect) override;
};
