/*
 * Runs a form field through its editing cycle: begin, change, end. Beginning to edit starts
 * listening for the keyboard, finds the enclosing scroll view, installs the toolbar and, for date
 * and time fields, a picker; ending validates and may fill in the current date. Each field keeps
 * its own weak list of the form's fields, built at layout, which Previous and Next walk through.
 * The toolbar buttons set flags that the end-editing and keyboard-hiding handlers read later, so
 * those flags must be set before the field gives up focus. Scrolling depends on the keyboard size
 * recorded when the keyboard appears.
 */
#include "app/shell/KJTextField.h"

#include <algorithm>
#include <regex>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/StringTable.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/RectValue.h"
#include "platform/ui/view/Window.h"

namespace {

// The common regular-expression form of an RFC 5322 address: a dot-atom or quoted local
// part, then a dotted domain or an address literal in brackets.
const char* const kEmailPattern =
    R"((?:[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*)"
    R"(|"(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21\x23-\x5b\x5d-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])*"))"
    R"(@(?:(?:[A-Za-z0-9](?:[a-z0-9-]*[A-Za-z0-9])?\.)+[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)"
    R"(|\[(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3})"
    R"((?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)"
    R"(|[A-Za-z0-9-]*[A-Za-z0-9]:(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21-\x5a\x53-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])+)\]))";

}  // namespace

// Set-up calls shared_from_this(), which does not work inside a constructor, so it runs once the
// shared pointer exists.
std::shared_ptr<KJTextField> KJTextField::create(ui::Rect frame) {
    auto field = std::make_shared<KJTextField>(frame);
    field->setup();
    return field;
}

KJTextField::KJTextField(ui::Rect frame) : ui::TextField(frame) {}

// The observers are registered under this object's address, so they must go before it does.
KJTextField::~KJTextField() {
    auto center = fnd::NotificationCenter::defaultCenter();
    center->removeObserver(this);
    removeKeyboardObservers();
}

void KJTextField::awakeFromNib() {
    ui::TextField::awakeFromNib();
    setup();
}

void KJTextField::setup() {
    // A second run would register the editing observers twice and handle each change twice.
    if (setUp_) return;
    setUp_ = true;
    auto self = std::static_pointer_cast<KJTextField>(shared_from_this());
    std::weak_ptr<KJTextField> weak = self;
    auto center = fnd::NotificationCenter::defaultCenter();
    // Passing the sender limits these observers to this field's own notifications; without it,
    // typing in one field would run the handlers of the others.
    const void* sender = notificationObject().get();
    center->addObserver(this, ui::TextField::kTextDidBeginEditingNotification,
                        [weak](const fnd::Notification& n) { if (auto s = weak.lock()) s->textFieldDidBeginEditing(n); }, sender);
    center->addObserver(this, ui::TextField::kTextDidEndEditingNotification,
                        [weak](const fnd::Notification& n) { if (auto s = weak.lock()) s->textFieldDidEndEditing(n); }, sender);
    center->addObserver(this, ui::TextField::kTextDidChangeNotification,
                        [weak](const fnd::Notification& n) { if (auto s = weak.lock()) s->textFieldDidChange(n); }, sender);

    toolbar_ = std::make_shared<ui::Toolbar>(ui::Rect(0, 0, ui::Screen::mainScreen()->size().width, ui::Toolbar::kHeight));
    // The keys' titles come from the bundle's main string table (Chinese), by their English keys.
    previousBarButton_ = ui::BarButtonItem::withTitle(fnd::localizedString("Previous", "Previous", kStringTable),
                                                      ui::BarButtonItem::Style::Bordered);
    previousBarButton_->setTarget(self, &KJTextField::previousButtonIsClicked);
    nextBarButton_ = ui::BarButtonItem::withTitle(fnd::localizedString("Next", "Next", kStringTable),
                                                  ui::BarButtonItem::Style::Bordered);
    nextBarButton_->setTarget(self, &KJTextField::nextButtonIsClicked);
    auto done = ui::BarButtonItem::withSystemItem(ui::BarButtonItem::SystemItem::Done);
    done->setTarget(self, &KJTextField::doneButtonIsClicked);
    // The flexible space takes up the free width and pushes Done to the far end.
    toolbar_->setItems({previousBarButton_, nextBarButton_,
                        ui::BarButtonItem::withSystemItem(ui::BarButtonItem::SystemItem::FlexibleSpace), done});
    // An empty list is the signal for the next layout pass to collect the form's fields.
    textFields_.clear();
}

