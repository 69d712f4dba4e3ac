#include "app/activity/TQCommentRowMeasure.h"

#include <algorithm>
#include <limits>

#include "app/service/TQShareFunction.h"
#include "platform/ui/text/Font.h"

TQCommentRowMeasure TQCommentRowMeasure::measure(const std::string& text, const std::string& details,
                                                 double screenWidth) {
    const double maxWidth = screenWidth - 112 - 24;
    const double unbounded = std::numeric_limits<float>::max();
    ui::Rect t = TQShareFunction::getLabelRectWith(text, ui::Font::systemFont(15), ui::Size{maxWidth, unbounded});
    // One line of text is a 21-point block. The bundled font's line is a little taller than
    // 21 points, so one line is recognised by the font's own line height, not by 21 alone.
    const double oneLine = std::max(21.0, TQShareFunction::getLabelRectWith("好", ui::Font::systemFont(15),
                                                                            ui::Size{maxWidth, unbounded}).height());
    double blockWidth = t.width(), blockHeight = 21;
    if (t.height() > oneLine) {
        blockWidth = maxWidth;
        blockHeight = t.height() + 5;
    }
    ui::Rect d = TQShareFunction::getLabelRectWith(details, ui::Font::systemFont(11), ui::Size{maxWidth, unbounded});
    double detailsHeight = d.height() < 21 ? 21 : d.height();
    double bubbleWidth = d.width() <= blockWidth ? blockWidth : d.width() + 1;
    double bubbleHeight = blockHeight + detailsHeight + 1;
    return TQCommentRowMeasure{bubbleHeight + 39 + 12, bubbleWidth + 24};
}
