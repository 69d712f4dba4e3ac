#include "app/viewmodel/TQInfoLabelWidth.h"

#include "app/service/TQShareFunction.h"

namespace tq {

namespace {
// The largest finite single-precision float: "no limit" for the width.
constexpr double kUnlimitedWidth = 3.4028234663852886e38;
}  // namespace

double infoLabelWidth(const ui::Label& label) {
    ui::Rect rect = TQShareFunction::getLabelRectWith(label, ui::Size{kUnlimitedWidth, label.bounds().size.height});
    return rect.size.width + 1;
}

}  // namespace tq
