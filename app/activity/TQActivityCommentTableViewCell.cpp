/*
 * Adds to the shared comment row what another user's comment needs: a name, a button over the
 * avatar, a reply button and a long press. The nib factory builds the views, fillWithViewModel
 * stores measured widths and row tags, and layoutSubviews places everything from left to right
 * using those widths. The long press is separate from filling: it is installed once, and its
 * action can be exchanged at any time.
 */
#include "app/activity/TQActivityCommentTableViewCell.h"

#include "app/service/TQShareFunction.h"
#include "app/viewmodel/TQActivityCommentViewModel.h"
#include "app/viewmodel/TQNameRowFit.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/controller/Nib.h"

namespace {
constexpr double kNameX = 56;
constexpr double kNameGap = 4, kGenderStep = 16, kTagGap = 4;
constexpr double kTitlePadding = 6, kBadgeSide = 18;
}  // namespace

void TQActivityCommentTableViewCell::registerNib() {
    ui::Nib::registerNib(kClassName, [](const std::shared_ptr<void>&) {
        const double width = ui::Screen::mainScreen()->bounds().width();
        auto cell = std::make_shared<TQActivityCommentTableViewCell>();
        cell->buildCommonParts(width);
        auto content = cell->contentView();
        // Same frame as the avatar and added after it, so the button lies on top and receives the
        // taps.
        auto headButton = std::make_shared<ui::Button>(ui::Rect(10, 10, 36, 36));
        auto name = std::make_shared<ui::Label>(ui::Rect(56, 12, 0, 18));
        name->setFont(ui::Font::systemFont(13));
        name->setTextColor(ui::Color::rgb(90, 90, 90));
        // The left edge of this button also limits the name row in layoutSubviews; moving it
        // changes how much of a name is shown.
        auto reply = std::make_shared<ui::Button>(ui::Rect(width - 54, 8, 44, 26));
        reply->setTitle("回复");
        reply->setTitleFont(ui::Font::systemFont(13));
        reply->setTitleColor(ui::Color::rgb(35, 203, 54));
        content->addSubview(headButton);
        content->addSubview(name);
        content->addSubview(reply);
        cell->setHeadButton(headButton);
        cell->setUserName(name);
        cell->setUserNameWidthConstraint(widthConstraint(name, 0));
        cell->setCommentReplay(reply);
        return std::vector<std::shared_ptr<ui::View>>{cell};
    });
}

std::shared_ptr<TQActivityCommentTableViewCell> TQActivityCommentTableViewCell::commentCellInit() {
    if (!ui::Nib::nibWithName(kClassName)) registerNib();
    auto cell = std::dynamic_pointer_cast<TQActivityCommentTableViewCell>(ui::Nib::loadFirstView(kClassName).value);
    if (cell) cell->setSelectionStyle(SelectionStyle::None);
    return cell;
}

void TQActivityCommentTableViewCell::layoutUserNameLabel(const std::optional<std::string>& name) {
    auto label = userName();
    auto c = userNameWidthConstraint();
    // As with the title, text and stored width change together or not at all.
    if (!label || !c) return;
    label->setText(name.value_or(""));
    ui::Rect r = TQShareFunction::getLabelRectWith(*label, ui::Size{1e9, label->bounds().height()});
    // One spare point on top of the measured width, so that rounding does not cut the end of the
    // name.
    c->setConstant(r.width() + 1);
    setNeedsLayout();
}

void TQActivityCommentTableViewCell::fillWithViewModel(const TQActivityCommentViewModel& m, double bubbleWidth, long row) {
    fillCommon(m, bubbleWidth);
    layoutUserNameLabel(m.commentNickname());
    // Row 3 gives the buttons tag 103 and the cell tag 3, so whoever reads a button's tag must
    // take off 100 to get the row.
    if (auto b = commentReplay()) b->setTag(static_cast<int>(row + 100));
    if (auto b = headButton()) b->setTag(static_cast<int>(row + 100));
    setTag(static_cast<int>(row));
}

