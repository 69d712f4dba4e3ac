/*
 * Shows one chat message as a bubble and works out the space it needs. The static sizing methods
 * measure each kind of content, and both the row height and the bubble frame come from
 * getBubbleFrameWithMessage, so a change there moves both. An instance is built with its subviews;
 * configureCellWithMessage then shows those a message needs, fills them and asks for a layout,
 * where layoutSubviews places them around bubbleFrame. Text sizes and strings come from the shared
 * bubble helper. Margins and line spacing used in measuring must match those used in layout, or
 * text is cut or leaves gaps.
 */
#include "app/chatkit/XHMessageBubbleView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/chatkit/XHBubbleTextView.h"
#include "app/chatkit/XHMessageBubbleFactory.h"
#include "app/chatkit/XHMessageBubbleHelper.h"
#include "app/chatkit/XHMessageVoiceFactory.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Singletons.h"
#include "platform/ui/app/Device.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/text/TextLayout.h"

namespace {

struct Appearance {
    std::mutex mutex;
    std::optional<ui::Font> font;
};

ui::Rect integral(ui::Rect r) {
    double x0 = std::floor(r.origin.x), y0 = std::floor(r.origin.y);
    double x1 = std::ceil(r.origin.x + r.size.width), y1 = std::ceil(r.origin.y + r.size.height);
    return ui::Rect(x0, y0, x1 - x0, y1 - y0);
}

bool isOwn(const XHMessage& m) { return m.bubbleMessageType() == XHBubbleMessageTypeSending; }

}  // namespace

ui::Font XHMessageBubbleView::appearanceFont() {
    auto a = fnd::Singletons::shared<Appearance>();
    std::lock_guard lock(a->mutex);
    return a->font ? *a->font : ui::Font::systemFont(16);
}

void XHMessageBubbleView::setAppearanceFont(std::optional<ui::Font> font) {
    auto a = fnd::Singletons::shared<Appearance>();
    std::lock_guard lock(a->mutex);
    a->font = std::move(font);
}

double XHMessageBubbleView::neededWidthForText(const std::string& text) {
    return std::round(ui::textSize(text, appearanceFont()).width);
}

double XHMessageBubbleView::maximumTextWidth() {
    bool tablet = ui::Device::currentDevice()->userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad;
    // A screen 375 points wide gives 206.25 on a phone; one of 768 gives 614.4 on a tablet.
    return ui::Screen::mainScreen()->bounds().width() * (tablet ? 0.8 : 0.55);
}

ui::Size XHMessageBubbleView::neededSizeForText(const std::string& text) {
    const double maxWidth = maximumTextWidth();
    ui::Font font = appearanceFont();
    auto helper = XHMessageBubbleHelper::sharedMessageBubbleHelper();
    // Asked for every row height and every layout pass: measured once per text, font and width.
    return helper->textSize(text, font, maxWidth, [&] {
        double w1 = neededWidthForText(text);
        // This call locks the helper's mutex, which works only because textSize runs the measuring
        // with that lock released.
        ui::AttributedString s = helper->bubbleAttributtedStringWithText(text);
        ui::TextAttributes defaults = s.defaults();
        defaults.font = font;
        s.setDefaults(defaults);
        ui::ParagraphStyle paragraph = s.paragraphStyle();
        // The same spacing as the text view gets in buildSubviews; with another value the measured
        // height would not fit the text shown.
        paragraph.lineSpacing = 3;
        s.setParagraphStyle(paragraph);
        ui::Size measured = kinds::RichTextView::sizeForAttributedString(s, maxWidth);
        // 28 is what layoutSubviews takes off the bubble width for the text, and 14 is spare width
        // beside it. A text 100 wide by both measures and 20 high gives 142 by 36.
        return ui::Size{std::min(w1, measured.width) + 28 + 14, measured.height + 16};
    });
}

ui::Size XHMessageBubbleView::neededSizeForPhoto(const ui::ImagePtr&) { return {120, 120}; }

