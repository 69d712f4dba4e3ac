/*
 * Builds a strip of set buttons and turns taps into delegate calls. The factory runs setup, which
 * makes the scrolling strip and, if wanted, the send button; the set buttons come later, from
 * reloadData, which runs when the bar gets a superview. A button's tag is its index in
 * emotionManagers_, and that is how a tap finds its set. After the list changes on a bar already
 * in place, reloadData has to be called again.
 */
#include "app/chatkit/XHEmotionSectionBar.h"

std::shared_ptr<XHEmotionSectionBar> XHEmotionSectionBar::initWithFrame(ui::Rect frame, bool showEmotionStoreButton) {
    auto bar = std::make_shared<XHEmotionSectionBar>(frame);
    // The flag must be stored before setup reads it. Setup cannot move into the constructor,
    // because shared_from_this works only once a shared_ptr owns the bar.
    bar->showStoreButton_ = showEmotionStoreButton;
    bar->setup();
    return bar;
}

void XHEmotionSectionBar::willMoveToSuperview(const std::shared_ptr<ui::View>& newSuperview) {
    // A null superview means the bar is being removed, so nothing is rebuilt.
    if (newSuperview) reloadData();
}

std::shared_ptr<ui::Button> XHEmotionSectionBar::createdButton() {
    auto button = std::make_shared<ui::Button>(ui::Rect(0, 0, kButtonWidth, frame().height()), ui::Button::Type::Custom);
    button->addTarget(std::static_pointer_cast<XHEmotionSectionBar>(shared_from_this()),
                      &XHEmotionSectionBar::sectionButtonClicked, ui::ControlEvent::TouchUpInside);
    return button;
}

void XHEmotionSectionBar::setup() {
    const double W = frame().width(), H = frame().height();
    if (!scrollView_.lock()) {
        auto scroll = std::make_shared<ui::ScrollView>(ui::Rect(0, 0, showStoreButton_ ? W - kButtonWidth : W, H));
        scroll->setShowsHorizontalScrollIndicator(false);
        scroll->setShowsVerticalScrollIndicator(false);
        scroll->setScrollsToTop(false);
        scroll->setPagingEnabled(false);
        addSubview(scroll);
        // The superview keeps the strip alive; this weak handle would expire at the end of the
        // block without the addSubview above.
        scrollView_ = scroll;
    }
    if (showStoreButton_) {
        // The send button keeps tag 0 and the set action it was made with, so a tap first
        // chooses the first set and then sends.
        auto store = createdButton();
        // With a bar 320 wide the button spans 270 to 310, which leaves a margin of 10 at the
        // right.
        store->setFrame(ui::Rect(W - kButtonWidth - 10, 0, kButtonWidth, H));
        store->setTitle(std::string(kStoreButtonTitle), ui::ControlState::Normal);
        store->setTitleColor(ui::Color::red(), ui::ControlState::Normal);
        store->addTarget(std::static_pointer_cast<XHEmotionSectionBar>(shared_from_this()),
                         &XHEmotionSectionBar::storeButtonClicked, ui::ControlEvent::TouchUpInside);
        addSubview(store);
        storeButton_ = store;
    }
}

void XHEmotionSectionBar::sectionButtonClicked(const std::shared_ptr<ui::Button>& sender) {
    auto d = delegate();
    // The list can be replaced while old buttons are still showing, so the tag is checked against
    // the present size: tag 4 with three sets is ignored.
    if (!d || sender->tag() < 0 || static_cast<size_t>(sender->tag()) >= emotionManagers_.size()) return;
    d->didSelecteEmotionManager(emotionManagers_[static_cast<size_t>(sender->tag())], sender->tag());
}

void XHEmotionSectionBar::storeButtonClicked(const std::shared_ptr<ui::Button>& sender) {
    if (auto d = delegate()) d->didSelectEmotionStoreButton(sender);
}

void XHEmotionSectionBar::reloadData() {
    auto scroll = scrollView_.lock();
    if (emotionManagers_.empty() || !scroll) return;
    // The loop runs over a copy, since removing a subview changes the list being walked.
    for (const auto& sub : std::vector<std::shared_ptr<ui::View>>(scroll->subviews())) sub->removeFromSuperview();
    const double H = frame().height();
    for (size_t i = 0; i < emotionManagers_.size(); ++i) {
        auto button = createdButton();
        button->setTag(static_cast<int>(i));
        // A null set still gets a button, with an empty title, so tags and positions stay in step
        // with the list.
        button->setTitle(emotionManagers_[i] ? emotionManagers_[i]->emotionName : std::string(), ui::ControlState::Normal);
        button->setTitleFont(ui::Font::systemFont(14));
        button->setFrame(ui::Rect(static_cast<double>(i) * kButtonWidth, 0, kButtonWidth, H));
        scroll->addSubview(button);
    }
    // Ten sets make the content 400 wide, which scrolls when the strip is narrower.
    scroll->setContentSize({static_cast<double>(emotionManagers_.size()) * kButtonWidth, H});
}
