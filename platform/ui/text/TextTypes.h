/*
 * Choices for placing, wrapping and cutting lines, which TextLayout maps to Pango.
 */
#pragma once

namespace ui {

enum class TextAlignment { Left, Center, Right, Justified, Natural };

enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

}  // namespace ui
