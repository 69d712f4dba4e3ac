/*
 * Runs a chat input bar: it builds the buttons, the text field and the hold-to-talk button when
 * the bar first enters a superview, then turns taps, typing and touches into calls on its
 * delegate. Flags and style therefore have to be settled before the bar is added. Text mode and
 * voice mode share one spot: the field and the hold button lie in the same frame and swap alpha.
 * While voice mode is on, the typed text waits in inputedText_. A press on the hold button moves
 * through isRecording_ and isCancelled_, which decide whether a release ends a recording or calls
 * off one still being prepared.
 */
#include "app/chatkit/XHMessageInputView.h"

#include <algorithm>

#include "app/chatkit/XHMessageInputViewText.h"
#include "platform/ui/app/Device.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/input/TextRange.h"

// Create bars through here: the constructor skips setup(), and the build step later needs
// shared_from_this(), which works only on an object owned by a shared_ptr.
std::shared_ptr<XHMessageInputView> XHMessageInputView::initWithFrame(ui::Rect frame) {
    auto bar = std::make_shared<XHMessageInputView>(frame);
    bar->setup();
    return bar;
}

XHMessageInputView::XHMessageInputView(ui::Rect frame) : ui::ImageView(frame) {}

// The field is only weakly held here, so it may already be gone; if it is still alive, its
// delegate is cleared so it cannot call back into a bar being destroyed.
XHMessageInputView::~XHMessageInputView() {
    inputedText_.reset();
    if (auto field = inputTextView_.lock()) field->setDelegate({});
}

double XHMessageInputView::maxLines() {
    return ui::Device::currentDevice()->userInterfaceIdiom() == ui::UserInterfaceIdiom::Phone ? 3.0 : 8.0;
}

// Sets the defaults only and creates no views, which leaves a caller time to change them before
// the bar is added to a superview.
void XHMessageInputView::setup() {
    setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    setOpaque(true);
    setUserInteractionEnabled(true);
    allowsSendVoice_ = allowsSendMultiMedia_ = allowsSendFace_ = true;
    style_ = XHMessageInputViewStyleFlat;
}

// Also runs on removal, when newSuperview is null, and then does nothing.
void XHMessageInputView::willMoveToSuperview(const std::shared_ptr<ui::View>& newSuperview) {
    // Built once: moving the bar again must not stack a second set of buttons and fields.
    if (newSuperview && !built_) setupMessageInputViewBarWithStyle(style_);
}

// Either image may be null, in which case that state gets no background. The 36 by 36 frame is
// provisional: the bar sets the real one on each button it makes.
std::shared_ptr<ui::Button> XHMessageInputView::createButtonWithImage(ui::ImagePtr image, ui::ImagePtr hlImage) {
    auto button = std::make_shared<ui::Button>(ui::Rect(0, 0, 36, 36), ui::Button::Type::Custom);
    if (image) button->setBackgroundImage(image, ui::ControlState::Normal);
    if (hlImage) button->setBackgroundImage(hlImage, ui::ControlState::Highlighted);
    return button;
}

