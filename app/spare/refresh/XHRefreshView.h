#pragma once

#include <memory>

#include "app/spare/refresh/XHRefreshCircleView.h"
#include "platform/ui/widgets/Label.h"

// The pull-down header: the arc, the state line and the last-refresh line.
class XHRefreshView : public ui::View {
public:
    explicit XHRefreshView(ui::Rect frame = {});

    const std::shared_ptr<XHRefreshCircleView>& refreshCircleView();
    const std::shared_ptr<ui::Label>& stateLabel();
    const std::shared_ptr<ui::Label>& timeLabel();

    void layoutSubviews() override;

private:
    std::shared_ptr<XHRefreshCircleView> refreshCircleView_;
    std::shared_ptr<ui::Label> stateLabel_;
    std::shared_ptr<ui::Label> timeLabel_;
};
