/*
 * Turns typing, selection and focus changes into new text, a new content size and a scroll offset.
 * Key input runs through replace(), which asks the delegate, rewrites the text, measures it again,
 * brings the caret into view and then reports the change. Measuring, caret placement and drawing
 * share one layout, chosen by view width. The text is stored as UTF-8 while selections and ranges
 * count UTF-16 units, so offsets are converted before they index the string.
 */
#include "platform/ui/input/TextView.h"

#include <algorithm>
#include <regex>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/text/DataDetector.h"
#include "platform/ui/text/TextLayout.h"
#include "platform/ui/text/TextLayoutCache.h"

namespace ui {

namespace {
// The text's own padding on each side, as the platform's text container keeps it.
constexpr double kLinePadding = 5;
}  // namespace

TextView::TextView(Rect frame) : ScrollView(frame) {
    setBackgroundColor(Color::whiteColor());
    setShowsHorizontalScrollIndicator(false);
}

// Made on first use, not in the constructor, where weak_from_this() is still empty. The handle is
// then kept, so a first call before a shared_ptr owns the view would leave it pointing at nothing
// for good.
const std::shared_ptr<ViewHandle>& TextView::notificationObject() {
    if (!handle_) handle_ = std::make_shared<ViewHandle>(weak_from_this());
    return handle_;
}

void TextView::postNotification(const char* name) {
    fnd::NotificationCenter::defaultCenter()->post(name, fnd::Value(notificationObject()));
}

// The typed pointer is kept here for the text callbacks, and the base class gets the same object
// for the scroll callbacks. An expired pointer passes null to the base.
void TextView::setDelegate(std::weak_ptr<TextViewDelegate> d) {
    textDelegate_ = d;
    ScrollView::setDelegate(std::shared_ptr<ScrollViewDelegate>(d.lock()));
}

// Puts the caret at the end and drops any attributed text. Unlike replace(), it neither asks the
// delegate nor reports a text change.
void TextView::setText(std::string t) {
    text_ = std::move(t);
    attributed_.reset();
    selection_ = {utf16Length(text_), 0};
    textChanged();
    if (isFirstResponder()) scrollCaretToVisible();
}

// Passing nullopt empties the text as well as removing the styling.
void TextView::setAttributedText(std::optional<AttributedString> t) {
    attributed_ = std::move(t);
    text_ = attributed_ ? attributed_->string() : std::string();
    selection_ = {utf16Length(text_), 0};
    textChanged();
    if (isFirstResponder()) scrollCaretToVisible();
}

void TextView::setSelectedRange(TextRange r) {
    long n = utf16Length(text_);
    // The location is clamped first so that n - location cannot be negative. In a text of 5 units,
    // {3, 10} becomes {3, 2}. The comparison comes after clamping, so a request that ends up as
    // the current selection does not call the delegate.
    r.location = std::clamp(r.location, 0L, n);
    r.length = std::clamp(r.length, 0L, n - r.location);
    if (r == selection_) return;
    selection_ = r;
    if (auto d = textViewDelegate()) d->textViewDidChangeSelection(*this);
}

AttributedString TextView::displayText() const {
    // Attributed text is used as it is: the view's font, colour and alignment apply to plain text
    // only.
    if (attributed_) return *attributed_;
    TextAttributes a;
    a.font = font_;
    a.color = textColor_;
    ParagraphStyle p;
    p.alignment = alignment_;
    return AttributedString(text_, a, p);
}

double TextView::textHeight() const { return textHeightForWidth(bounds().width()); }

double TextView::textWidthForWidth(double viewWidth) const {
    // With the default insets a 320 wide view leaves 320 - 0 - 0 - 10 = 310 for the text. The
    // floor of 1 keeps the width positive in a view without a frame.
    return std::max(1.0, viewWidth - containerInset_.left - containerInset_.right - 2 * kLinePadding);
}

std::shared_ptr<const TextLayout> TextView::layoutForWidth(double viewWidth) const {
    // Measuring, placing the caret and drawing all ask for this layout after every key: it is
    // made once per text and width, then found again.
    return TextLayoutCache::forThisThread().layoutFor(displayText(), textWidthForWidth(viewWidth), 0, 0);
}

double TextView::textHeightForWidth(double viewWidth) const {
    // Never less than one line of the font: a line of emoji alone measures shorter in the
    // fallback font, and the field must not shrink when one is typed.
    double h = text_.empty() ? font_.lineHeight() : std::max(font_.lineHeight(), layoutForWidth(viewWidth)->size().height);
    return h + containerInset_.top + containerInset_.bottom;
}

Size TextView::sizeThatFits(Size size) const { return {size.width, textHeightForWidth(size.width)}; }

void TextView::reloadInputViews() {
    if (!isFirstResponder()) return;
    Keyboard::shared()->inputDidBecomeFirstResponder(std::dynamic_pointer_cast<TextInput>(shared_from_this()));
}

// The content grows with the wrapped text; observers of the content size see it.
void TextView::textChanged() {
    setContentSize({bounds().width(), textHeight()});
    keepOffsetWithinContent();
    setNeedsDisplay();
}

void TextView::frameDidChange() {
    ScrollView::frameDidChange();
    setContentSize({bounds().width(), textHeight()});
    // A view that grows or shrinks while the user types still shows where the typing goes.
    if (isFirstResponder()) scrollCaretToVisible();
    else keepOffsetWithinContent();
}

void TextView::keepOffsetWithinContent() {
    // A scroll in progress is left to run, so the offset does not jump under the user's finger.
    if (isDragging() || isDecelerating() || isScrollAnimating()) return;
    Point offset = contentOffset();
    Point hi = maximumContentOffset();
    if (offset.y > hi.y || offset.x > hi.x) setContentOffset({std::min(offset.x, hi.x), std::min(offset.y, hi.y)});
}

// The layout is indexed by UTF-8 bytes: in an emoji followed by "a", location 2 is byte 4. The
// result is shifted by the same insets and padding as drawRect() uses, which keeps the caret on
// the drawn text.
Rect TextView::caretRectAt(long utf16Location) const {
    Rect r = layoutForWidth(bounds().width())->caretRect(static_cast<long>(byteOffsetOfUtf16(text_, utf16Location)));
    // An empty line measures in the fallback font at times; the caret is never shorter than a line.
    double height = std::max(r.height(), text_.empty() ? font_.lineHeight() : 0.0);
    return Rect(containerInset_.left + kLinePadding + r.x(), containerInset_.top + r.y(), 0, height);
}

Rect TextView::caretRect() const { return caretRectAt(selection_.location + selection_.length); }

// With a height of 100, insets of 8 and a line from 200 to 214, top is 192 and bottom is 222, so
// an offset of 0 moves to 122 while 150 stays. Each branch's condition also ensures that the
// bounds given to std::clamp are in order.
void TextView::showLine(Rect line) {
    const double h = bounds().height();
    const Point lo = minimumContentOffset(), hi = maximumContentOffset();
    const double top = line.minY() - containerInset_.top, bottom = line.maxY() + containerInset_.bottom;
    double y = contentOffset().y;
    if (bottom - top <= h) {
        // The least scrolling that shows the line with the insets around it.
        y = std::clamp(y, bottom - h, top);
    } else if (line.height() <= h) {
        // A view lower than a line and its insets: the line whole, as near the start as can be.
        y = std::clamp(lo.y, line.maxY() - h, line.minY());
    } else {
        // A line taller than the view shows its top.
        y = line.minY();
    }
    Point offset{std::clamp(contentOffset().x, lo.x, hi.x), std::clamp(y, lo.y, hi.y)};
    if (offset != contentOffset()) setContentOffset(offset);
}

void TextView::scrollRangeToVisible(TextRange range) { showLine(caretRectAt(range.location + range.length)); }

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    // Held because a callback below may release the last outside reference. It also means the view
    // must be owned by a shared_ptr, or shared_from_this() throws.
    auto keep = shared_from_this();
    auto d = textViewDelegate();
    if (d && !d->textViewShouldBeginEditing(*this)) return false;
    if (!ScrollView::becomeFirstResponder()) return false;
    scrollCaretToVisible();
    if (d) d->textViewDidBeginEditing(*this);
    postNotification(kTextDidBeginEditingNotification);
    // The keyboard comes last, so an input view or accessory set in the callbacks above is already
    // in place.
    Keyboard::shared()->inputDidBecomeFirstResponder(std::dynamic_pointer_cast<TextInput>(keep));
    return true;
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto keep = shared_from_this();
    auto d = textViewDelegate();
    // A refusal here leaves the focus and the keyboard as they were.
    if (d && !d->textViewShouldEndEditing(*this)) return false;
    if (!ScrollView::resignFirstResponder()) return false;
    if (d) d->textViewDidEndEditing(*this);
    postNotification(kTextDidEndEditingNotification);
    Keyboard::shared()->inputDidResignFirstResponder();
    return true;
}

