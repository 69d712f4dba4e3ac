/*
 * Turns scroll positions into head offsets and page choices, keeping no state: each function works
 * from its arguments and the header's constants alone.
 */
#include "app/profile/TQProfileMotion.h"

#include <algorithm>

namespace tq::profile {

double headOffsetAfterScroll(double offset, double y) {
    if (offset < kHeadClosed || offset > kHeadOpen) return offset;
    // From 232, y = 50 gives 182; y = -20 stays at 232.
    return std::clamp(offset - y, kHeadClosed, kHeadOpen);
}

std::optional<double> headSnapTarget(double beganAt, double offset) {
    // Began at 64: ending at 74 opens, 73 closes again.
    if (beganAt == kHeadClosed) return offset >= kHeadClosed + kSnapMargin ? kHeadOpen : kHeadClosed;
    if (beganAt == kHeadOpen) return offset > kHeadOpen - kSnapMargin ? kHeadOpen : kHeadClosed;
    return std::nullopt;
}

Move moveOf(double beganX, double x) {
    if (beganX == x && x == 0) return Move::None;
    return beganX < x ? Move::TowardActivities : Move::TowardCard;
}

std::optional<Page> pageAfterDrag(Move move, double x, double width) {
    switch (move) {
        case Move::TowardActivities: return x >= kPageSwitch ? Page::Activities : Page::Card;
        // With width 320, x = 300 turns to the card, 301 stays.
        case Move::TowardCard: return width - x >= kPageSwitch ? Page::Card : Page::Activities;
        case Move::None: break;
    }
    return std::nullopt;
}

}  // namespace tq::profile
