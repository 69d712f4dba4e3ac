/*
 * Measures a comment row's height and bubble width together and keeps the width by row number, so
 * clear() must run when rows come to mean other comments.
 */
#include "app/activity/TQCommentBubbleWidths.h"

#include "app/activity/TQCommentRowMeasure.h"

double TQCommentBubbleWidths::measureRow(long row, const std::string& text, const std::string& details) {
    auto m = TQCommentRowMeasure::measure(text, details, screenWidth_);
    widths_[row] = m.bubbleWidth;
    return m.rowHeight;
}

double TQCommentBubbleWidths::widthForRow(long row, const std::string& text, const std::string& details) {
    auto it = widths_.find(row);
    if (it != widths_.end()) return it->second;
    measureRow(row, text, details);
    return widths_[row];
}
