/*
 * Shows the user agreement in a scrolling, read-only text view. loadView lays it out below the top
 * 64 points, viewDidLoad fills in the text, and viewWillAppear goes back to the top.
 */
#include "app/settings/TQSettingUserAgreementViewController.h"

#include "app/entry/TQUserAgreementText.h"

void TQSettingUserAgreementViewController::loadView() {
    ViewController::loadView();
    auto root = view();
    root->setBackgroundColor(ui::Color::whiteColor());
    setTitle("用户协议");
    auto text = std::make_shared<ui::TextView>(ui::Rect(0, 64, root->bounds().width(), root->bounds().height() - 64));
    text->setEditable(false);
    text->setFont(ui::Font::systemFont(14));
    text->setTextContainerInset(ui::EdgeInsets{10, 12, 10, 12});
    text->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    root->addSubview(text);
    agreementTextView_ = text;
}

void TQSettingUserAgreementViewController::viewDidLoad() {
    if (auto text = agreementTextView()) text->setText(TQUserAgreementText());
}

void TQSettingUserAgreementViewController::viewWillAppear(bool) {
    // Runs at each appearance, so a scroll position left from an earlier visit is dropped.
    if (auto text = agreementTextView()) text->setContentOffset(ui::Point(0, 0));
}
