#pragma once

#include <pango/pangocairo.h>

#include <memory>
#include <string>

#include "platform/ui/text/Font.h"

namespace ui::pango {

// This thread's Pango context: 72 dpi (one point is one user unit), no hinting of outlines
// or metrics, unrounded glyph positions, Simplified Chinese as the language. Measurement
// therefore does not depend on the thread, the target surface or the machine's settings.
PangoContext* threadContext();

struct DescriptionDeleter {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
using Description = std::unique_ptr<PangoFontDescription, DescriptionDeleter>;

// The pinned family list at the font's size and weight.
Description describe(const Font& font);

// Valid UTF-8 (invalid bytes replaced), as Pango requires.
std::string validUtf8(const std::string& text);

}  // namespace ui::pango
