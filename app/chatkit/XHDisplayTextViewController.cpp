/*
 * Shows the text of one message in a read-only text view. The text is filled in as soon as the
 * message is set, which makes the text view if there is none yet; the top inset is worked out at
 * each appearance from the bars in place at that time.
 */
#include "app/chatkit/XHDisplayTextViewController.h"

#include "platform/foundation/StringTable.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/input/TextView.h"

namespace {
constexpr double kTextMargin = 8;
}

void XHDisplayTextViewController::viewDidLoad() {
    XHBaseViewController::viewDidLoad();
    setTitle(fnd::localizedString("TextDetail", "TextDetail", "ParlanceString"));
}

void XHDisplayTextViewController::viewWillAppear(bool animated) {
    XHBaseViewController::viewWillAppear(animated);
    // The view lies under the status and navigation bars: start the text below them, as the
    // platform does for a scrolling view that fills a screen.
    double top = 0;
    if (auto nav = navigationController(); nav && !nav->isNavigationBarHidden())
        top = ui::Screen::mainScreen()->statusBarHeight() + nav->navigationBar()->frame().height();
    auto textView = displayTextView();
    ui::EdgeInsets inset = textView->textContainerInset();
    // Assigned afresh rather than added to the old inset, so repeated appearances do not push the
    // text down. With a status bar of 20 and a navigation bar of 44 the inset is 64 + 8 = 72; with
    // the navigation bar hidden it is 8.
    inset.top = top + kTextMargin;
    textView->setTextContainerInset(inset);
}

void XHDisplayTextViewController::setMessage(XHMessagePtr message) {
    message_ = std::move(message);
    displayTextView()->setText(message_ ? message_->text() : std::string());
}

std::shared_ptr<ui::TextView> XHDisplayTextViewController::displayTextView() {
    if (auto existing = displayTextView_.lock()) return existing;
    auto root = view();
    auto textView = std::make_shared<ui::TextView>(root->frame());
    textView->setFont(ui::Font::systemFont(16));
    textView->setTextColor(ui::Color::black());
    textView->setUserInteractionEnabled(true);
    textView->setEditable(false);
    textView->setBackgroundColor(ui::Color::clear());
    textView->setDataDetectorTypes(ui::DataDetectorTypeAll);
    root->addSubview(textView);
    displayTextView_ = textView;
    return textView;
}
