/*
 * Builds the title bar and keeps its selection, indicator and page container in step through
 * selectedId_, the tag of the current page. A tap selects the title at once, reports the change,
 * slides the indicator and then scrolls the container. A swipe arrives from the container as
 * setButtonUnselected, a new tag, then setButtonSelected, which reports first and marks the title
 * once the slide has ended. The right button keeps a state of its own and passes each press to the
 * delegate.
 */
#include "app/shell/YVSegmentViewButtonView.h"

#include "app/shell/YVSegmentViewSubview.h"
#include "platform/ui/app/Screen.h"

namespace {
constexpr double kRightButtonWidth = 43;
constexpr double kRightButtonHeight = 44;
constexpr double kRightButtonMargin = 8;
}  // namespace

YVSegmentViewButtonView::YVSegmentViewButtonView(ui::Rect frame) : ui::View(frame) {
    barWidth_ = frame.size.width;
    barHeight_ = frame.size.height;
    setBackgroundColor(ui::Color::whiteColor());
}

std::shared_ptr<ui::Button> YVSegmentViewButtonView::titleButton(int64_t tag) {
    // The right button is a subview as well, tagged 1 or 2, so tags below 100 are turned away
    // before the search.
    if (tag < kFirstButtonTag) return nullptr;
    for (auto& v : subviews())
        if (v->tag() == tag)
            if (auto b = std::dynamic_pointer_cast<ui::Button>(v)) return b;
    return nullptr;
}

ui::Rect YVSegmentViewButtonView::indicatorFrameAt(double x) const {
    return ui::Rect(x, kIndicatorY, buttonWidth_, kIndicatorHeight);
}

void YVSegmentViewButtonView::buttonViewInit() {
    auto self = std::static_pointer_cast<YVSegmentViewButtonView>(shared_from_this());
    const double screenWidth = ui::Screen::mainScreen()->size().width;
    // Width left over beside the titles; half of it goes in front to centre the row. A 320-wide
    // bar with three 80-wide buttons leaves 80, so they start at 40, 120 and 200. Titles wider
    // than the bar make it negative and the row starts left of the edge.
    const double inset = barWidth_ - double(buttonNameArr_.size()) * buttonWidth_;
    for (size_t i = 0; i < buttonNameArr_.size(); ++i) {
        auto b = std::make_shared<ui::Button>(ui::Rect(inset / 2 + double(i) * buttonWidth_, 0, buttonWidth_, barHeight_));
        // The tag carries the page index: tag 102 is page 2, and subtracting kFirstButtonTag gives
        // the index back.
        b->setTag(int(kFirstButtonTag + int64_t(i)));
        b->setTitle(buttonNameArr_[i]);
        b->setTitleFont(ui::Font::boldSystemFont(20));
        b->setTitleColor(ui::Color::gray(), ui::ControlState::Normal);
        b->setTitleColor(ui::Color::black(), ui::ControlState::Selected);
        b->addTarget(self, &YVSegmentViewButtonView::selectNameButton, ui::ControlEvent::TouchUpInside);
        // Matches the initial selectedId_ of kFirstButtonTag.
        if (i == 0) b->setSelected(true);
        addSubview(b);
    }

    auto separator = std::make_shared<ui::ImageView>(ui::Rect(0, 43, screenWidth, 1));
    separator->setImage(ui::Image::named("boundary_popular"));
    addSubview(separator);

    indicator_ = std::make_shared<ui::ImageView>(indicatorFrameAt(inset / 2));
    indicator_->setImage(selectedImage_);
    addSubview(indicator_);

    rightButton_ = std::make_shared<ui::Button>(
        ui::Rect(screenWidth - kRightButtonWidth - kRightButtonMargin, 0, kRightButtonWidth, kRightButtonHeight));
    rightButton_->setImage(buttonImage1_, ui::ControlState::Normal);
    const ui::Size picture = buttonImage1_ ? buttonImage1_->size() : ui::Size{};
    // Equal insets on opposite sides centre the picture at its own size: a 23 by 24 image gets 10
    // on every side.
    const double vertical = (kRightButtonHeight - picture.height) / 2;
    const double horizontal = (kRightButtonWidth - picture.width) / 2;
    rightButton_->setContentEdgeInsets({vertical, horizontal, vertical, horizontal});
    rightButton_->addTarget(self, &YVSegmentViewButtonView::rightButtonAction, ui::ControlEvent::TouchUpInside);
    rightState_ = 1;
    // The tag mirrors rightState_, which lets the delegate read the state from the button it is
    // handed.
    rightButton_->setTag(1);
    addSubview(rightButton_);
}