ui::Size XHMessageBubbleView::neededSizeForVoicePath(const std::string&, const std::string& voiceDuration) {
    // Text that is no number reads as 0 and gets the least width. Widths grow from 100 at one
    // second to 220 at 60, and go on growing beyond that.
    double d = std::strtod(voiceDuration.c_str(), nullptr);
    double width = d > 1 ? 100 + (d - 1) * 120 / 59 : 100;
    return {width, 30};
}

ui::Size XHMessageBubbleView::getBubbleFrameWithMessage(const XHMessage& m) {
    switch (m.messageMediaType()) {
        case XHMessageMediaTypeText: {
            ui::Size s = neededSizeForText(m.text());
            // Reserves room for the card with the two choices. bubbleFrame() takes the same amount
            // off again, so the card lies below the bubble and not inside it.
            if (m.hasAttribute("hasChoosed")) s.height += kChoiceHeight;
            return s;
        }
        case XHMessageMediaTypePhoto: return neededSizeForPhoto(m.photo());
        case XHMessageMediaTypeVideo: return neededSizeForPhoto(m.videoConverPhoto());
        case XHMessageMediaTypeVoice: return neededSizeForVoicePath(m.voicePath(), m.voiceDuration());
        case XHMessageMediaTypeEmotion: return {100, 100};
        case XHMessageMediaTypeLocalPosition: return {119, 119};
        default: return {100, 100};
    }
}

double XHMessageBubbleView::calculateCellHeightWithMessage(const XHMessage& message) {
    return getBubbleFrameWithMessage(message).height + 8 + 2;
}

// The way to make a usable view: the constructor adds no subviews, and the configure methods use
// most of them without checking for null.
std::shared_ptr<XHMessageBubbleView> XHMessageBubbleView::initWithFrame(ui::Rect frame, const XHMessagePtr& message) {
    auto view = std::make_shared<XHMessageBubbleView>(frame);
    view->buildSubviews(message);
    return view;
}

XHMessageBubbleView::XHMessageBubbleView(ui::Rect frame) : ui::View(frame) { setBackgroundColor(ui::Color::clear()); }

// The subviews are held by weak pointers and kept alive by their parents, so each lock() test asks
// whether that part still exists, and a second call adds only what is gone. The order of adding
// matters: the bubble image goes first so that the rest is drawn above it.
void XHMessageBubbleView::buildSubviews(const XHMessagePtr& message) {
    message_ = message;
    if (!bubbleImageView_.lock()) {
        auto v = std::make_shared<kinds::AnimatedImageView>(bounds());
        v->setUserInteractionEnabled(true);
        addSubview(v);
        bubbleImageView_ = v;
    }
    if (!displayTextView_.lock()) {
        auto v = std::make_shared<XHBubbleTextView>();
        v->setBackgroundColor(ui::Color::clear());
        v->setLineSpacing(3);
        // The bubble's own margins place the text; the text view adds none above or below,
        // which would push the text down to the bubble's bottom edge.
        v->setTextContainerInset({});
        v->setFont(effectiveFont());
        v->setUserInteractionEnabled(false);  // taps go to the bubble's recognisers
        addSubview(v);
        displayTextView_ = v;
    }
    if (!bubblePhotoImageView_.lock()) {
        auto v = std::make_shared<XHBubblePhotoImageView>();
        auto play = std::make_shared<ui::ImageView>(ui::Image::named("MessageVideoPlay"));
        v->addSubview(play);
        videoPlayImageView_ = play;
        auto label = std::make_shared<ui::Label>();
        label->setNumberOfLines(0);
        label->setLineBreakMode(ui::LineBreakMode::TruncateTail);
        label->setTextColor(ui::Color::whiteColor());
        label->setBackgroundColor(ui::Color::clear());
        label->setFont(ui::Font::systemFont(12));
        v->addSubview(label);
        geolocationsLabel_ = label;
        addSubview(v);
        bubblePhotoImageView_ = v;
    }
    if (!voiceDurationLabel_.lock()) {
        auto v = std::make_shared<ui::Label>(ui::Rect(0, 15, 30, 30));
        v->setTextColor(ui::Color::rgb(170, 170, 170));
        v->setBackgroundColor(ui::Color::clear());
        v->setFont(ui::Font::systemFont(13));
        v->setTextAlignment(ui::TextAlignment::Right);
        v->setHidden(true);
        addSubview(v);
        voiceDurationLabel_ = v;
    }
    if (!emotionImageView_.lock()) {
        auto v = std::make_shared<kinds::AnimatedImageView>();
        addSubview(v);
        emotionImageView_ = v;
    }
    if (!voiceUnreadDotImageView_.lock()) {
        auto v = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 10, 10));
        v->setImage(ui::Image::named("msg_chat_voice_unread"));
        v->setHidden(true);
        addSubview(v);
        voiceUnreadDotImageView_ = v;
    }
}

