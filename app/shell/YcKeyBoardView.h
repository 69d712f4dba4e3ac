#pragma once

#include <memory>
#include <string>

#include "platform/ui/input/TextView.h"
#include "platform/ui/view/View.h"
#include "platform/ui/widgets/Label.h"

class YcKeyBoardView;

// Both operations are required.
class YcKeyBoardViewDelegate {
public:
    virtual ~YcKeyBoardViewDelegate() = default;
    // Send was pressed on a text that is not all spaces.
    virtual void keyBoardViewHide(YcKeyBoardView& bar, const std::shared_ptr<ui::TextView>& textView) = 0;
    // Send was pressed on an empty text or one made only of spaces.
    virtual void returnKeyNoticeAction() = 0;
};

// The comment input bar: a white bar with a one-line text view and a placeholder; the send
// key never inserts a line break, and the bar grows upwards to two lines once the text is
// wider than the text view. Its owner places it and moves it with the keyboard.
class YcKeyBoardView : public ui::View, public ui::TextViewDelegate {
public:
    static constexpr double kFontSize = 20;

    // initWithFrame: builds the bar; the text view's delegate is the bar itself.
    static std::shared_ptr<YcKeyBoardView> initWithFrame(ui::Rect frame);
    explicit YcKeyBoardView(ui::Rect frame);

    const std::shared_ptr<ui::TextView>& textView() const { return textView_; }
    const std::shared_ptr<ui::Label>& placeholderLabel() const { return placeholderLabel_; }
    // Held weakly: the owner keeps the bar.
    std::shared_ptr<YcKeyBoardViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<YcKeyBoardViewDelegate> d) { delegate_ = std::move(d); }
    const std::string& placeholdString() const { return placeholdString_; }
    void setPlaceholdString(std::string text);
    double textViewWidth() const { return textViewWidth_; }
    bool isChange() const { return isChange_; }
    bool reduce() const { return reduce_; }
    ui::Rect originalKey() const { return originalKey_; }
    ui::Rect originalText() const { return originalText_; }

    void initTextView(ui::Rect frame);

    // The send filter: a replacement of exactly "\n" is the send key and is never inserted.
    bool shouldChangeTextInRange(ui::TextView& textView, ui::TextRange range, const std::string& replacementText) override;
    // After every typed change (owners that set the text in code call it themselves).
    void textViewDidChange(ui::TextView& textView) override;
    // The height of a text view showing two whole lines of the bar's text.
    static double twoLineTextHeight(const ui::TextView& textView);

private:
    std::shared_ptr<ui::TextView> textView_;
    std::shared_ptr<ui::Label> placeholderLabel_;
    std::weak_ptr<YcKeyBoardViewDelegate> delegate_;
    std::string placeholdString_;
    double textViewWidth_ = 0;
    bool isChange_ = false;
    bool reduce_ = false;
    ui::Rect originalKey_, originalText_;
};
