#pragma once

#include "platform/ui/widgets/Label.h"

namespace tq {

// The width of a label's text on one line in the label's font, within the label's current
// height: the measured width plus one point, unrounded.
double infoLabelWidth(const ui::Label& label);

}  // namespace tq
