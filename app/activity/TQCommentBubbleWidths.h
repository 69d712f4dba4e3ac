#pragma once

#include <map>
#include <string>

// The bubble width of each comment row, kept by row number when the table measures the row.
// A row filled before it was measured gets its width measured then, never a bubble of 0.
class TQCommentBubbleWidths {
public:
    explicit TQCommentBubbleWidths(double screenWidth) : screenWidth_(screenWidth) {}

    // Measures the row, keeps its bubble width and answers the row's height.
    double measureRow(long row, const std::string& text, const std::string& details);
    // The kept width, else the width measured now (and kept).
    double widthForRow(long row, const std::string& text, const std::string& details);
    bool hasWidth(long row) const { return widths_.count(row) != 0; }
    void clear() { widths_.clear(); }

private:
    double screenWidth_;
    std::map<long, double> widths_;
};
