#pragma once

#include <memory>

#include "platform/ui/control/Button.h"
#include "platform/ui/widgets/Label.h"

// One cell of the share menu's grid: a 60-point square button over a 20-point title.
class XHShareMenuItemView : public ui::View {
public:
    static constexpr double kWidth = 60;
    static constexpr double kHeight = 80;

    static std::shared_ptr<XHShareMenuItemView> initWithFrame(ui::Rect frame);
    explicit XHShareMenuItemView(ui::Rect frame) : ui::View(frame) {}
    void awakeFromNib() override { setup(); }

    std::shared_ptr<ui::Button> shareMenuItemButton() const { return button_.lock(); }
    std::shared_ptr<ui::Label> shareMenuItemTitleLabel() const { return titleLabel_.lock(); }

private:
    void setup();
    std::weak_ptr<ui::Button> button_;
    std::weak_ptr<ui::Label> titleLabel_;
};
