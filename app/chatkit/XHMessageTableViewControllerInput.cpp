// The input side of the message list: input modes, the bar following the keyboard, the
// panels sliding in under the bar, the bar growing with its text, and the panels' taps.
#include <algorithm>
#include <cmath>

#include "app/chatkit/XHKeyboardControl.h"
#include "app/chatkit/XHMessageTableViewController.h"
#include "platform/foundation/DispatchQueue.h"

// Registers the keyboard handlers on the table view, so the table must exist by now; without one
// nothing is installed. Each handler holds the controller weakly and looks the bar up again when
// it runs, so it does nothing once either is gone. allowsPanToDismissKeyboard_ is read here once:
// without it the handlers that track a dragging finger are not set at all.
void XHMessageTableViewController::installKeyboardHandlers() {
    auto table = messageTableView();
    if (!table) return;
    std::weak_ptr<XHMessageTableViewController> weak = self();
    if (allowsPanToDismissKeyboard_) {
        auto follow = [weak](ui::Point point) {
            auto me = weak.lock();
            // While a panel is open the bar belongs to the panel, so a moving keyboard must not
            // drag it along.
            if (!me || me->textViewInputViewType_ != XHInputViewTypeText) return;
            auto bar = me->messageInputView();
            if (!bar) return;
            ui::Point inView = me->view()->convertPointFromView(point, nullptr);
            // The point's y is taken as the edge the bar stands on. With a bar 44 high and a point
            // at 500, the bar's top goes to 456.
            ui::Rect f = bar->frame();
            bar->setFrame(ui::Rect(f.origin.x, inView.y - f.height(), f.width(), f.height()));
        };
        XHKeyboardControl::setKeyboardDidScrollToPoint(*table, follow);
        XHKeyboardControl::setKeyboardWillSnapBackToPoint(*table, follow);
        // Rests the bar on the view's bottom edge. The table's inset is not touched here; the
        // will-change handler below sets it.
        XHKeyboardControl::setKeyboardWillBeDismissed(*table, [weak] {
            auto me = weak.lock();
            auto bar = me ? me->messageInputView() : nullptr;
            if (!bar) return;
            ui::Rect f = bar->frame();
            bar->setFrame(ui::Rect(f.origin.x, me->view()->frame().height() - f.height(), f.width(), f.height()));
        });
    }
    // Moves the bar with the keyboard's own duration and options, so that the two travel together.
    // Opening a panel also sends the keyboard away, and the mode check leaves the bar to the
    // panel's animation then.
    XHKeyboardControl::setKeyboardWillChange(
        *table, [weak](ui::Rect keyboardRect, ui::AnimationOptions options, double duration, bool showing) {
            auto me = weak.lock();
            if (!me || me->textViewInputViewType_ != XHInputViewTypeText) return;
            ui::View::animate(duration, 0, options, [weak, keyboardRect, showing] {
                auto c = weak.lock();
                auto bar = c ? c->messageInputView() : nullptr;
                if (!bar) return;
                auto root = c->view();
                const double V = root->frame().height();
                ui::Rect f = bar->frame();
                double keyboardY = root->convertRectFromView(keyboardRect, nullptr).origin.y;
                // The second term stops the bar at the view's bottom once the keyboard is lower
                // than that. With V 600 and a bar 44 high, a keyboard top at 350 gives y 306, and
                // one at 600 or below gives 556.
                double y = std::min(keyboardY - f.height(), V - f.height());
                bar->setFrame(ui::Rect(f.origin.x, y, f.width(), f.height()));
                // The inset covers the whole strip from the bar's top to the view's bottom, 600 -
                // 306 = 294 in that case. It is set before the scroll so that the scroll works
                // with the new inset.
                c->setTableViewInsetsWithBottomValue(V - y);
                if (showing) c->scrollToBottomAnimated(false);
                // A panel the keyboard came up over (faded, still in place) goes down with the
                // keyboard, as the bar does; left there, it would sit over the lowered bar.
                if (!showing) c->closePanelsLeftUnderTheKeyboard();
            });
        });
    // Panels fade only after the keyboard has come up, so they do not vanish in plain sight while
    // it is still rising. Only their alpha changes; their frames stay raised until
    // closePanelsLeftUnderTheKeyboard lowers them.
    XHKeyboardControl::setKeyboardDidChange(*table, [weak](bool shown) {
        auto me = weak.lock();
        auto bar = me ? me->messageInputView() : nullptr;
        auto field = bar ? bar->inputTextView() : nullptr;
        if (!field || !field->isFirstResponder() || !shown || me->textViewInputViewType_ != XHInputViewTypeText) return;
        me->shareMenuView()->setAlpha(0);
        me->emotionManagerView()->setAlpha(0);
    });
    // Gives up the focus together with the keyboard, so the field is not left first responder with
    // no keyboard showing.
    XHKeyboardControl::setKeyboardDidHide(*table, [weak] {
        auto me = weak.lock();
        auto bar = me ? me->messageInputView() : nullptr;
        if (auto field = bar ? bar->inputTextView() : nullptr) field->resignFirstResponder();
    });
}