std::shared_ptr<XHMessageBubbleViewDelegate> XHMessageBubbleView::bubbleViewDelegate() const {
    return delegate_.lock();
}

// Held weakly, so the caller must keep the delegate alive; once it is gone, button presses do
// nothing.
void XHMessageBubbleView::setBubbleViewDelegate(std::shared_ptr<XHMessageBubbleViewDelegate> delegate) {
    delegate_ = std::move(delegate);
}

void XHMessageBubbleView::configureCellWithMessage(const XHMessagePtr& message) {
    // A null message is stored too: the look stays as it was, and bubbleFrame() and
    // layoutSubviews() return early until a real one comes.
    message_ = message;
    if (!message_) return;
    configureBubbleImageViewsForMessage(*message_);
    configureMessageDisplayMediaWithMessage(*message_);
    setNeedsLayout();
}

void XHMessageBubbleView::configureBubbleImageViewsForMessage(const XHMessage& m) {
    auto bubble = bubbleImageView();
    auto text = displayTextView();
    auto photo = bubblePhotoImageView();
    auto duration = voiceDurationLabel();
    auto dot = voiceUnreadDotImageView();
    auto emotion = emotionImageView();
    // A reused view still shows the parts of its last message, so these are hidden before the
    // switch shows those this type needs.
    duration->setHidden(true);
    bubble->setHidden(true);
    text->setHidden(true);
    photo->setHidden(true);
    emotion->setHidden(true);
    dot->setHidden(true);
    if (auto voice = animationVoiceImageView()) voice->setHidden(true);
    if (specialView_) specialView_->setHidden(!hasRevealRequest());

    switch (m.messageMediaType()) {
        case XHMessageMediaTypeText:
            bubble->setImage(XHMessageBubbleFactory::bubbleImageViewForType(m.bubbleMessageType(), m.gender(), m.isSpecial()));
            bubble->setHidden(false);
            text->setHidden(false);
            break;
        case XHMessageMediaTypeVoice: {
            bubble->setImage(XHMessageBubbleFactory::bubbleImageViewForType(m.bubbleMessageType(), m.gender(), m.isSpecial()));
            bubble->setHidden(false);
            duration->setHidden(false);
            dot->setHidden(m.isRead());
            // The voice picture depends on the side, so it is made anew for each voice message;
            // without this removal the old ones would pile up in a reused view.
            if (auto old = animationVoiceImageView()) old->removeFromSuperview();
            auto voice = XHMessageVoiceFactory::messageVoiceAnimationImageViewWithBubbleMessageType(m.bubbleMessageType());
            addSubview(voice);
            animationVoiceImageView_ = voice;
            break;
        }
        case XHMessageMediaTypeEmotion:
            // The bubble image is set but stays hidden, so the emotion picture appears on its own.
            bubble->setImage(XHMessageBubbleFactory::bubbleImageViewForType(m.bubbleMessageType(), m.gender(), m.isSpecial()));
            emotion->setHidden(false);
            break;
        case XHMessageMediaTypePhoto:
        case XHMessageMediaTypeVideo:
        case XHMessageMediaTypeLocalPosition:
            photo->setHidden(false);
            videoPlayImageView()->setHidden(m.messageMediaType() != XHMessageMediaTypeVideo);
            geolocationsLabel()->setHidden(m.messageMediaType() != XHMessageMediaTypeLocalPosition);
            break;
        default: break;
    }
}

