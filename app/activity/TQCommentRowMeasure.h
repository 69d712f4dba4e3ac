#pragma once

#include <string>

// The height of a comment row of the activity page and the width of its bubble, measured
// from the comment's text and details line for a screen of the given width.
struct TQCommentRowMeasure {
    double rowHeight = 0;
    // The bubble's width as the row shows it (its text width + 24).
    double bubbleWidth = 0;

    static constexpr double kRowHeightPastTheEnd = 44;
    static TQCommentRowMeasure measure(const std::string& text, const std::string& details, double screenWidth);
};
