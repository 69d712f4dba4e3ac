/*
 * Draws a placeholder while the text is empty, and asks for a redraw when the text, the
 * placeholder or its colour changes. Text changes arrive as a notification that setup subscribes
 * to and the destructor drops. Since setup calls shared_from_this, the view must already be owned
 * by a shared_ptr; that is why initWithFrame runs it after construction and the constructor does
 * not. A per-device line length limits the placeholder and also serves to estimate line counts.
 */
#include "app/chatkit/XHMessageTextView.h"

#include "app/chatkit/XHMessageInputViewText.h"
#include "platform/ui/app/Device.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/input/TextRange.h"

std::shared_ptr<XHMessageTextView> XHMessageTextView::initWithFrame(ui::Rect frame) {
    auto view = std::make_shared<XHMessageTextView>(frame);
    view->setup();
    return view;
}

XHMessageTextView::XHMessageTextView(ui::Rect frame) : ui::TextView(frame) {}

XHMessageTextView::~XHMessageTextView() {
    if (textObservation_) fnd::NotificationCenter::defaultCenter()->removeObserver(textObservation_);
}

void XHMessageTextView::setup() {
    // Keeps a repeated setup, such as awakeFromNib after initWithFrame, from adding a second
    // observer.
    if (!textObservation_) {
        std::weak_ptr<XHMessageTextView> weak = std::static_pointer_cast<XHMessageTextView>(shared_from_this());
        textObservation_ = fnd::NotificationCenter::defaultCenter()->addObserver(
            this, kTextDidChangeNotification,
            [weak](const fnd::Notification&) {
                if (auto self = weak.lock()) self->didReceiveTextDidChangeNotification();
            },
            notificationObject().get());
    }
    placeHolderTextColor_ = ui::Color::lightGray();
    setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    setScrollIndicatorInsets(ui::EdgeInsets{10, 0, 10, 8});
    setContentInset(ui::EdgeInsets{});
    setScrollEnabled(true);
    setScrollsToTop(false);
    setUserInteractionEnabled(true);
    setFont(ui::Font::systemFont(16));
    setTextColor(ui::Color::black());
    setBackgroundColor(ui::Color::whiteColor());
    setKeyboardType(ui::KeyboardType::Default);
    setReturnKeyType(ui::ReturnKeyType::Default);
    setTextAlignment(ui::TextAlignment::Left);
}

void XHMessageTextView::didReceiveTextDidChangeNotification() { setNeedsDisplay(); }

long XHMessageTextView::maxCharactersPerLine() {
    return ui::Device::currentDevice()->userInterfaceIdiom() == ui::UserInterfaceIdiom::Phone ? 33 : 109;
}

// An estimate by UTF-16 length that does not look at line breaks. On the phone 32 units give 1
// line, 33 give 2, and empty text gives 1.
long XHMessageTextView::numberOfLinesForMessage(const std::string& text) {
    return ui::utf16Length(text) / maxCharactersPerLine() + 1;
}

void XHMessageTextView::setPlaceHolder(const std::string& placeHolder) {
    if (placeHolder == placeHolder_) return;
    std::string shown = placeHolder;
    long max = maxCharactersPerLine();
    if (ui::utf16Length(placeHolder) > max) {
        // On the phone a 40-unit placeholder keeps its first 25 units, less any space at the ends,
        // plus the dots. The limit counts UTF-16 units while substr counts bytes, hence the
        // conversion.
        std::string head = placeHolder.substr(0, ui::byteOffsetOfUtf16(placeHolder, max - 8));
        shown = XHMessageInputViewText::stringByTrimingWhitespace(head) + "...";
    }
    placeHolder_ = shown;
    setNeedsDisplay();
}

void XHMessageTextView::setPlaceHolderTextColor(ui::Color color) {
    if (color == placeHolderTextColor_) return;
    placeHolderTextColor_ = color;
    setNeedsDisplay();
}

void XHMessageTextView::drawRect(ui::GraphicsContext& context, ui::Rect rect) {
    ui::TextView::drawRect(context, rect);
    if (!text().empty() || placeHolder_.empty()) return;
    ui::Rect r(10, 7, rect.width(), rect.height());
    context.drawText(placeHolder_, r, font(), placeHolderTextColor_, textAlignment(), ui::LineBreakMode::TruncateTail);
}