void TQActivityCommentTableViewCell::setLongPressAction(LongPressAction action) {
    // Stored before the early return, so a reused row gets the new action although its recogniser
    // stays. The handler reads the member when it fires and therefore sees the latest one.
    longPressAction_ = std::move(action);
    if (longPress_) return;
    // The cell owns the recogniser, so a strong pointer in the handler would form a cycle and keep
    // the cell alive for ever. The cell must already be owned by a shared_ptr here.
    std::weak_ptr<ui::View> weak = weak_from_this();
    longPress_ = std::make_shared<ui::LongPressGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        // The handler can run for several states of one press; acting on Began reports the press
        // once.
        if (g.state() != ui::GestureRecognizerState::Began) return;
        auto self = std::dynamic_pointer_cast<TQActivityCommentTableViewCell>(weak.lock());
        if (self && self->longPressAction_) self->longPressAction_(*self);
    });
    addGestureRecognizer(longPress_);
}

void TQActivityCommentTableViewCell::layoutSubviews() {
    TQActivityCommentCellBase::layoutSubviews();
    // Name, gender, title pill and badge in one row up to the reply button; a name or title
    // too long for it is cut with "…" and the icons stay whole.
    const double nameWidth = userNameWidthConstraint() ? userNameWidthConstraint()->constant() : 0;
    const double titleWidth = userTitleWidthConstraint() ? userTitleWidthConstraint()->constant() : 0;
    // The pill is the text plus 6 points at both ends; without a title it has no width and its gap
    // is dropped from the sum below.
    const double tagWidth = titleWidth > 0 ? titleWidth + 2 * kTitlePadding : 0;
    auto s = specialIcon();
    const bool badge = s && !s->isHidden();
    const double fixed = kNameGap + kGenderStep + (tagWidth > 0 ? kTagGap : 0) + (badge ? kBadgeSide : 0);
    double room = 1e9;
    // On a 320-point row the reply button starts at 266, which leaves 266 - 4 - 56 = 206 points.
    // Without the button the room is practically unlimited.
    if (auto reply = commentReplay()) room = reply->frame().minX() - kNameGap - kNameX;
    const auto fit = tq::TQNameRowFit::fit(nameWidth, tagWidth, fixed, room);

    // With a name of 40 and a title of 30 that both fit, the name starts at 56, the gender icon at
    // 100, the 42-point pill at 116 with its text at 122, and the badge at 162.
    double x = kNameX;
    if (auto name = userName()) name->setFrame(ui::Rect(x, 12, fit.name, 18));
    x += fit.name + kNameGap;
    if (auto g = gender()) g->setFrame(ui::Rect(x, 15, 12, 12));
    x += kGenderStep;
    if (auto bg = userTitleBg()) {
        bg->setHidden(fit.tag <= 0);
        bg->setFrame(ui::Rect(x, 12, fit.tag, 18));
    }
    if (auto t = userTitle()) t->setFrame(ui::Rect(x + kTitlePadding, 12, std::max(0.0, fit.tag - 2 * kTitlePadding), 18));
    if (fit.tag > 0) x += fit.tag + kTagGap;
    if (s) s->setFrame(ui::Rect(x, 12, kBadgeSide, kBadgeSide));
    double bw = commentBgWidthConstraint() ? commentBgWidthConstraint()->constant() : 0;
    double bh = std::max(0.0, bounds().height() - 39 - 12);
    if (auto bubble = commentBg()) bubble->setFrame(ui::Rect(56, 39, bw, bh));
    if (auto t = commentContent()) t->setFrame(ui::Rect(12, 0, std::max(0.0, bw - 24), std::max(0.0, bh - 22)));
    if (auto i = commentInfo()) i->setFrame(ui::Rect(12, std::max(0.0, bh - 22), std::max(0.0, bw - 24), 21));
}