// Fields that no longer exist are skipped, so positions here can differ from tags: if the second
// of three is gone, the third is returned at index 1 but still has tag 2.
std::vector<std::shared_ptr<KJTextField>> KJTextField::textFields() const {
    std::vector<std::shared_ptr<KJTextField>> out;
    for (auto& w : textFields_)
        if (auto f = w.lock()) out.push_back(f);
    return out;
}

void KJTextField::layoutSubviews() {
    ui::TextField::layoutSubviews();
    markTextFieldsWithTagInView(superview());
}

// Collects the direct subviews only, this field included, and does so once: a list that is not
// empty is kept. With a label, field A and field B in that order, A gets tag 0 and B tag 1. Each
// field of the form repeats this and arrives at the same numbers as long as the subviews are the
// same. The entries are weak so that the fields do not keep one another alive.
void KJTextField::markTextFieldsWithTagInView(const std::shared_ptr<ui::View>& view) {
    if (!view || !textFields_.empty()) return;
    int tag = 0;
    for (auto& v : view->subviews())
        if (auto field = std::dynamic_pointer_cast<KJTextField>(v)) {
            field->setTag(tag++);
            textFields_.push_back(field);
        }
}

void KJTextField::setEnabled(bool enabled) {
    ui::TextField::setEnabled(enabled);
    setNeedsAppearance();
}

bool KJTextField::isEmailAddress(const std::string& text) {
    if (text.size() > kMaxEmailLength) return false;
    // Compiled on the first call and reused, since building the expression on each typed change
    // would be wasteful.
    static const std::regex pattern(kEmailPattern);
    return std::regex_match(text, pattern);
}

// The result starts as valid and is recomputed in full, so an earlier failure does not linger.
// Both exits call setNeedsAppearance() after isValid_ is final, so a subclass can draw from it.
bool KJTextField::validate() {
    isValid_ = true;
    if (required_ && text().empty()) {
        isValid_ = false;
        setNeedsAppearance();
        return false;
    }
    if (isEmailField_ && !isEmailAddress(text())) isValid_ = false;
    setNeedsAppearance();
    return isValid_;
}

void KJTextField::setDateFieldWithFormat(const std::string& format) {
    isDateField_ = true;
    dateFormat_ = format;
}

// ---- editing cycle ----

void KJTextField::textFieldDidBeginEditing(const fnd::Notification&) {
    beingEdited_ = true;
    // Cleared so that showKeyboard() at the end of this method can act for the new editing
    // session; it returns at once while the flag is set.
    keyboardIsShown_ = false;
    // Keyboard notifications are not tied to one field, so a field listens only around its own
    // editing. Old observers go first, or a repeated begin would register them twice.
    removeKeyboardObservers();
    auto center = fnd::NotificationCenter::defaultCenter();
    std::weak_ptr<KJTextField> weak = std::static_pointer_cast<KJTextField>(shared_from_this());
    keyboardDidShowNotificationObserver_ = center->addObserver(
        this, ui::Keyboard::kDidShowNotification, [weak](const fnd::Notification& n) { if (auto s = weak.lock()) s->keyboardDidShow(n); });
    keyboardWillHideNotificationObserver_ = center->addObserver(
        this, ui::Keyboard::kWillHideNotification, [weak](const fnd::Notification& n) { if (auto s = weak.lock()) s->keyboardWillHide(n); });
    setBarButtonNeedsDisplayAtTag(tag());
    // A scroll view already set or found is kept. Otherwise the grandparent is tried first, for
    // fields inside a content view, and then the parent.
    if (!scrollView()) {
        auto parent = superview();
        auto grand = parent ? parent->superview() : nullptr;
        if (auto s = std::dynamic_pointer_cast<ui::ScrollView>(grand)) scrollView_ = s;
        else if (auto p = std::dynamic_pointer_cast<ui::ScrollView>(parent)) scrollView_ = p;
        hasScrollView_ = !scrollView_.expired();
    }
    selectInputView(*this);
    setInputAccessoryView(toolbar_);
    isToolBarCommand_ = false;
    // Moving to this field from another one keeps the keyboard up and tells nothing new:
    // take the keyboard as it stands.
    auto keyboard = ui::Keyboard::shared();
    if (keyboard->isVisible()) showKeyboard(keyboard->shownFrame().size);
}

