#pragma once

#include <string>

#include "platform/ui/text/Font.h"

// The details line "城市·N条评论·时间" of a feed row or the activity page, made to fit the
// width its label has. The time and the count always read whole and the city keeps at least
// its first two characters: when the line is too wide the city gives first (cut with an
// ellipsis), then the font gets smaller, down to three quarters of its size. Only a line
// that does not fit even so (a count of many digits) gives more of the city, then the count.
struct TQDetailsLineFit {
    static constexpr double kMinimumScale = 0.75;
    static constexpr double kScaleStep = 0.5;  // points
    static constexpr size_t kCityKeeps = 2;    // characters
    // Between the line's end and a button beside it, so no letter touches the button.
    static constexpr double kGapBeforeButton = 6;

    // The width a line starting at `x` has before a button at `buttonMinX` (same coordinates).
    static double widthBeforeButton(double x, double buttonMinX) { return buttonMinX - kGapBeforeButton - x; }

    struct Fitted {
        std::string text;
        ui::Font font;
    };

    // `details` as the view model builds it; `commentNumStr` is its count part ("N条评论");
    // `font` is the label's own size, which the line keeps whenever it can.
    static Fitted fit(const std::string& details, const std::string& commentNumStr, const ui::Font& font,
                      double width);
};
