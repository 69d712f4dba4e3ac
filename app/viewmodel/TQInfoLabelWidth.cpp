#include "app/viewmodel/TQInfoLabelWidth.h"

#include "platform/ui/text/TextLayout.h"

namespace tq {

namespace {
// The largest finite single-precision float: "no limit" for the width.
constexpr double kUnlimitedWidth = 3.4028234663852886e38;
}  // namespace

double infoLabelWidth(const ui::Label& label) {
    ui::Size measured = ui::textSize(label.text(), label.font(), ui::Size{kUnlimitedWidth, label.bounds().size.height},
                                     ui::LineBreakMode::WordWrap, 0);
    return measured.width + 1;
}

}  // namespace tq