// Lays the bar out once from its current width. With all three buttons, the flat style, W = 320
// and side = 36, voice sits at 8, the field runs from 50 to 234, the face button starts at 240 and
// the more button at 276.
void XHMessageInputView::setupMessageInputViewBarWithStyle(int64_t style) {
    built_ = true;
    auto self = std::static_pointer_cast<XHMessageInputView>(shared_from_this());
    const double W = frame().width();
    const double side = textViewLineHeight();
    // The left edge of the field. The voice button pushes it right by its own width plus 8, so 6
    // becomes 50 when side is 36.
    double margin = style == XHMessageInputViewStyleFlat ? 6 : 4;
    // Collects the width taken from the field by the buttons and their gaps: 44 + 44 + 48 = 136
    // for all three at side 36, leaving 184 of 320.
    double buttonsWidth = 0;
    bool anyButton = false;

    std::shared_ptr<ui::Button> voice;
    if (allowsSendVoice_) {
        voice = createButtonWithImage(ui::Image::named("chat_edit_icon_voice"), ui::Image::named("chat_edit_icon_voice_hl"));
        voice->setBackgroundImage(ui::Image::named("chat_edit_icon_jp"), ui::ControlState::Selected);
        voice->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
        voice->setTag(kVoiceTag);
        voice->setFrame(ui::Rect(8, 5, side, side));
        addSubview(voice);
        voiceChangeButton_ = voice;
        buttonsWidth += side + 8;
        margin += side + 8;
        anyButton = true;
    }
    std::shared_ptr<ui::Button> more;
    if (allowsSendMultiMedia_) {
        more = createButtonWithImage(ui::Image::named("chat_edit_icon_more"), ui::Image::named("chat_edit_icon_more_hl"));
        more->setTag(kMoreTag);
        more->setFrame(ui::Rect(W - 8 - side, 5, side, side));
        addSubview(more);
        multiMediaSendButton_ = more;
        buttonsWidth += side + 8;
        anyButton = true;
    }
    std::shared_ptr<ui::Button> face;
    if (allowsSendFace_) {
        face = createButtonWithImage(ui::Image::named("chat_edit_icon_expression"),
                                     ui::Image::named("chat_edit_icon_expression_hl"));
        face->setBackgroundImage(ui::Image::named("chat_edit_icon_jp"), ui::ControlState::Selected);
        face->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
        face->setTag(kFaceTag);
        double x = allowsSendMultiMedia_ ? W - 8 - 2 * side : 8;
        face->setFrame(ui::Rect(x, 5, side, side));
        addSubview(face);
        faceSendButton_ = face;
        buttonsWidth += side + 12;
        anyButton = true;
    }
    // One handler serves all three buttons and tells them apart by tag, so a new button needs its
    // own tag and a case in that switch.
    for (const auto& b : {voice, more, face})
        if (b) b->addTarget(self, &XHMessageInputView::messageStyleButtonClicked, ui::ControlEvent::TouchUpInside);

    // Without buttons nothing has been added to buttonsWidth, so the margin is taken off both
    // sides instead: 320 - 12 = 308 in the flat style.
    double width = anyButton ? W - buttonsWidth : W - 2 * margin;
    double y = style == XHMessageInputViewStyleFlat ? 4.5 : 3;
    auto field = XHMessageTextView::initWithFrame(ui::Rect(margin, y, width, side));
    field->setReturnKeyType(ui::ReturnKeyType::Send);
    field->setEnablesReturnKeyAutomatically(true);
    field->setPlaceHolder(kPlaceHolder);
    field->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(self));
    addSubview(field);
    inputTextView_ = field;

    if (style == XHMessageInputViewStyleFlat) {
        field->setBackgroundColor(ui::Color::clear());
        field->layer().setBorderWidth(0.65);
        field->layer().setBorderColor(ui::Color::white(0.8));
        field->layer().setCornerRadius(6);
        setBackgroundColor(ui::Color::whiteColor());
        if (auto img = ui::Image::named("input-bar-flat"))
            setImage(img->resizable(ui::EdgeInsets{2, 0, 0, 0}, ui::ImageResizingMode::Tile));
    } else {
        field->setBackgroundColor(ui::Color::whiteColor());
        if (auto img = ui::Image::named("input-bar-background"))
            setImage(img->resizable(ui::EdgeInsets{19, 3, 19, 3}, ui::ImageResizingMode::Stretch));
        ui::Rect f = field->frame();
        // One point wider than the field on each side and as tall as the bar, so the cover image
        // frames the field. It has to be added after the field to lie over it.
        auto cover = std::make_shared<ui::ImageView>(ui::Rect(f.origin.x - 1, 0, f.width() + 2, frame().height()));
        if (auto img = ui::Image::named("input-field-cover"))
            cover->setImage(img->resizable(ui::EdgeInsets{20, 12, 18, 18}, ui::ImageResizingMode::Stretch));
        cover->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        cover->setBackgroundColor(ui::Color::clear());
        addSubview(cover);
    }

    // Takes the field's exact frame and is added after it, so it can stand in for it in voice
    // mode. This frame is copied once; later height changes to the field do not reach it.
    if (allowsSendVoice_) {
        auto hold = std::make_shared<ui::Button>(field->frame(), ui::Button::Type::Custom);
        if (auto img = ui::Image::named("VoiceBtn_Black"))
            hold->setBackgroundImage(img->resizable(ui::EdgeInsets{9, 9, 9, 9}), ui::ControlState::Normal);
        if (auto img = ui::Image::named("VoiceBtn_BlackHL"))
            hold->setBackgroundImage(img->resizable(ui::EdgeInsets{9, 9, 9, 9}), ui::ControlState::Highlighted);
        hold->setTitleColor(ui::Color::darkGray(), ui::ControlState::Normal);
        hold->setTitle(std::string("按住 说话"), ui::ControlState::Normal);
        hold->setTitle(std::string("松开 结束"), ui::ControlState::Highlighted);
        // voice cannot be null here, because the same flag created it above. It is not selected
        // yet, so the hold button starts invisible.
        hold->setAlpha(voice->isSelected() ? 1 : 0);
        hold->addTarget(self, &XHMessageInputView::holdDownButtonTouchDown, ui::ControlEvent::TouchDown);
        hold->addTarget(self, &XHMessageInputView::holdDownButtonTouchUpOutside, ui::ControlEvent::TouchUpOutside);
        hold->addTarget(self, &XHMessageInputView::holdDownButtonTouchUpInside, ui::ControlEvent::TouchUpInside);
        hold->addTarget(self, &XHMessageInputView::holdDownDragOutside, ui::ControlEvent::TouchDragExit);
        hold->addTarget(self, &XHMessageInputView::holdDownDragInside, ui::ControlEvent::TouchDragEnter);
        addSubview(hold);
        holdDownButton_ = hold;
    }
}

