/*
 * Implements the field's editing session, typing and drawing. Beginning and ending an edit each
 * ask the delegate first, then change the responder state, then tell the delegate, the observers,
 * the control's targets and the keyboard, in that order. Typed and deleted text both pass through
 * replace, where the delegate can refuse the change. Drawing lays the border first, then either
 * the placeholder or the text.
 */
#include "platform/ui/input/TextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/input/Keyboard.h"

namespace ui {

TextField::TextField(Rect frame) : Control(frame) {}

const std::shared_ptr<ViewHandle>& TextField::notificationObject() {
    // Made on first use and then kept, so observers can match on the same object each time. The
    // field must already be owned by a shared_ptr, or the handle would hold an empty reference for
    // good.
    if (!handle_) handle_ = std::make_shared<ViewHandle>(weak_from_this());
    return handle_;
}

void TextField::postNotification(const char* name) {
    fnd::NotificationCenter::defaultCenter()->post(name, fnd::Value(notificationObject()));
}

bool TextField::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    // Keeps the field alive to the end of the call, even if a callback drops the last outside
    // reference.
    auto keep = shared_from_this();
    auto d = delegate();
    if (d && !d->textFieldShouldBeginEditing(*this)) return false;
    // The base class can still refuse after the delegate has agreed; nothing has been changed or
    // announced by then.
    if (!Control::becomeFirstResponder()) return false;
    editing_ = true;
    // Cleared before the delegate hears of the start, so it sees the empty text. No did-change
    // notification is sent for this.
    if (clearsOnBegin_) text_.clear();
    if (d) d->textFieldDidBeginEditing(*this);
    postNotification(kTextDidBeginEditingNotification);
    sendActionsForControlEvents(ControlEvent::EditingDidBegin);
    Keyboard::shared()->inputDidBecomeFirstResponder(std::dynamic_pointer_cast<TextInput>(keep));
    setNeedsDisplay();
    return true;
}

bool TextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto keep = shared_from_this();
    auto d = delegate();
    // A delegate that answers false keeps the field first responder, and the caller gets false.
    if (d && !d->textFieldShouldEndEditing(*this)) return false;
    if (!Control::resignFirstResponder()) return false;
    editing_ = false;
    if (d) d->textFieldDidEndEditing(*this);
    postNotification(kTextDidEndEditingNotification);
    sendActionsForControlEvents(ControlEvent::EditingDidEnd);
    Keyboard::shared()->inputDidResignFirstResponder();
    setNeedsDisplay();
    return true;
}

void TextField::replace(TextRange range, const std::string& replacement) {
    auto keep = shared_from_this();
    if (auto d = delegate())
        if (!d->shouldChangeCharactersInRange(*this, range, replacement)) return;
    text_ = replaceRange(text_, range, replacement);
    setNeedsDisplay();
    postNotification(kTextDidChangeNotification);
    sendActionsForControlEvents(ControlEvent::EditingChanged);
}

void TextField::insertText(const std::string& text) {
    // Only a lone newline counts as the return key; longer text containing one is inserted as it
    // is.
    if (text == "\n") {
        returnKeyPressed();
        return;
    }
    // An empty range at the end: typing appends. For "abc" the range is {3, 0}.
    replace({utf16Length(text_), 0}, text);
}

void TextField::deleteBackward() {
    // Nothing to delete, so the delegate is not asked.
    if (text_.empty()) return;
    replace(lastCharacterRange(text_), "");
}

void TextField::returnKeyPressed() {
    auto keep = shared_from_this();
    // The return key is disabled on an empty field when this option is set, so neither delegate
    // nor targets hear of it.
    if (autoReturn_ && text_.empty()) return;
    if (auto d = delegate()) d->textFieldShouldReturn(*this);
    sendActionsForControlEvents(ControlEvent::EditingDidEndOnExit);
}

void TextField::didTapInside(Point) { becomeFirstResponder(); }

Rect TextField::textRectForBounds(Rect b) const {
    // Bordered styles leave 7 points on each side, so a field 200 wide has 186 for text.
    double pad = border_ == TextBorderStyle::None ? 0 : 7;
    return b.insetBy(pad, 0);
}

void TextField::drawPlaceholderInRect(GraphicsContext& context, Rect rect) {
    double h = font_.lineHeight();
    context.drawText(placeholder_, Rect(rect.x(), rect.midY() - h / 2, rect.width(), h), font_, Color::white(0.7),
                     alignment_, LineBreakMode::TruncateTail, 1);
}

std::string TextField::displayedText() const {
    if (!secure_) return text_;
    std::string dots;
    // Counts UTF-16 units, not bytes: "é" takes two bytes but shows one dot.
    for (long i = 0, n = utf16Length(text_); i < n; ++i) dots += "●";
    return dots;
}

void TextField::drawTextInRect(GraphicsContext& context, Rect rect) {
    std::string shown = displayedText();
    double h = font_.lineHeight();
    context.drawText(shown, Rect(rect.x(), rect.midY() - h / 2, rect.width(), h), font_, textColor_, alignment_,
                     LineBreakMode::TruncateHead, 1);
}

void TextField::drawRect(GraphicsContext& context, Rect) {
    Rect b = bounds();
    switch (border_) {
        case TextBorderStyle::RoundedRect:
            context.setFillColor(Color::whiteColor());
            context.fillPath(BezierPath::roundedRect(b, 5));
            context.setStrokeColor(Color::white(0.8));
            context.setLineWidth(0.5);
            // A stroke straddles its path, so insetting by half the line width keeps the border
            // inside the bounds.
            context.strokePath(BezierPath::roundedRect(b.insetBy(0.25, 0.25), 5));
            break;
        case TextBorderStyle::Line:
        case TextBorderStyle::Bezel:
            context.setStrokeColor(Color::black());
            context.setLineWidth(1);
            context.strokeRect(b.insetBy(0.5, 0.5));
            break;
        case TextBorderStyle::None: break;
    }
    if (text_.empty()) {
        if (!placeholder_.empty()) drawPlaceholderInRect(context, placeholderRectForBounds(b));
    } else {
        drawTextInRect(context, editing_ ? editingRectForBounds(b) : textRectForBounds(b));
    }
}

}  // namespace ui
