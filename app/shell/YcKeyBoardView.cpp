/*
 * Runs the comment bar by acting as its text view's delegate. Each replacement passes
 * shouldChangeTextInRange first, where a lone line break becomes a send or a notice to the
 * delegate. Changes then reach textViewDidChange, which toggles the placeholder and switches the
 * bar between its original and its two-line frame.
 */
#include "app/shell/YcKeyBoardView.h"

#include <algorithm>
#include <cmath>

#include "app/service/TextCleaning.h"
#include "platform/ui/text/TextLayout.h"
#include "platform/ui/widgets/ImageView.h"

std::shared_ptr<YcKeyBoardView> YcKeyBoardView::initWithFrame(ui::Rect frame) {
    auto bar = std::make_shared<YcKeyBoardView>(frame);
    bar->setBackgroundColor(ui::Color::whiteColor());
    // Runs after make_shared because initTextView calls shared_from_this, which needs an owner and
    // so cannot work in the constructor.
    bar->initTextView(frame);
    return bar;
}

YcKeyBoardView::YcKeyBoardView(ui::Rect frame) : ui::View(frame) {}

void YcKeyBoardView::initTextView(ui::Rect frame) {
    const double w = frame.size.width, h = frame.size.height;
    // Ten points stay free on each side; this width is also the limit at which the bar grows.
    textViewWidth_ = w - 20;
    textView_ = std::make_shared<ui::TextView>(ui::Rect(10, 4, textViewWidth_, h - 8));
    auto self = std::static_pointer_cast<YcKeyBoardView>(shared_from_this());
    textView_->setDelegate(std::weak_ptr<ui::TextViewDelegate>(std::static_pointer_cast<ui::TextViewDelegate>(self)));
    textView_->setBackgroundColor(ui::Color::whiteColor());
    textView_->layer().setBorderColor(ui::Color::gray());
    textView_->layer().setBorderWidth(1);
    textView_->layer().setCornerRadius(2);
    textView_->setFont(ui::Font::systemFont(kFontSize));
    textView_->setEnablesReturnKeyAutomatically(true);
    addSubview(textView_);

    auto line = std::make_shared<ui::ImageView>(ui::Rect(0, 0, w, 1));
    line->setImage(ui::Image::named("boundary_popular"));
    addSubview(line);

    placeholderLabel_ = std::make_shared<ui::Label>(ui::Rect(5, 0, textViewWidth_, h - 8));
    placeholderLabel_->setFont(ui::Font::systemFont(kFontSize));
    placeholderLabel_->setBackgroundColor(ui::Color::clear());
    placeholderLabel_->setText(placeholdString_);
    textView_->addSubview(placeholderLabel_);
}

void YcKeyBoardView::setPlaceholdString(std::string text) {
    placeholdString_ = std::move(text);
    // The new placeholder is stored but stays hidden while there is text; textViewDidChange shows
    // it once the text is empty.
    if (placeholderLabel_) placeholderLabel_->setText(textView_ && !textView_->text().empty() ? "" : placeholdString_);
}

bool YcKeyBoardView::shouldChangeTextInRange(ui::TextView& textView, ui::TextRange, const std::string& replacementText) {
    // Only a replacement of exactly one line break counts as send; longer text that contains
    // breaks is let through.
    if (replacementText != "\n") return true;
    auto d = delegate();
    // Spaces, invisible and control characters alone are no comment.
    if (tq::isBlankText(textView.text())) {
        if (d) d->returnKeyNoticeAction();
    } else if (d && textView_) {
        d->keyBoardViewHide(*this, textView_);
    }
    return false;
}

double YcKeyBoardView::twoLineTextHeight(const ui::TextView& textView) {
    const ui::EdgeInsets inset = textView.textContainerInset();
    // Rounded up so that the second line is not clipped: a line height of 24 with insets of 8
    // above and below gives 64.
    return std::ceil(2 * ui::Font::systemFont(kFontSize).lineHeight() + inset.top + inset.bottom);
}

void YcKeyBoardView::textViewDidChange(ui::TextView& textView) {
    if (placeholderLabel_) placeholderLabel_->setText(textView.text().empty() ? placeholdString_ : "");
    // Measured with no width limit and compared with the full width of the text view.
    const double width = ui::textSize(textView.text(), ui::Font::systemFont(kFontSize)).width;
    // isChange_ lets the bar grow once only; a second pass would save the grown frames as the
    // originals.
    if (width > textViewWidth_ && !isChange_) {
        originalKey_ = frame();
        const ui::Rect k = originalKey_;
        originalText_ = textView.frame();
        const ui::Rect t = originalText_;
        // Two whole lines of the 20-point text with the text view's insets; half the height
        // again is too little for them. The bar grows upwards by as much, its bottom edge (on
        // the keyboard) staying put.
        const double grown = std::max(t.size.height + (t.size.height * 0.5 + 4), twoLineTextHeight(textView));
        const double lift = grown - t.size.height;
        setFrame(ui::Rect(k.origin.x, k.origin.y - lift, k.size.width, k.size.height + lift));
        textView.setFrame(ui::Rect(t.origin.x, t.origin.y, t.size.width, grown));
        isChange_ = reduce_ = true;
    } else if (width <= textViewWidth_ && reduce_) {
        setFrame(originalKey_);
        textView.setFrame(originalText_);
        isChange_ = reduce_ = false;
    }
}