// Reads the stored weak pointers directly, so a panel that does not exist is passed over. A panel
// whose top is at V or lower is already off screen and is left as it is.
void XHMessageTableViewController::closePanelsLeftUnderTheKeyboard() {
    const double V = view()->frame().height();
    for (const std::shared_ptr<ui::View>& panel :
         {std::static_pointer_cast<ui::View>(shareMenuView_.lock()), std::static_pointer_cast<ui::View>(emotionManagerView_.lock())}) {
        if (!panel || panel->frame().origin.y >= V) continue;
        ui::Rect f = panel->frame();
        panel->setFrame(ui::Rect(f.origin.x, V, f.width(), f.height()));
        panel->setAlpha(0);
    }
}

// Opens the panel of the current input mode, or closes it when hide is true, and then seats the
// bar. Callers that open a panel set textViewInputViewType_ first, because the block picks the
// panel by it. In text mode no panel moves and the bar goes to the bottom.
void XHMessageTableViewController::layoutOtherMenuViewHiden(bool hide) {
    auto bar = messageInputView();
    if (!bar) return;
    // With a panel's mode already set, the keyboard handler ignores the keyboard this sends away,
    // and only the animation below moves the bar.
    if (auto field = bar->inputTextView()) field->resignFirstResponder();
    std::weak_ptr<XHMessageTableViewController> weak = self();
    ui::View::animate(kPanelAnimationDuration, 0, ui::AnimationOptionNone, [weak, hide] {
        auto me = weak.lock();
        auto bar = me ? me->messageInputView() : nullptr;
        if (!bar) return;
        const double V = me->view()->frame().height();
        ui::Rect barFrame = bar->frame();
        // Holds the frame of the panel handled last. The branches below close one panel before
        // opening the other, so it ends as the open panel's frame; in the reverse order it would
        // hold the closed one, at V, and the bar would drop to the bottom.
        std::optional<ui::Rect> reference;
        auto close = [&](const std::shared_ptr<ui::View>& panel) {
            ui::Rect f = panel->frame();
            panel->setFrame(ui::Rect(f.origin.x, V, f.width(), f.height()));
            panel->setAlpha(0);
            reference = panel->frame();
        };
        auto open = [&](const std::shared_ptr<ui::View>& panel) {
            ui::Rect f = panel->frame();
            panel->setFrame(ui::Rect(f.origin.x, V - f.height(), f.width(), f.height()));
            panel->setAlpha(1);
            reference = panel->frame();
        };
        const uint64_t mode = me->textViewInputViewType_;
        if (hide) {
            if (mode == XHInputViewTypeEmotion) close(me->emotionManagerView());
            if (mode == XHInputViewTypeShareMenu) close(me->shareMenuView());
        } else if (mode == XHInputViewTypeShareMenu) {
            close(me->emotionManagerView());
            open(me->shareMenuView());
        } else if (mode == XHInputViewTypeEmotion) {
            close(me->shareMenuView());
            open(me->emotionManagerView());
        }
        // With V 600, a panel 216 high and a bar 44 high, the panel opens at 384, the bar goes to
        // 340 and the inset becomes 260. On hiding, the bar goes to 556 and the inset is 44.
        double y = (hide || !reference) ? V - barFrame.height() : reference->origin.y - barFrame.height();
        bar->setFrame(ui::Rect(barFrame.origin.x, y, barFrame.width(), barFrame.height()));
        me->setTableViewInsetsWithBottomValue(V - y);
        me->scrollToBottomAnimated(false);
    });
}

