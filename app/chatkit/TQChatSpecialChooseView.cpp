/*
 * Builds a card with a question above two equal buttons and lays it out. The content is made once
 * by loadNib(), reached through the factory or awakeFromNib(); until then layoutSubviews() has
 * nothing to place. The view holds the card and the card holds the buttons, which the members
 * reference only weakly. minimumWidth() and layoutSubviews() share the margin and gap constants,
 * so a change to one must be matched in the other.
 */
#include "app/chatkit/TQChatSpecialChooseView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/text/TextLayout.h"
#include "platform/ui/widgets/Label.h"

namespace {

const ui::Color kAccept = ui::Color::rgb(150, 100, 230);
const ui::Color kCard = ui::Color::rgb(250, 250, 252);
const ui::Color kInactiveFill = ui::Color::rgb(228, 229, 233);
const ui::Color kInactiveText = ui::Color::rgb(160, 162, 168);
ui::Font choiceFont() { return ui::Font::boldSystemFont(15); }
constexpr const char* kAcceptTitle = "现身";
constexpr const char* kRefuseTitle = "不现身";
constexpr double kSideMargin = 16, kChoiceGap = 12, kTitleInset = 14;

// A choice that shows whether it answers: purple while enabled, grey once disabled (the
// asker's own request, an answered request, a chat that is no longer shapeshifted).
class ChoiceButton : public ui::Button {
public:
    // Title colours are registered per state, but fill and border are set for the current state
    // only, so applyLook() runs here and again at each state change.
    explicit ChoiceButton(bool filled) : filled_(filled) {
        setTitleFont(choiceFont());
        setTitleColor(filled ? ui::Color::whiteColor() : kAccept);
        setTitleColor(kInactiveText, ui::ControlState::Disabled);
        layer().setCornerRadius(17);
        applyLook();
    }
    void stateDidChange() override {
        applyLook();
        ui::Button::stateDidChange();
    }

private:
    // Three looks: enabled and filled is purple without a border, enabled and unfilled is white
    // with a 1 point purple border, and disabled is grey without a border for both.
    void applyLook() {
        const bool active = isEnabled();
        setBackgroundColor(active ? (filled_ ? kAccept : ui::Color::whiteColor()) : kInactiveFill);
        layer().setBorderWidth(active && !filled_ ? 1 : 0);
        layer().setBorderColor(kAccept);
    }
    bool filled_;
};

std::shared_ptr<ui::Button> choiceButton(const char* title, bool filled) {
    auto b = std::make_shared<ChoiceButton>(filled);
    b->setTitle(std::string(title));
    return b;
}

}  // namespace

TQChatSpecialChooseView::TQChatSpecialChooseView(ui::Rect frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
}

std::shared_ptr<TQChatSpecialChooseView> TQChatSpecialChooseView::initWithFrame(ui::Rect frame) {
    auto view = std::make_shared<TQChatSpecialChooseView>(frame);
    view->loadNib();
    return view;
}

void TQChatSpecialChooseView::awakeFromNib() { loadNib(); }

// The view's layout: a light card with a question and the two choices.
void TQChatSpecialChooseView::loadNib() {
    // Makes a repeated call harmless, such as awakeFromNib() after the factory; a second card
    // would otherwise be stacked on the first.
    if (view_) return;
    view_ = std::make_shared<ui::View>(bounds());
    view_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    view_->setBackgroundColor(kCard);
    view_->layer().setCornerRadius(10);
    view_->layer().setBorderWidth(0.5);
    view_->layer().setBorderColor(ui::Color::rgb(214, 216, 222));

    auto prompt = std::make_shared<ui::Label>();
    prompt->setText("要现身吗？");
    prompt->setFont(ui::Font::systemFont(13));
    prompt->setTextColor(ui::Color::rgb(110, 114, 122));
    prompt->setTextAlignment(ui::TextAlignment::Center);
    // No member keeps the prompt; layoutSubviews() finds it by this tag.
    prompt->setTag(1);
    view_->addSubview(prompt);

    auto show = choiceButton(kAcceptTitle, true);
    auto hide = choiceButton(kRefuseTitle, false);
    // The card must take the buttons before the local pointers go, since the members below are
    // weak.
    view_->addSubview(show);
    view_->addSubview(hide);
    showButton_ = show;
    hidenButton_ = hide;
    addSubview(view_);
}

// Both pills get the wider title's room because the layout splits the width evenly. A widest title
// of 45.2 gives 46 + 28 = 74 per pill, so 32 + 12 + 148 = 192 in all.
double TQChatSpecialChooseView::minimumWidth() {
    const double widest =
        std::max(ui::textSize(kAcceptTitle, choiceFont()).width, ui::textSize(kRefuseTitle, choiceFont()).width);
    return 2 * kSideMargin + kChoiceGap + 2 * (std::ceil(widest) + 2 * kTitleInset);
}

void TQChatSpecialChooseView::layoutSubviews() {
    if (!view_) return;
    ui::Rect b = bounds();
    view_->setFrame(b);
    if (auto prompt = view_->viewWithTag(1)) prompt->setFrame(ui::Rect(10, 10, b.width() - 20, 24));
    // A width below 44, the margins plus the gap, would turn negative and is held at zero.
    double w = std::max(0.0, (b.width() - kSideMargin * 2 - kChoiceGap) / 2);
    // Buttons 34 high end 20 above the bottom: a height of 100 puts them from 46 to 80.
    double y = b.height() - 34 - 20;
    if (auto s = showButton()) s->setFrame(ui::Rect(kSideMargin, y, w, 34));
    if (auto h = hidenButton()) h->setFrame(ui::Rect(kSideMargin + w + kChoiceGap, y, w, 34));
}
