#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/control/BarButtonItem.h"
#include "platform/ui/control/DatePicker.h"
#include "platform/ui/control/Toolbar.h"
#include "platform/ui/input/TextField.h"
#include "platform/ui/scroll/ScrollView.h"

class KJTextFieldDelegate {
public:
    virtual ~KJTextFieldDelegate() = default;
    // After every typed change, once the field has validated itself.
    virtual void textFieldDidChangeState() {}
};

// The form text field of the entry and settings screens: validates itself on every typed
// change (required, e-mail), chains the fields of its superview with a Previous / Next / Done
// toolbar above the keyboard, keeps itself visible above the keyboard inside an enclosing
// scroll view, and can be a date or time field edited with a date picker.
// Make one in code with create(); a field from a scene factory runs setup in awakeFromNib.
class KJTextField : public ui::TextField {
public:
    static constexpr const char* kDefaultDateFormat = "MM/dd/yy";
    static constexpr double kKeyboardMargin = 22;
    // The bundle's main string table (resources/Localizable.json).
    static constexpr const char* kStringTable = "Localizable";
    // Longer than any address can be: such a text is no e-mail (and the pattern stays cheap).
    static constexpr size_t kMaxEmailLength = 254;

    // initWithFrame: with the set-up done.
    static std::shared_ptr<KJTextField> create(ui::Rect frame);
    explicit KJTextField(ui::Rect frame = {});
    ~KJTextField() override;

    void awakeFromNib() override;
    void setup();

    bool required() const { return required_; }
    void setRequired(bool r) { required_ = r; }
    bool isEmailField() const { return isEmailField_; }
    void setEmailField(bool e) { isEmailField_ = e; }
    bool isDateField() const { return isDateField_; }
    void setDateField(bool d) { isDateField_ = d; }
    bool isTimeField() const { return isTimeField_; }
    void setTimeField(bool t) { isTimeField_ = t; }
    // "MM/dd/yy" when unset.
    std::string dateFormat() const { return dateFormat_.value_or(kDefaultDateFormat); }
    void setDateFormat(std::optional<std::string> format) { dateFormat_ = std::move(format); }
    void setDateFieldWithFormat(const std::string& format);
    bool isValid() const { return isValid_; }
    // Held weakly: the screen that owns the form.
    std::shared_ptr<KJTextFieldDelegate> KJDelegate() const { return delegate_.lock(); }
    void setKJDelegate(std::weak_ptr<KJTextFieldDelegate> d) { delegate_ = std::move(d); }
    // The fields of this form in order (their tags are their indexes).
    std::vector<std::shared_ptr<KJTextField>> textFields() const;
    const std::shared_ptr<ui::Toolbar>& toolbar() const { return toolbar_; }
    const ui::BarButtonItemPtr& previousBarButton() const { return previousBarButton_; }
    const ui::BarButtonItemPtr& nextBarButton() const { return nextBarButton_; }
    std::shared_ptr<ui::ScrollView> scrollView() const { return scrollView_.lock(); }
    void setScrollView(const std::shared_ptr<ui::ScrollView>& s) { scrollView_ = s; }
    bool keyboardIsShown() const { return keyboardIsShown_; }
    ui::Size keyboardSize() const { return keyboardSize_; }
    bool isDoneCommand() const { return isDoneCommand_; }
    void setDoneCommand(bool d) { isDoneCommand_ = d; }
    bool isToolBarCommand() const { return isToolBarCommand_; }
    void setToolbarCommand(bool t) { isToolBarCommand_ = t; }
    bool hasScrollView() const { return hasScrollView_; }
    bool invalid() const { return invalid_; }
    // The date picker while this is a date or time field being edited.
    std::shared_ptr<ui::DatePicker> datePicker() const { return std::dynamic_pointer_cast<ui::DatePicker>(inputView()); }

    void layoutSubviews() override;
    void markTextFieldsWithTagInView(const std::shared_ptr<ui::View>& view);
    void setEnabled(bool enabled) override;
    // Called after every validation and enabling; the look belongs to subclasses.
    virtual void setNeedsAppearance() {}
    bool validate();

    void doneButtonIsClicked(const ui::BarButtonItemPtr& sender);
    void nextButtonIsClicked(const ui::BarButtonItemPtr& sender);
    void previousButtonIsClicked(const ui::BarButtonItemPtr& sender);
    void becomeActive(const std::shared_ptr<KJTextField>& field);
    void setBarButtonNeedsDisplayAtTag(int tag);

    void selectInputView(KJTextField& field);
    void datePickerValueChanged(const std::shared_ptr<ui::DatePicker>& picker);

    void scrollToField();
    void keyboardDidShow(const fnd::Notification& notification);
    void keyboardWillHide(const fnd::Notification& notification);

    void textFieldDidBeginEditing(const fnd::Notification& notification);
    void textFieldDidEndEditing(const fnd::Notification& notification);
    void textFieldDidChange(const fnd::Notification& notification);

    // The e-mail test alone (whole text, the common RFC 5322 pattern).
    static bool isEmailAddress(const std::string& text);

private:
    void showKeyboard(ui::Size size);
    void removeKeyboardObservers();
    std::optional<size_t> ownIndex() const;

    bool required_ = false;
    bool isEmailField_ = false;
    bool isDateField_ = false;
    bool isTimeField_ = false;
    std::optional<std::string> dateFormat_;
    bool isValid_ = true;
    std::weak_ptr<KJTextFieldDelegate> delegate_;
    std::vector<std::weak_ptr<KJTextField>> textFields_;
    std::shared_ptr<ui::Toolbar> toolbar_;
    ui::BarButtonItemPtr previousBarButton_, nextBarButton_;
    std::weak_ptr<ui::ScrollView> scrollView_;
    bool keyboardIsShown_ = false;
    ui::Size keyboardSize_;
    bool isDoneCommand_ = false;
    // Done hides the keyboard a turn later than editing ends; the scroll back waits for it.
    bool scrollBackOnHide_ = false;
    bool isToolBarCommand_ = false;
    bool hasScrollView_ = false;
    bool invalid_ = false;
    bool beingEdited_ = false;
    bool setUp_ = false;
    fnd::NotificationCenter::TokenPtr keyboardDidShowNotificationObserver_, keyboardWillHideNotificationObserver_;
};
