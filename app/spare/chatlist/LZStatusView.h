#pragma once

#include <memory>

#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

// A light red bar over a list while the messaging connection is down.
class LZStatusView : public ui::View {
public:
    static constexpr const char* kText = "会话断开，请检查网络";
    static constexpr double kHeight = 44;

    static std::shared_ptr<LZStatusView> initWithFrame(ui::Rect frame);
    explicit LZStatusView(ui::Rect frame) : ui::View(frame) {}

    const std::shared_ptr<ui::ImageView>& statusImageView();
    const std::shared_ptr<ui::Label>& statusLabel();

private:
    void setup();
    std::shared_ptr<ui::ImageView> statusImageView_;
    std::shared_ptr<ui::Label> statusLabel_;
};
