/*
 * Places the shared comment parts as a mirrored row: the avatar at the right edge and the rest
 * running leftwards from it. commentSelfCellInit obtains a cell from the nib factory, fillCommon
 * stores the measured widths, and layoutSubviews turns them into frames. Nothing is measured
 * during layout, so a fill has to come before the row looks right.
 */
#include "app/activity/TQActivityCommentSelfTableViewCell.h"

#include <algorithm>

#include "app/viewmodel/TQNameRowFit.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/controller/Nib.h"

namespace {
constexpr double kLeftMargin = 10;
}  // namespace

void TQActivityCommentSelfTableViewCell::registerNib() {
    ui::Nib::registerNib(kClassName, [](const std::shared_ptr<void>&) {
        auto cell = std::make_shared<TQActivityCommentSelfTableViewCell>();
        cell->buildCommonParts(ui::Screen::mainScreen()->bounds().width());
        return std::vector<std::shared_ptr<ui::View>>{cell};
    });
}

std::shared_ptr<TQActivityCommentSelfTableViewCell> TQActivityCommentSelfTableViewCell::commentSelfCellInit() {
    // Registers on first use, so callers need not call registerNib themselves.
    if (!ui::Nib::nibWithName(kClassName)) registerNib();
    auto cell = std::dynamic_pointer_cast<TQActivityCommentSelfTableViewCell>(ui::Nib::loadFirstView(kClassName).value);
    if (cell) cell->setSelectionStyle(SelectionStyle::None);
    return cell;
}

void TQActivityCommentSelfTableViewCell::layoutSubviews() {
    TQActivityCommentCellBase::layoutSubviews();
    const double w = bounds().width();
    if (auto head = headPhoto()) head->setFrame(ui::Rect(w - 46, 10, 36, 36));
    // Right to left from the avatar: shapeshift icon, title pill, gender.
    double right = w - 56;
    if (auto s = specialIcon(); s && !s->isHidden()) {
        s->setFrame(ui::Rect(right - 18, 12, 18, 18));
        right -= 22;
    }
    // A title longer than the row is cut with "…" inside its pill (its text and 12 points of
    // ends); the gender icon and its gaps (16 points and 12 more) stay whole.
    const double natural = userTitleWidthConstraint() ? userTitleWidthConstraint()->constant() : 0;
    // There is no name in this row, hence the 0. The pill's 12 points of ends are added before
    // fitting and taken off again, so titleWidth is the text alone.
    const double titleWidth =
        natural > 0 ? std::max(0.0, tq::TQNameRowFit::fit(0, natural + 12, 16 + 12, right - kLeftMargin).tag - 12) : 0;
    if (auto bg = userTitleBg()) {
        bg->setHidden(titleWidth <= 0);
        // With w = 320, the badge shown and a title of 40 that fits, right is 242: the pill covers
        // 190 to 242, the text starts at 196 and the gender icon covers 174 to 186.
        bg->setFrame(ui::Rect(right - titleWidth - 12, 12, titleWidth + 12, 18));
    }
    if (auto t = userTitle()) t->setFrame(ui::Rect(right - titleWidth - 6, 12, titleWidth, 18));
    if (titleWidth > 0) right -= titleWidth + 16;
    if (auto g = gender()) g->setFrame(ui::Rect(right - 12, 15, 12, 12));
    double bw = commentBgWidthConstraint() ? commentBgWidthConstraint()->constant() : 0;
    // A 94-point row gives a bubble of 43: 21 for the text and the bottom 22 for the details line.
    // The max keeps a very low row from giving negative heights.
    double bh = std::max(0.0, bounds().height() - 39 - 12);
    if (auto bubble = commentBg()) bubble->setFrame(ui::Rect(w - 56 - bw, 39, bw, bh));
    if (auto t = commentContent()) t->setFrame(ui::Rect(12, 0, std::max(0.0, bw - 24), std::max(0.0, bh - 22)));
    if (auto i = commentInfo()) i->setFrame(ui::Rect(12, std::max(0.0, bh - 22), std::max(0.0, bw - 24), 21));
}