void YVSegmentViewButtonView::reportPageChange() {
    // The container goes first, so its visible page is already switched when the delegate hears of
    // the change.
    if (auto sv = svSubview()) sv->selectedPageDidChange(long(selectedId_ - kFirstButtonTag));
    if (auto d = delegate()) d->doAfterViewChanged();
}

void YVSegmentViewButtonView::selectNameButton(const std::shared_ptr<ui::Button>& button) {
    if (!button) return;
    // The old title is looked up through selectedId_, so it must be deselected before the new tag
    // is stored.
    if (button->tag() != selectedId_) {
        if (auto previous = titleButton(selectedId_)) previous->setSelected(false);
        selectedId_ = button->tag();
    }
    // A second tap on the current title ends here, without another report or scroll.
    if (button->isSelected()) return;
    button->setSelected(true);
    reportPageChange();
    std::weak_ptr<YVSegmentViewButtonView> weak = std::static_pointer_cast<YVSegmentViewButtonView>(shared_from_this());
    std::weak_ptr<ui::Button> weakButton = button;
    const double x = button->frame().origin.x;
    ui::View::animate(
        kSlideDuration, [this, x] { if (indicator_) indicator_->setFrame(indicatorFrameAt(x)); },
        [weak, weakButton](bool) {
            auto self = weak.lock();
            auto b = weakButton.lock();
            if (!self || !b) return;
            // Scrolling starts only after the slide. Page 2 of a 320-wide container goes to x =
            // 640; the end of this animated scroll leads to loadData and not back into the bar.
            if (auto sv = self->svSubview())
                sv->setContentOffset({double(b->tag() - kFirstButtonTag) * sv->viewWidth(), 0}, true);
            self->selectedId_ = b->tag();
        });
}

// Works on the title of the stored tag, so call it before setScrollViewSelectedButtonId replaces
// that tag.
void YVSegmentViewButtonView::setButtonUnselected() {
    if (auto b = titleButton(selectedId_)) b->setSelected(false);
}

void YVSegmentViewButtonView::setButtonSelected() {
    reportPageChange();
    auto button = titleButton(selectedId_);
    if (!button) return;
    std::weak_ptr<YVSegmentViewButtonView> weak = std::static_pointer_cast<YVSegmentViewButtonView>(shared_from_this());
    std::weak_ptr<ui::Button> weakButton = button;
    const double x = button->frame().origin.x;
    ui::View::animate(
        kSlideDuration, [this, x] { if (indicator_) indicator_->setFrame(indicatorFrameAt(x)); },
        [weak, weakButton](bool) {
            auto self = weak.lock();
            auto b = weakButton.lock();
            if (!self || !b || b->isSelected()) return;
            b->setSelected(true);
            self->selectedId_ = b->tag();
        });
}

void YVSegmentViewButtonView::rightButtonAction() {
    if (!rightButton_) return;
    // The state stays put only on the first page of a nonzero category; the delegate below hears
    // of the press either way.
    if (!(segmentCategory_ != 0 && selectedId_ == kFirstButtonTag)) {
        rightState_ = rightState_ == 1 ? 2 : 1;
        rightButton_->setImage(rightState_ == 1 ? buttonImage1_ : buttonImage2_, ui::ControlState::Normal);
        rightButton_->setTag(rightState_);
    }
    if (auto d = delegate()) d->segmentViewButton(*this, rightButton_);
}
