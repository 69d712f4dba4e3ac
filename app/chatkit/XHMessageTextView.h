#pragma once

#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/input/TextView.h"

// The input bar's text field: a text view that draws a grey placeholder while it is empty.
class XHMessageTextView : public ui::TextView {
public:
    static std::shared_ptr<XHMessageTextView> initWithFrame(ui::Rect frame);
    explicit XHMessageTextView(ui::Rect frame);
    ~XHMessageTextView() override;

    void awakeFromNib() override { setup(); }

    const std::string& placeHolder() const { return placeHolder_; }
    // A placeholder longer than a line is cut to a line less eight characters and ends in "...".
    void setPlaceHolder(const std::string& placeHolder);
    ui::Color placeHolderTextColor() const { return placeHolderTextColor_; }
    void setPlaceHolderTextColor(ui::Color color);

    // 33 characters a line on the phone, 109 on larger screens.
    static long maxCharactersPerLine();
    static long numberOfLinesForMessage(const std::string& text);
    long numberOfLinesOfText() const { return numberOfLinesForMessage(text()); }

    void drawRect(ui::GraphicsContext& context, ui::Rect rect) override;

private:
    void setup();
    void didReceiveTextDidChangeNotification();

    std::string placeHolder_;
    ui::Color placeHolderTextColor_ = ui::Color::lightGray();
    fnd::NotificationCenter::TokenPtr textObservation_;
};