void TextView::replace(TextRange range, const std::string& replacement) {
    auto keep = shared_from_this();
    // Asked before anything changes, so a refusal leaves text and selection untouched. The
    // delegate is fetched again after the edit, in case this call replaced it.
    if (auto d = textViewDelegate())
        if (!d->shouldChangeTextInRange(*this, range, replacement)) return;
    text_ = replaceRange(text_, range, replacement);
    attributed_.reset();
    // Replacing {2, 3} of "abcdef" by "X" gives "abXf" with the caret at 3.
    selection_ = {range.location + utf16Length(replacement), 0};
    // Must precede the scrolling: showLine() clamps to the maximum offset, and the old content
    // size could keep a newly added line out of sight.
    textChanged();
    scrollCaretToVisible();
    if (auto d = textViewDelegate()) d->textViewDidChange(*this);
    postNotification(kTextDidChangeNotification);
}

void TextView::insertText(const std::string& text) {
    // Checked here too because setEditable(false) does not give up the focus.
    if (!editable_) return;
    if (text == "\n" && autoReturn_ && text_.empty()) return;
    replace(selection_, text);
}

void TextView::deleteBackward() {
    if (!editable_) return;
    if (selection_.length > 0) {
        replace(selection_, "");
        return;
    }
    if (selection_.location == 0) return;
    // Only the text before the caret is searched for its last character. As it is a prefix, the
    // range found is valid in the whole text: with "a" and an emoji before the caret, {1, 2} is
    // removed, never half the emoji.
    std::string head = text_.substr(0, byteOffsetOfUtf16(text_, selection_.location));
    TextRange last = lastCharacterRange(head);
    replace(last, "");
}

void TextView::touchesEnded(const TouchList& touches, const Event& event) {
    // The end of a tap takes the focus and stops here; the end of a drag goes on to the scroll
    // view.
    if (editable_ && !isDragging()) {
        becomeFirstResponder();
        return;
    }
    ScrollView::touchesEnded(touches, event);
}

std::vector<TextView::DetectedData> TextView::detectedData() const {
    std::vector<DetectedData> out;
    if (editable_ || detectors_ == DataDetectorTypeNone) return out;
    // Matches start at byte offsets, so the length of the text before each one gives its UTF-16
    // location: a match at byte 3 after "é " is at location 2.
    for (const auto& m : detectData(text_, detectors_))
        out.push_back({m.type, {utf16Length(text_.substr(0, m.start)), utf16Length(m.text)}, m.text});
    return out;
}

void TextView::drawRect(GraphicsContext& context, Rect) {
    if (text_.empty()) return;
    context.drawTextLayout(*layoutForWidth(bounds().width()), Point{containerInset_.left + kLinePadding, containerInset_.top});
}

}  // namespace ui