// Puts the saved text back at most once. An empty optional means nothing was saved, while a saved
// empty string still counts. The reset keeps a later call from overwriting what has been typed
// since.
void XHMessageInputView::restoreInputedText() {
    auto field = inputTextView();
    if (!field || !inputedText_) return;
    field->setText(*inputedText_);
    inputedText_.reset();
}

void XHMessageInputView::messageStyleButtonClicked(const std::shared_ptr<ui::Button>& sender) {
    auto field = inputTextView();
    auto hold = holdDownButton();
    // Delegate calls below may drop the last outside reference to the bar; this one keeps it alive
    // until the method returns.
    auto keep = shared_from_this();
    switch (sender->tag()) {
        case kVoiceTag: {
            sender->setSelected(!sender->isSelected());
            bool selected = sender->isSelected();
            if (selected) {
                // Must be read before the field is cleared two steps below, or the draft would be
                // lost.
                inputedText_ = field ? field->text() : std::string();
                if (field) {
                    field->setText("");
                    field->resignFirstResponder();
                }
            } else {
                // The button is already unselected here, so when focus returns to the field,
                // textViewShouldBeginEditing skips its own voice-mode branch.
                restoreInputedText();
                if (field) field->becomeFirstResponder();
            }
            // The lambda captures the two views themselves, not the bar, so it stays valid even if
            // the bar goes away before the animation block is done.
            ui::View::animate(0.2, 0, ui::AnimationOptionNone, [hold, field, selected] {
                if (hold) hold->setAlpha(selected ? 1 : 0);
                if (field) field->setAlpha(selected ? 0 : 1);
            });
            if (auto d = delegate()) d->didChangeSendVoiceAction(selected);
            break;
        }
        case kFaceTag: {
            sender->setSelected(!sender->isSelected());
            bool selected = sender->isSelected();
            // Leaving voice mode for the emotions brings back the text put aside for it.
            if (auto voice = voiceChangeButton()) {
                if (voice->isSelected()) restoreInputedText();
                voice->setSelected(!selected);
            }
            ui::View::animate(0.2, 0, ui::AnimationOptionNone, [hold, field] {
                if (hold) hold->setAlpha(0);
                if (field) field->setAlpha(1);
            });
            if (auto d = delegate()) d->didSendFaceAction(selected);
            break;
        }
        case kMoreTag:
            if (auto face = faceSendButton()) face->setSelected(false);
            if (auto d = delegate()) d->didSelectedMultipleMediaAction();
            break;
        default: break;
    }
}

// Starts a press. Both flags are cleared here because the release handlers leave them as they are,
// and a value left from the last press would misroute this one.
void XHMessageInputView::holdDownButtonTouchDown() {
    isCancelled_ = false;
    isRecording_ = false;
    auto d = delegate();
    if (!d) return;
    // The delegate may hold the completion for a while; a weak reference keeps that from
    // prolonging the bar's life.
    std::weak_ptr<XHMessageInputView> weak = std::static_pointer_cast<XHMessageInputView>(shared_from_this());
    d->prepareRecordingVoiceActionWithCompletion([weak]() -> bool {
        auto bar = weak.lock();
        // Returning false tells the delegate's preparation not to go ahead: the bar is gone, or
        // the finger was lifted or dragged off before preparation finished. In that case
        // didStartRecordingVoiceAction is not called.
        if (!bar || bar->isCancelled_) return false;
        bar->isRecording_ = true;
        if (auto delegate = bar->delegate()) delegate->didStartRecordingVoiceAction();
        return true;
    });
}

