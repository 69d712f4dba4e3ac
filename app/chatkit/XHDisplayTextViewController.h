#pragma once

#include <memory>

#include "app/chatkit/XHBaseViewController.h"
#include "app/chatkit/XHMessage.h"

namespace ui {
class TextView;
}

// The whole text of one message, read-only, with links, phone numbers, addresses and dates
// tappable.
class XHDisplayTextViewController : public XHBaseViewController {
public:
    static constexpr const char* kClassName = "XHDisplayTextViewController";
    std::string className() const override { return kClassName; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    const XHMessagePtr& message() const { return message_; }
    void setMessage(XHMessagePtr message);
    // Made on first use and added to the view.
    std::shared_ptr<ui::TextView> displayTextView();

private:
    XHMessagePtr message_;
    std::weak_ptr<ui::TextView> displayTextView_;
};