void XHMessageBubbleView::configureMessageDisplayMediaWithMessage(const XHMessage& m) {
    auto opt = [](const std::string& s) { return s.empty() ? std::nullopt : std::optional<std::string>(s); };
    switch (m.messageMediaType()) {
        case XHMessageMediaTypeText:
            displayTextView()->setFont(effectiveFont());
            displayTextView()->setAttributedText(
                XHMessageBubbleHelper::sharedMessageBubbleHelper()->bubbleAttributtedStringWithText(m.text()));
            break;
        case XHMessageMediaTypePhoto:
            bubblePhotoImageView()->configureMessagePhoto(m.photo(), opt(m.thumbnailUrl()), opt(m.originPhotoUrl()),
                                                          m.bubbleMessageType());
            break;
        case XHMessageMediaTypeVideo:
            bubblePhotoImageView()->configureMessagePhoto(m.videoConverPhoto(), opt(m.thumbnailUrl()),
                                                          opt(m.originPhotoUrl()), m.bubbleMessageType());
            break;
        case XHMessageMediaTypeLocalPosition:
            bubblePhotoImageView()->configureMessagePhoto(m.localPositionPhoto(), std::nullopt, std::nullopt,
                                                          m.bubbleMessageType());
            geolocationsLabel()->setText(m.geolocations());
            break;
        case XHMessageMediaTypeEmotion:
            if (!m.emotionPath().empty()) {
                if (auto bytes = fnd::paths::readFile(m.emotionPath())) emotionImageView()->setImageData(*bytes);
            }
            break;
        default: break;
    }
}

// Gives the bubble in this view's own coordinates: own messages against the right edge, others at
// 0. In a view 320 wide an own text of size 142 by 36 gets x 178, y 8, width 142 and height 46.
ui::Rect XHMessageBubbleView::bubbleFrame() const {
    if (!message_) return {};
    ui::Size size = getBubbleFrameWithMessage(*message_);
    if (message_->messageMediaType() == XHMessageMediaTypeText && hasRevealRequest()) size.height -= kChoiceHeight;
    double x = isOwn(*message_) ? bounds().width() - size.width : 0;
    return integral(ui::Rect(x, 8, size.width, size.height + 8 + 2));
}