void XHMessageInputView::holdDownButtonTouchUpOutside() {
    if (!isRecording_) {
        isCancelled_ = true;
        return;
    }
    if (auto d = delegate()) d->didCancelRecordingVoiceAction();
}

// A quick tap can end before the completion has run. Then there is no recording to finish, so the
// press is only marked cancelled and the delegate hears nothing.
void XHMessageInputView::holdDownButtonTouchUpInside() {
    if (!isRecording_) {
        isCancelled_ = true;
        return;
    }
    if (auto d = delegate()) d->didFinishRecoingVoiceAction();
}

void XHMessageInputView::holdDownDragOutside() {
    if (!isRecording_) {
        isCancelled_ = true;
        return;
    }
    if (auto d = delegate()) d->didDragOutsideAction();
}

// Coming back before recording has begun does not revive the press: it stays cancelled until the
// next touch down.
void XHMessageInputView::holdDownDragInside() {
    if (!isRecording_) {
        isCancelled_ = true;
        return;
    }
    if (auto d = delegate()) d->didDragInsideAction();
}

// Changes the height of the field alone, by a difference that may be negative; the bar's own frame
// is left as it is.
void XHMessageInputView::adjustTextViewHeightBy(double changeInHeight) {
    auto field = inputTextView();
    if (!field) return;
    ui::Rect f = field->frame();
    field->setFrame(ui::Rect(f.origin.x, f.origin.y, f.width(), f.height() + changeInHeight));
    // Takes the larger of two line counts, the field's own and the one worked out from the text,
    // so either can trigger the scrolling layout.
    long lines = std::max(field->numberOfLinesOfText(), XHMessageInputViewText::numberOfLines(field->text()));
    bool many = lines >= 6;
    field->setContentInset(many ? ui::EdgeInsets{4, 0, 4, 0} : ui::EdgeInsets{});
    field->setScrollEnabled(true);
    if (many) {
        double visible = field->bounds().height();
        // Brings the end of the text into view: content 140 high in a field 108 high gives an
        // offset of 32.
        field->setContentOffset({0, field->contentSize().height - visible}, true);
        long length = ui::utf16Length(field->text());
        // Targets a spot close to the end, counted in UTF-16 units: a length of 10 gives {8, 1}.
        // The clamp keeps the start from going negative for texts shorter than two units.
        field->scrollRangeToVisible(ui::TextRange{std::max(0L, length - 2), 1});
    }
}

bool XHMessageInputView::textViewShouldBeginEditing(ui::TextView& textView) {
    auto keep = shared_from_this();
    // The delegate takes an XHMessageTextView, so any other kind of text view is passed over
    // silently here, though the button states below are still reset.
    if (auto d = delegate())
        if (auto field = std::dynamic_pointer_cast<XHMessageTextView>(textView.shared_from_this()))
            d->inputTextViewWillBeginEditing(*field);
    if (auto face = faceSendButton()) face->setSelected(false);
    if (auto voice = voiceChangeButton()) {
        // Typing again ends voice mode: the field shows and holds what was put aside.
        if (voice->isSelected()) {
            // Has to happen before the button is unselected below, since that selection is what
            // shows voice mode was on.
            restoreInputedText();
            if (auto hold = holdDownButton()) hold->setAlpha(0);
            textView.setAlpha(1);
        }
        voice->setSelected(false);
    }
    return true;
}

void XHMessageInputView::textViewDidBeginEditing(ui::TextView& textView) {
    auto keep = shared_from_this();
    textView.becomeFirstResponder();
    if (auto d = delegate())
        if (auto field = std::dynamic_pointer_cast<XHMessageTextView>(textView.shared_from_this()))
            d->inputTextViewDidBeginEditing(*field);
}

void XHMessageInputView::textViewDidEndEditing(ui::TextView& textView) { textView.resignFirstResponder(); }

// Only a change that is exactly one newline counts as the send key; longer text containing
// newlines is inserted as usual. Returning false keeps the newline out of the field, even with no
// delegate. The field is not emptied here.
bool XHMessageInputView::shouldChangeTextInRange(ui::TextView& textView, ui::TextRange, const std::string& text) {
    if (text == "\n") {
        if (auto d = delegate()) d->didSendTextAction(textView.text());
        return false;
    }
    return true;
}
