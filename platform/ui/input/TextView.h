#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/input/TextInput.h"
#include "platform/ui/input/TextRange.h"
#include "platform/ui/input/ViewHandle.h"
#include "platform/ui/text/DataDetector.h"
#include "platform/ui/scroll/ScrollView.h"
#include "platform/ui/text/AttributedString.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextTypes.h"

namespace ui {

class TextView;
class TextLayout;

// Every method is optional; the text view holds its delegate weakly.
class TextViewDelegate : public virtual ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
    // A replacement of exactly "\n" is the return (Send) key.
    virtual bool shouldChangeTextInRange(TextView&, TextRange /*range*/, const std::string& /*replacementText*/) {
        return true;
    }
    virtual void textViewDidChange(TextView&) {}
    virtual void textViewDidChangeSelection(TextView&) {}
};


// Wrapping, scrollable text, clipped to its bounds. Typing goes in at the cursor (replacing the
// selection); the content size grows with the wrapped text and can be observed. The typing point
// stays in sight: every edit, becoming first responder and, while editing, every change of the
// frame scroll the caret's line into view; the user may still drag back through the text.
class TextView : public ScrollView, public TextInput {
public:
    static constexpr const char* kTextDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification";
    static constexpr const char* kTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";
    static constexpr const char* kTextDidChangeNotification = "UITextViewTextDidChangeNotification";

    struct DetectedData {
        DataDetectorTypes type;
        TextRange range;
        std::string text;
    };

    explicit TextView(Rect frame = {});

    const std::string& text() const { return text_; }
    void setText(std::string t);
    const std::optional<AttributedString>& attributedText() const { return attributed_; }
    void setAttributedText(std::optional<AttributedString> t);
    Font font() const { return font_; }
    void setFont(Font f) { font_ = f; textChanged(); }
    Color textColor() const { return textColor_; }
    void setTextColor(Color c) { textColor_ = c; setNeedsDisplay(); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) { alignment_ = a; setNeedsDisplay(); }
    bool isEditable() const { return editable_; }
    void setEditable(bool e) { editable_ = e; }
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool s) { selectable_ = s; }
    TextRange selectedRange() const { return selection_; }
    void setSelectedRange(TextRange r);
    EdgeInsets textContainerInset() const { return containerInset_; }
    void setTextContainerInset(EdgeInsets e) { containerInset_ = e; textChanged(); }
    // Scrolls the line of the range's end into view.
    void scrollRangeToVisible(TextRange range);
    // The caret at the end of the selection, in content coordinates: its x, the top and the
    // height of its line.
    Rect caretRect() const;
    void setReturnKeyType(ReturnKeyType r) { returnKeyType_ = r; }
    ReturnKeyType returnKeyType() const override { return returnKeyType_; }
    void setEnablesReturnKeyAutomatically(bool e) { autoReturn_ = e; }
    bool enablesReturnKeyAutomatically() const override { return autoReturn_; }
    void setKeyboardType(KeyboardType k) { keyboardType_ = k; }
    KeyboardType keyboardType() const override { return keyboardType_; }
    void setInputView(std::shared_ptr<View> v) { inputView_ = std::move(v); }
    std::shared_ptr<View> inputView() const override { return inputView_; }
    void setInputAccessoryView(std::shared_ptr<View> v) { accessory_ = std::move(v); }
    std::shared_ptr<View> inputAccessoryView() const override { return accessory_; }
    unsigned dataDetectorTypes() const { return detectors_; }
    void setDataDetectorTypes(unsigned t) { detectors_ = t; }
    // Links, phone numbers and dates found in read-only text.
    std::vector<DetectedData> detectedData() const;

    void setDelegate(std::weak_ptr<TextViewDelegate> d);
    std::shared_ptr<TextViewDelegate> textViewDelegate() const { return textDelegate_.lock(); }
    const std::shared_ptr<ViewHandle>& notificationObject();

    // ---- responder and typing ----
    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void returnKeyPressed() override { insertText("\n"); }
    bool hasText() const override { return !text_.empty(); }

    // The height the text needs at the current width, insets included.
    double textHeight() const;
    // The given width, and the height the text needs at that width (insets included).
    Size sizeThatFits(Size size) const override;
    // While first responder: the keyboard takes this view's input view and accessory again.
    void reloadInputViews();

    void touchesEnded(const TouchList& touches, const Event& event) override;
    void drawRect(GraphicsContext& context, Rect rect) override;
    bool hasCustomDrawing() const override { return true; }

protected:
    void frameDidChange() override;

private:
    double textHeightForWidth(double width) const;
    // The text laid out for a view of `viewWidth`.
    std::shared_ptr<const TextLayout> layoutForWidth(double viewWidth) const;
    double textWidthForWidth(double viewWidth) const;
    Rect caretRectAt(long utf16Location) const;
    // Shows a line with the text's insets around it where they fit, else the line alone.
    void showLine(Rect line);
    void scrollCaretToVisible() { showLine(caretRect()); }
    // Content that shrank (or a view that grew) leaves no offset past the end.
    void keepOffsetWithinContent();
    void replace(TextRange range, const std::string& replacement);
    void textChanged();
    void postNotification(const char* name);
    AttributedString displayText() const;

    std::string text_;
    std::optional<AttributedString> attributed_;
    Font font_ = Font::systemFont(12);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    bool editable_ = true, selectable_ = true;
    TextRange selection_;
    EdgeInsets containerInset_{8, 0, 8, 0};
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    bool autoReturn_ = false;
    KeyboardType keyboardType_ = KeyboardType::Default;
    std::shared_ptr<View> inputView_, accessory_;
    unsigned detectors_ = DataDetectorTypeNone;
    std::weak_ptr<TextViewDelegate> textDelegate_;
    std::shared_ptr<ViewHandle> handle_;
};

using TextViewPtr = std::shared_ptr<TextView>;

}  // namespace ui