void XHMessageBubbleView::layoutSubviews() {
    if (!message_) return;
    const XHMessage& m = *message_;
    ui::Rect r = bubbleFrame();
    bool own = isOwn(m);
    int64_t type = m.messageMediaType();
    if (type == XHMessageMediaTypeText || type == XHMessageMediaTypeVoice || type == XHMessageMediaTypeEmotion) {
        bubbleImageView()->setFrame(r);
        auto text = displayTextView();
        // Received text starts 7 points further in than own text. The 10 taken off the height is
        // what bubbleFrame() added, so the text view gets its measured text height plus 16.
        text->setFrame(
            integral(ui::Rect(r.origin.x + 14 + (own ? 0 : 7), r.origin.y + 12, r.size.width - 28, r.size.height - 10)));
        // The text wraps at the width it was measured in: the view is wider than the text by
        // the bubble's inner margin, and wrapping in that margin too would leave fewer lines
        // than the bubble was made for (an empty end under a long text).
        text->setTextContainerInset({0, 0, 0, std::max(0.0, text->frame().width() - maximumTextWidth())});
        if (auto voice = animationVoiceImageView()) {
            ui::Size s = voice->frame().size;
            double x = own ? r.origin.x + r.size.width - 20 - s.width : r.origin.x + 20;
            voice->setFrame(ui::Rect(x, 17, s.width, s.height));
        }
        auto duration = voiceDurationLabel();
        // The label keeps its size and lies outside the bubble, on the side facing the middle of
        // the row; the alignment pushes its text up against the bubble.
        ui::Size ds = duration->frame().size;
        duration->setTextAlignment(own ? ui::TextAlignment::Right : ui::TextAlignment::Left);
        duration->setFrame(ui::Rect(own ? r.origin.x - ds.width : r.origin.x + r.size.width, 15, ds.width, ds.height));
        auto dot = voiceUnreadDotImageView();
        ui::Size dotSize = dot->frame().size;
        // For a received bubble at x 0 and 100 wide, the 10-point dot goes to x 80, one dot width
        // inside the edge; an own bubble mirrors this on its left.
        double dotX = own ? r.origin.x + dotSize.width : r.origin.x + r.size.width - 2 * dotSize.width;
        // A voice bubble runs from y 8 to 48; the dot's y is 20 + 5 - 2 = 23, which puts its
        // middle at 28, that of the bubble.
        dot->setFrame(ui::Rect(dotX, r.size.height / 2 + dotSize.height / 2 - 2, dotSize.width, dotSize.height));
        emotionImageView()->setFrame(r);

        if (hasRevealRequest()) {
            // The card is made when first needed and then reused; its frame and buttons are set
            // again on each layout below.
            if (!specialView_) {
                specialView_ = TQChatSpecialChooseView::initWithFrame(ui::Rect(0, 0, r.size.width, 110));
                addSubview(specialView_);
            }
            // As wide as the bubble, and never narrower than its two choices: a short request
            // would squeeze them out of their pills. A wider card keeps to the bubble's side.
            const double cardWidth = std::max(r.size.width, TQChatSpecialChooseView::minimumWidth());
            const double cardX = own ? r.maxX() - cardWidth : r.origin.x;
            specialView_->setFrame(ui::Rect(cardX, r.origin.y + r.size.height + 10, cardWidth, 110));
            auto show = specialView_->showButton();
            auto hide = specialView_->hidenButton();
            if (own && show && hide) {
                // The asker's own request keeps its card, but nothing there answers it.
                show->setEnabled(false);
                hide->setEnabled(false);
            } else if (show && hide) {
                auto self = std::static_pointer_cast<XHMessageBubbleView>(shared_from_this());
                // A received request can be answered only while isSpecial is set; otherwise both
                // buttons are disabled.
                show->setEnabled(m.isSpecial());
                hide->setEnabled(m.isSpecial());
                if (m.isSpecial()) {
                    show->addTarget(self, &XHMessageBubbleView::firstButtonAction, ui::ControlEvent::TouchUpInside);
                    hide->addTarget(self, &XHMessageBubbleView::secondButtonAction, ui::ControlEvent::TouchUpInside);
                }
            }
        }
    } else if (type == XHMessageMediaTypePhoto || type == XHMessageMediaTypeVideo ||
               type == XHMessageMediaTypeLocalPosition) {
        auto photo = bubblePhotoImageView();
        photo->setFrame(ui::Rect(r.origin.x - 2, 0, r.size.width, r.size.height));
        ui::Rect pb = photo->bounds();
        auto play = videoPlayImageView();
        play->sizeToFit();
        play->setCenter({pb.width() / 2, pb.height() / 2});
        // In a location photo view, 119 + 10 = 129 high, the label runs from y 82 to 122, 7 above
        // the lower edge.
        geolocationsLabel()->setFrame(ui::Rect(11, pb.height() - 47, pb.width() - 20, 40));
    }
    // The card branch runs for text, voice and emotion only, so this also hides a card left from
    // an earlier message when a photo takes its place.
    if (specialView_) specialView_->setHidden(!hasRevealRequest());
}

// Passes on the message shown at the time of the press, not the one that was shown when the target
// was added.
void XHMessageBubbleView::firstButtonAction(const std::shared_ptr<ui::Button>& button) {
    if (auto d = bubbleViewDelegate()) d->bubbleViewSelectSpecialViewFirstButoon(*this, message_, button);
}

void XHMessageBubbleView::secondButtonAction(const std::shared_ptr<ui::Button>& button) {
    if (auto d = bubbleViewDelegate()) d->bubbleViewSelectSpecialViewSecondButoon(*this, message_, button);
}
