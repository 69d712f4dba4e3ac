#pragma once

namespace tq {

// How a user's name and the tag beside it (the title) share a row too narrow for both. Anyone
// picks his nickname and a title comes with a record, so either may be any length; the icons
// of the row keep their sizes. The name gives way first, down to a few characters, then the
// tag, then the rest of the name; each cut part ends in "…" inside its own label.
struct TQNameRowFit {
    double name = 0;
    double tag = 0;

    // A name keeps at least this much (or its whole width when less) while the tag gives way.
    static constexpr double kNameFloor = 48;

    // `fixed` is what the row keeps whole (icons and gaps); `room` the row's width. A row with
    // room for everything keeps the widths it was given.
    static TQNameRowFit fit(double nameWidth, double tagWidth, double fixed, double room);
};

}  // namespace tq
