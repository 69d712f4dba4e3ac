/*
 * Places and builds the guide's card: frameBeside turns the hole's rectangle into a frame, and
 * make fills such a frame with a title and a two-line text laid out in the card's own coordinates.
 */
#include "app/shell/TQComposerGuideCard.h"

#include <algorithm>

ui::Rect TQComposerGuideCard::frameBeside(ui::Rect hole, double width) {
    const double x = hole.maxX() + kGap;
    // For a hole ending at x 80 and y 150 on an overlay 375 wide, the card gets x 90, y 50, width
    // 275. A hole too near the right edge gives width 0, not a negative one.
    return ui::Rect(x, hole.maxY() - kHeight, std::max(0.0, width - kGap - x), kHeight);
}

std::shared_ptr<ui::View> TQComposerGuideCard::make(ui::Rect frame, bool channelMode) {
    auto card = std::make_shared<ui::View>(frame);
    // A deep tone of the accent: the white text reads on it, and it stands off the dimmed sheet.
    card->setBackgroundColor(ui::Color::hsb(0.35, 0.78, 0.52, 0.97));
    card->layer().setCornerRadius(12);
    card->setUserInteractionEnabled(false);

    auto title = std::make_shared<ui::Label>(ui::Rect(8, 12, frame.width() - 16, 24));
    title->setFont(ui::Font::boldSystemFont(17));
    title->setTextColor(ui::Color::whiteColor());
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setText(kTitle);
    card->addSubview(title);

    auto text = std::make_shared<ui::Label>(ui::Rect(8, 44, frame.width() - 16, 44));
    text->setFont(ui::Font::systemFont(14));
    text->setTextColor(ui::Color::whiteColor());
    text->setTextAlignment(ui::TextAlignment::Center);
    text->setNumberOfLines(2);
    text->setText(channelMode ? kChannelText : kActivityText);
    card->addSubview(text);
    return card;
}
