/*
 * Declares the single-line text field, its delegate and its border styles. The field is both a
 * control, which gives it touches, events and responder state, and a text input, through which the
 * keyboard types into it and reads its settings. The delegate can veto the beginning and end of
 * editing and each typed change, and is told when editing has begun or ended. Appearance setters
 * request a redraw; the keyboard settings are only stored until they are read.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/control/Control.h"
#include "platform/ui/input/TextInput.h"
#include "platform/ui/input/TextRange.h"
#include "platform/ui/input/ViewHandle.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextTypes.h"

namespace ui {

// Declared ahead because the delegate's methods take the field by reference.
class TextField;

// Every method is optional; the field holds its delegate weakly.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    // Asked before the field becomes first responder; false leaves it as it was.
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    // Called once the field is first responder and any clearing on begin is done, but before the
    // notification and the control event.
    virtual void textFieldDidBeginEditing(TextField&) {}
    // Asked while the field is still first responder; false keeps the edit going.
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    // The range counts UTF-16 units, not bytes, in the text before the change. An insertion has
    // length 0 and a deletion has an empty replacement.
    virtual bool shouldChangeCharactersInRange(TextField&, TextRange /*range*/, const std::string& /*replacement*/) {
        return true;
    }
    // Called when the return key is pressed, unless the key is disabled because the field is
    // empty.
    virtual bool textFieldShouldReturn(TextField&) { return true; }
    virtual bool textFieldShouldClear(TextField&) { return true; }
};

// Line and Bezel are drawn alike, as a one-point black rectangle; None also drops the side padding
// of the text.
enum class TextBorderStyle { None, Line, Bezel, RoundedRect };

// One line of editable text. Typing (through the keyboard) sends the did-change notification
// and the editing-changed event; text set by code sends neither.
class TextField : public Control, public TextInput {
public:
    // Each of these is posted with the field's handle, not the field itself, as the sender.
    static constexpr const char* kTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
    static constexpr const char* kTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";
    static constexpr const char* kTextDidChangeNotification = "UITextFieldTextDidChangeNotification";

    explicit TextField(Rect frame = {});

    const std::string& text() const { return text_; }
    // Bypasses the delegate as well, so a limit enforced in shouldChangeCharactersInRange does not
    // apply to text set here.
    void setText(std::string t) { text_ = std::move(t); setNeedsDisplay(); }
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string p) { placeholder_ = std::move(p); setNeedsDisplay(); }
    Font font() const { return font_; }
    void setFont(Font f) { font_ = f; setNeedsDisplay(); }
    Color textColor() const { return textColor_; }
    void setTextColor(Color c) { textColor_ = c; setNeedsDisplay(); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) { alignment_ = a; setNeedsDisplay(); }
    TextBorderStyle borderStyle() const { return border_; }
    void setBorderStyle(TextBorderStyle b) { border_ = b; setNeedsDisplay(); }
    // Secure entry: the text is shown as one dot a character (what is typed stays in text()).
    bool isSecureTextEntry() const { return secure_; }
    // Changes only what is drawn; editing still works on the real text.
    void setSecureTextEntry(bool s) { secure_ = s; setNeedsDisplay(); }
    // What the field shows of its text: the text itself, or its dots under secure entry.
    std::string displayedText() const;
    void setKeyboardType(KeyboardType k) { keyboardType_ = k; }
    KeyboardType keyboardType() const override { return keyboardType_; }
    void setReturnKeyType(ReturnKeyType r) { returnKeyType_ = r; }
    ReturnKeyType returnKeyType() const override { return returnKeyType_; }
    // With this set, returnKeyPressed does nothing while the text is empty.
    void setEnablesReturnKeyAutomatically(bool e) { autoReturn_ = e; }
    bool enablesReturnKeyAutomatically() const override { return autoReturn_; }
    void setInputView(std::shared_ptr<View> v) { inputView_ = std::move(v); }
    std::shared_ptr<View> inputView() const override { return inputView_; }
    void setInputAccessoryView(std::shared_ptr<View> v) { accessory_ = std::move(v); }
    std::shared_ptr<View> inputAccessoryView() const override { return accessory_; }
    bool clearsOnBeginEditing() const { return clearsOnBegin_; }
    // Takes effect the next time editing begins, not on an edit already under way.
    void setClearsOnBeginEditing(bool c) { clearsOnBegin_ = c; }
    // True from the moment the field becomes first responder until it has resigned, so it is
    // already true in textFieldDidBeginEditing and already false in textFieldDidEndEditing.
    bool isEditing() const { return editing_; }

    // Held weakly, so the owner must keep the delegate alive; once it is gone, the field acts as
    // if it had none.
    void setDelegate(std::weak_ptr<TextFieldDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    // The object this field's notifications carry (observe with it as the sender).
    const std::shared_ptr<ViewHandle>& notificationObject();

    // Overridable geometry and placeholder drawing.
    virtual Rect textRectForBounds(Rect bounds) const;
    // This and the placeholder's rect follow textRectForBounds by default, so overriding that one
    // moves all three.
    virtual Rect editingRectForBounds(Rect bounds) const { return textRectForBounds(bounds); }
    virtual Rect placeholderRectForBounds(Rect bounds) const { return textRectForBounds(bounds); }
    virtual void drawPlaceholderInRect(GraphicsContext& context, Rect rect);
    virtual void drawTextInRect(GraphicsContext& context, Rect rect);

    // ---- responder and typing ----
    bool canBecomeFirstResponder() const override { return isEnabled(); }
    // Returns true at once when already first responder, without repeating callbacks or clearing
    // the text. The field must be owned by a shared_ptr.
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // Adds to the end of the text, except that a lone "\n" acts as the return key.
    void insertText(const std::string& text) override;
    // Removes the last whole code point, so a character stored in several bytes is not split.
    void deleteBackward() override;
    // Does not resign by itself; a delegate or target that wants editing to end must do so.
    void returnKeyPressed() override;
    bool hasText() const override { return !text_.empty(); }

    void drawRect(GraphicsContext& context, Rect rect) override;
    bool hasCustomDrawing() const override { return true; }

protected:
    // A tap anywhere inside starts editing; the location is not used.
    void didTapInside(Point location) override;

private:
    // The single path for keyboard edits: asks the delegate, changes the text, then announces it.
    void replace(TextRange range, const std::string& replacement);
    void postNotification(const char* name);

    std::string text_, placeholder_;
    Font font_ = Font::systemFont(17);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    TextBorderStyle border_ = TextBorderStyle::None;
    bool secure_ = false;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    bool autoReturn_ = false;
    bool clearsOnBegin_ = false;
    bool editing_ = false;
    // Owned by the field, unlike the delegate.
    std::shared_ptr<View> inputView_, accessory_;
    std::weak_ptr<TextFieldDelegate> delegate_;
    // Empty until notificationObject is first called.
    std::shared_ptr<ViewHandle> handle_;
};

using TextFieldPtr = std::shared_ptr<TextField>;

}  // namespace ui
