#pragma once

#include "platform/ui/input/TextField.h"

// The channel composer's name field. Its hint lies on the channel's theme picture, which may
// be pale or hold a sun's glow where the hint goes: the hint is white with a dark rim, so it
// reads on every theme as the white names do.
class TQChannelNameTextField : public ui::TextField {
public:
    using ui::TextField::TextField;

    static constexpr double kHintRimWidth = 4;  // drawn centred on the glyphs' edges
    static ui::Color hintColor() { return ui::Color::whiteColor(); }
    static ui::Color hintRimColor() { return ui::Color::black().withAlpha(0.55); }

    void drawPlaceholderInRect(ui::GraphicsContext& context, ui::Rect rect) override;
};
