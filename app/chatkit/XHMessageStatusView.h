#pragma once

#include <memory>

#include "app/chatkit/XHMessageTypes.h"
#include "platform/ui/control/ActivityIndicatorView.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/widgets/Label.h"

// Beside an own message's bubble: a spinner while sending, a retry button once sending failed,
// nothing otherwise.
class XHMessageStatusView : public ui::View {
public:
    static std::shared_ptr<XHMessageStatusView> initWithFrame(ui::Rect frame);
    explicit XHMessageStatusView(ui::Rect frame) : ui::View(frame) {}

    int64_t status() const { return status_; }
    void setStatus(int64_t status);

    const std::shared_ptr<ui::ActivityIndicatorView>& indicatorView() const { return indicatorView_; }
    const std::shared_ptr<ui::Label>& sentView() const { return sentView_; }  // a slot; none is made
    const std::shared_ptr<ui::Button>& retryButton() const { return retryButton_; }

private:
    void buildSubviews();

    int64_t status_ = XHMessageSendStatusSending;
    std::shared_ptr<ui::ActivityIndicatorView> indicatorView_;
    std::shared_ptr<ui::Label> sentView_;
    std::shared_ptr<ui::Button> retryButton_;
};