void KJTextField::textFieldDidChange(const fnd::Notification&) {
    validate();
    if (auto d = KJDelegate()) d->textFieldDidChangeState();
}

void KJTextField::textFieldDidEndEditing(const fnd::Notification&) {
    // Done on an empty date or time field accepts the current moment, while leaving by Previous or
    // Next keeps it empty. With the default format, 5 March 2024 becomes "03/05/24". Time fields
    // use the same dateFormat(), so they need a format of their own to show a time.
    if ((isDateField_ || isTimeField_) && text().empty() && isDoneCommand_) {
        fnd::DateFormatter formatter(dateFormat(), fnd::TimeZone::device());
        setText(formatter.string(fnd::Date{fnd::Clock::shared().now()}));
    }
    // Comes after the fill-in, so a required date field completed by Done counts as filled.
    validate();
    // Reset so that a later end of editing without Done does not insert a date.
    isDoneCommand_ = false;
    beingEdited_ = false;
}

// ---- toolbar ----

std::optional<size_t> KJTextField::ownIndex() const {
    // Compares addresses rather than tags. No result means the list has not been built with this
    // field in it, and the buttons then do nothing.
    for (size_t i = 0; i < textFields_.size(); ++i)
        if (textFields_[i].lock().get() == this) return i;
    return std::nullopt;
}

// A button is enabled when at least one live, enabled field lies on its side. In a form of three
// with the first disabled, tag 1 gives Previous off and Next on.
void KJTextField::setBarButtonNeedsDisplayAtTag(int tag) {
    bool before = false, after = false;
    for (size_t i = 0; i < textFields_.size(); ++i) {
        auto f = textFields_[i].lock();
        if (!f || !f->isEnabled()) continue;
        if (long(i) < tag) before = true;
        if (long(i) > tag) after = true;
    }
    if (previousBarButton_) previousBarButton_->setEnabled(before);
    if (nextBarButton_) nextBarButton_->setEnabled(after);
}

void KJTextField::nextButtonIsClicked(const ui::BarButtonItemPtr&) {
    auto own = ownIndex();
    if (!own) return;
    // Disabled and vanished fields are skipped. There is no wrap-around: past the last field,
    // focus stays where it is.
    for (size_t i = *own + 1; i < textFields_.size(); ++i)
        if (auto f = textFields_[i].lock(); f && f->isEnabled()) return becomeActive(f);
}

void KJTextField::previousButtonIsClicked(const ui::BarButtonItemPtr&) {
    auto own = ownIndex();
    if (!own) return;
    // The test comes before the decrement, so starting from index 2 the loop visits 1 and 0 and
    // ends without using a wrapped unsigned index.
    for (size_t i = *own; i-- > 0;)
        if (auto f = textFields_[i].lock(); f && f->isEnabled()) return becomeActive(f);
}

void KJTextField::becomeActive(const std::shared_ptr<KJTextField>& field) {
    if (!field) return;
    // Handlers run by the focus change might release the last other reference to this field; the
    // local pointer keeps it alive until the method returns.
    auto keep = shared_from_this();
    isToolBarCommand_ = true;
    resignFirstResponder();
    field->becomeFirstResponder();
}

void KJTextField::doneButtonIsClicked(const ui::BarButtonItemPtr&) {
    auto keep = shared_from_this();
    // Both flags must be set before endEditing(): the end-editing handler reads and clears the
    // first, and keyboardWillHide() the second.
    isDoneCommand_ = true;
    scrollBackOnHide_ = true;
    endEditing(true);
    isToolBarCommand_ = true;
}

// ---- date picker ----

void KJTextField::selectInputView(KJTextField& field) {
    // Ordinary fields keep the normal keyboard. If a field is marked as both date and time, the
    // date picker wins.
    if (!field.isDateField_ && !field.isTimeField_) return;
    auto picker = std::make_shared<ui::DatePicker>();
    picker->setDatePickerMode(field.isDateField_ ? ui::DatePicker::Mode::Date : ui::DatePicker::Mode::Time);
    // The field holds the picker as its input view and the picker holds this action, so a strong
    // pointer would form a cycle and neither would be freed.
    std::weak_ptr<KJTextField> weak = std::static_pointer_cast<KJTextField>(field.shared_from_this());
    picker->addAction(
        "datePickerValueChanged",
        [weak](const std::shared_ptr<ui::Control>& sender) {
            if (auto s = weak.lock()) s->datePickerValueChanged(std::dynamic_pointer_cast<ui::DatePicker>(sender));
        },
        ui::ControlEvent::ValueChanged);
    if (!field.text().empty()) {
        fnd::DateFormatter formatter(field.dateFormat(), fnd::TimeZone::device());
        // Text that does not parse in the field's format leaves the picker at its own starting
        // date.
        if (auto date = formatter.date(field.text())) picker->setDate(*date);
    }
    field.setInputView(picker);
}