// Height the text needs at the field's present width, rounded up so that the bar grows by whole
// points.
double XHMessageTableViewController::getTextViewContentH(const ui::TextView& textView) const {
    return std::ceil(textView.sizeThatFits(textView.frame().size).height);
}

// Resizes the bar by the difference between the content height now and the one last recorded.
// inputTextViewDidBeginEditing records the first height; starting from 0, the first change would
// add the full content height to the bar.
void XHMessageTableViewController::layoutAndAnimateMessageInputTextView(const std::shared_ptr<ui::TextView>& textView) {
    auto bar = messageInputView();
    if (!textView || !bar) return;
    const double max = XHMessageInputView::maxHeight();
    const double content = getTextViewContentH(*textView);
    const double prev = previousTextViewContentHeight_;
    const bool shrinking = content < prev;
    // Shrinking is let through even for an empty field, as after a send. Growth needs some text
    // and a recorded height that is not yet at the maximum.
    if (shrinking || (prev != max && !textView->text().empty())) {
        // The second term caps growth. If the maximum were 120, going from 100 to 140 would give
        // min(40, 20) = 20, and falling from 120 to 80 would give min(-40, 0) = -40.
        const double change = std::min(content - prev, max - prev);
        if (change != 0) {
            std::weak_ptr<XHMessageTableViewController> weak = self();
            ui::View::animate(kGrowthAnimationDuration, [weak, change, shrinking] {
                auto me = weak.lock();
                auto bar = me ? me->messageInputView() : nullptr;
                auto table = me ? me->messageTableView() : nullptr;
                if (!bar || !table) return;
                me->setTableViewInsetsWithBottomValue(table->contentInset().bottom + change);
                me->scrollToBottomAnimated(false);
                // The text view is adjusted before the bar shrinks but after it grows, so in both
                // directions this happens while the bar has the larger of its two heights.
                if (shrinking) bar->adjustTextViewHeightBy(change);
                ui::Rect f = bar->frame();
                // Top and height change by opposite amounts, which keeps the bottom edge still: a
                // bar at 556, 44 high, growing by 20 goes to 536 and 64, and still ends at 600.
                bar->setFrame(ui::Rect(0, f.origin.y - change, f.width(), f.height() + change));
                if (!shrinking) bar->adjustTextViewHeightBy(change);
            });
            // Recorded at once, outside the animation block, so that the next keystroke measures
            // from the new height and does not add the same change again.
            previousTextViewContentHeight_ = std::min(content, max);
        }
    }
    // Past the last line the bar can show, the text view itself keeps the typing point in sight.
}

// Only a text message empties the field; after other kinds the typed draft stays.
void XHMessageTableViewController::finishSendMessageWithBubbleMessageType(int64_t mediaType) {
    if (mediaType != XHMessageMediaTypeText) return;
    auto bar = messageInputView();
    auto field = bar ? bar->inputTextView() : nullptr;
    if (!field) return;
    field->setText("");
    // Automatic enabling greys the return key while the field is empty. It is off during the
    // clearing and returns 0.1 seconds later, with reloadInputViews making the keyboard take up
    // the setting.
    field->setEnablesReturnKeyAutomatically(false);
    std::weak_ptr<XHMessageTextView> weakField = field;
    fnd::DispatchQueue::main()->asyncAfter(0.1, [weakField] {
        if (auto f = weakField.lock()) {
            f->setEnablesReturnKeyAutomatically(true);
            f->reloadInputViews();
        }
    });
}

