#pragma once

#include <string>

#include "platform/ui/text/Font.h"

// The details line "城市·N条评论·时间" of a feed row or the activity page, made to fit the
// width its label has. The time always reads whole: when the line is too wide the city gives
// first, then the comment count, each cut with an ellipsis.
struct TQDetailsLineFit {
    // `details` as the view model builds it; `commentNumStr` is its count part ("N条评论").
    static std::string fit(const std::string& details, const std::string& commentNumStr, const ui::Font& font,
                           double width);
};