void KJTextField::datePickerValueChanged(const std::shared_ptr<ui::DatePicker>& picker) {
    // A change reported after editing has ended must not overwrite the text.
    if (!picker || !beingEdited_) return;
    fnd::DateFormatter formatter(dateFormat(), fnd::TimeZone::device());
    setText(formatter.string(picker->date()));
    validate();
}

// ---- keeping the field visible ----

void KJTextField::keyboardDidShow(const fnd::Notification& notification) {
    const fnd::Value* begin = notification.userInfo.find(ui::Keyboard::kFrameBeginUserInfoKey);
    if (!begin) return;
    // Only the size is used, so the frame from before the keyboard's movement serves as well.
    showKeyboard(ui::rectFromValue(*begin).size);
}

void KJTextField::showKeyboard(ui::Size size) {
    // The flag allows one scroll per appearance; repeated notifications do not move the form
    // again. The size is stored before scrollToField(), which reads it.
    if (!beingEdited_ || keyboardIsShown_) return;
    keyboardSize_ = size;
    scrollToField();
    keyboardIsShown_ = true;
}

void KJTextField::scrollToField() {
    auto scroll = scrollView();
    auto window = this->window();
    auto parent = superview();
    if (!scroll || !window || !parent) return;
    const ui::Size windowSize = window->frame().size;
    // The height left above keyboard, toolbar and margin. With a 568-point window, a 216-point
    // keyboard and a toolbar of 44, it is 568 - (216 + 44 + 22) = 286.
    const double visibleHeight = windowSize.height - (keyboardSize_.height + toolbar_->frame().size.height + kKeyboardMargin);
    const ui::Point bottomLeft = convertPointToView(ui::Point{0, bounds().size.height}, window);
    const double offsetY = scroll->contentOffset().y;
    const ui::Rect visible(0, -offsetY, windowSize.width, visibleHeight);
    // No movement is needed when the field's lower left corner already lies in the free area and
    // the content is not scrolled down. With a positive offset the target is worked out afresh.
    if (visible.contains(bottomLeft) && offsetY <= 0) return;
    // Puts the field's bottom edge at the end of the free height. With 286 free, a parent at y 100
    // and a field at y 200 that is 30 high, the target is 330 - 286 = 44. A field ending at 250
    // would give -36, which is raised to 0.
    const double target =
        std::max(0.0, parent->frame().origin.y + frame().origin.y + frame().size.height - visibleHeight);
    scroll->setContentOffset({0, target}, true);
}

void KJTextField::keyboardWillHide(const fnd::Notification& notification) {
    double duration = ui::Keyboard::kAnimationDuration;
    if (const fnd::Value* d = notification.userInfo.find(ui::Keyboard::kAnimationDurationUserInfoKey))
        duration = d->asDouble();
    // Taken and cleared at once, so a later hide that Done did not cause leaves the scroll
    // position alone.
    const bool back = scrollBackOnHide_;
    scrollBackOnHide_ = false;
    auto scroll = scrollView();
    ui::View::animate(duration, [&] {
        // The resting position lies above zero by the top inset: an inset of 64 gives an offset of
        // -64.
        if (back && scroll) scroll->setContentOffset({0, -scroll->contentInset().top});
    });
    keyboardIsShown_ = false;
    removeKeyboardObservers();
}

// Called from several places, so the tokens are reset after removal and a second call finds
// nothing to remove.
void KJTextField::removeKeyboardObservers() {
    auto center = fnd::NotificationCenter::defaultCenter();
    if (keyboardDidShowNotificationObserver_) center->removeObserver(keyboardDidShowNotificationObserver_);
    if (keyboardWillHideNotificationObserver_) center->removeObserver(keyboardWillHideNotificationObserver_);
    keyboardDidShowNotificationObserver_.reset();
    keyboardWillHideNotificationObserver_.reset();
}