// ---- the input bar's events ----

void XHMessageTableViewController::inputTextViewWillBeginEditing(XHMessageTextView&) {
    // Must be set before the keyboard moves, since the keyboard handlers return early in other
    // modes and the bar would stay where a panel had put it.
    textViewInputViewType_ = XHInputViewTypeText;
}

void XHMessageTableViewController::inputTextViewDidBeginEditing(XHMessageTextView& textView) {
    // Zero means not measured yet. Later edits keep the recorded height, which follows the bar's
    // current size.
    if (previousTextViewContentHeight_ == 0) previousTextViewContentHeight_ = getTextViewContentH(textView);
}

void XHMessageTableViewController::didChangeSendVoiceAction(bool changed) {
    // In keyboard mode the bar gives up the keyboard itself and the keyboard handler moves it.
    if (changed && textViewInputViewType_ != XHInputViewTypeText) layoutOtherMenuViewHiden(true);
}

// Turning the emotion panel off only focuses the field: inputTextViewWillBeginEditing then
// switches to text mode, and the keyboard handlers take over the bar.
void XHMessageTableViewController::didSendFaceAction(bool sendFace) {
    if (sendFace) {
        textViewInputViewType_ = XHInputViewTypeEmotion;
        layoutOtherMenuViewHiden(false);
        return;
    }
    if (auto bar = messageInputView())
        if (auto field = bar->inputTextView()) field->becomeFirstResponder();
}

void XHMessageTableViewController::didSelectedMultipleMediaAction() {
    textViewInputViewType_ = XHInputViewTypeShareMenu;
    layoutOtherMenuViewHiden(false);
}

void XHMessageTableViewController::didSendTextAction(const std::string& text) { didSendMessageWithText(text); }

void XHMessageTableViewController::prepareRecordingVoiceActionWithCompletion(PrepareCompletion completion) {
    prepareRecordWithCompletion(std::move(completion));
}
void XHMessageTableViewController::didStartRecordingVoiceAction() { startRecord(); }
void XHMessageTableViewController::didFinishRecoingVoiceAction() { finishRecorded(); }
void XHMessageTableViewController::didCancelRecordingVoiceAction() { cancelRecord(); }
void XHMessageTableViewController::didDragOutsideAction() { resumeRecord(); }
void XHMessageTableViewController::didDragInsideAction() { pauseRecord(); }

// ---- the panels' taps ----

void XHMessageTableViewController::didSelecteEmotion(const XHEmotionPtr& emotion, const ui::IndexPath&) {
    if (emotion && !emotion->emotionPath.empty()) didSendEmotionMessageWithEmotion(emotion->emotionPath);
}

// This button sends the field's text, by the same path as didSendTextAction; with no field an
// empty string is passed.
void XHMessageTableViewController::didSelectEmotionStoreButton(const std::shared_ptr<ui::Button>&) {
    auto bar = messageInputView();
    auto field = bar ? bar->inputTextView() : nullptr;
    didSendMessageWithText(field ? field->text() : std::string());
}

// The index alone decides, and the item is ignored. Items 0 and 1 pass their index on as the
// picker's source type, 2 and 3 do nothing without a delegate, and useSkill's answer is not used.
void XHMessageTableViewController::didSelecteShareMenuItem(const XHShareMenuItemPtr&, int64_t index) {
    switch (index) {
        case 0: showPhotoPickerWithSourceType(0); break;
        case 1: showPhotoPickerWithSourceType(1); break;
        case 2:
            if (auto d = delegate()) d->useSkill();
            break;
        case 3:
            if (auto d = delegate()) d->askForShowThemself();
            break;
        default: break;
    }
}
