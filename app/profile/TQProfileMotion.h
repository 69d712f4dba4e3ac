#pragma once

#include <optional>

// How a profile's head and its two pages follow the person's drags: the head opens and closes
// between two offsets and snaps when a drag ends; a sideways drag of 20 points turns the page.
namespace tq::profile {

constexpr double kHeadClosed = 64;
constexpr double kHeadOpen = 232;
constexpr double kSnapMargin = 10;
constexpr double kPageSwitch = 20;
constexpr double kIndicatorOffset = 47;
constexpr double kAnimationDuration = 0.3;

enum class Move { None = 0, TowardActivities = 1, TowardCard = 2 };
enum class Page { Card, Activities };

// The head's top offset after a scroll to vertical offset `y`; an offset outside the head's
// range is left as it is.
double headOffsetAfterScroll(double offset, double y);
// Where the head snaps when a drag that began at `beganAt` ends at `offset`: open, closed, or
// nothing for a drag that began elsewhere.
std::optional<double> headSnapTarget(double beganAt, double offset);
// The direction of a drag from the horizontal offset `beganX` to `x`.
Move moveOf(double beganX, double x);
// The page a drag in direction `move` ends on, at horizontal offset `x` of a `width`-wide area.
std::optional<Page> pageAfterDrag(Move move, double x, double width);

}  // namespace tq::profile
