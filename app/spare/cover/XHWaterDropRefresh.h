#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/Timer.h"
#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/graphics/BezierPath.h"
#include "platform/ui/layer/BasicAnimation.h"
#include "platform/ui/layer/ShapeLayer.h"
#include "platform/ui/widgets/ImageView.h"

// A refresh control driven by a pull distance: a ball on a string that rises and stretches
// into a drop as the pull grows. At the trigger distance it snaps back in 0.02-s steps, plays
// the refresh sound, fires its event and spins until the host stops the refresh.
class XHWaterDropRefresh : public ui::View {
public:
    static constexpr double kTickInterval = 0.02;
    static constexpr double kWidth = 30;
    static constexpr double kHeight = 100;

    static std::shared_ptr<XHWaterDropRefresh> initWithFrame(ui::Rect frame);
    explicit XHWaterDropRefresh(ui::Rect frame);
    ~XHWaterDropRefresh() override;

    double radius = 5;
    double maxOffset = 70;
    double deformationLength = 0.4;
    double offsetHeight = 20;
    ui::ImagePtr refreshCircleImage;
    std::function<void()> handleRefreshEvent;

    bool isRefreshing() const { return isRefresh_; }
    float currentOffset() const { return currentOffset_; }
    // The host's adjusted scroll offset: 0 at rest, negative while pulled. Ignored while
    // refreshing.
    void setCurrentOffset(float offset);

    void startRefreshAnimation();
    void stopRefresh();

    // A new path of the drop for a pull below the trigger distance.
    ui::BezierPath createPathWithOffset(float pull) const;
    // The string under the drop for a pull.
    ui::Rect stringRectWithOffset(float pull) const;

    const std::shared_ptr<ui::ShapeLayer>& shapeLayer() const { return shapeLayer_; }
    const std::shared_ptr<ui::ShapeLayer>& lineLayer() const { return lineLayer_; }
    const std::shared_ptr<ui::ImageView>& refreshView() const { return refreshView_; }
    bool isSnappingBack() const { return timer_ != nullptr; }

    void privateSetCurrentOffset(float offset);
    void resetWater();
    void animationDidStop(const std::shared_ptr<ui::BasicAnimation>& animation, bool finished);

    static ui::Color dropColor(double alpha) { return ui::Color::rgb(222, 216, 211, alpha); }

private:
    void setup();
    void redraw(float pull);
    void trigger();
    std::shared_ptr<ui::BasicAnimation> fade(double from, double to, double begin);

    bool isRefresh_ = false;
    float currentOffset_ = 0;
    std::shared_ptr<ui::ShapeLayer> shapeLayer_;
    std::shared_ptr<ui::ShapeLayer> lineLayer_;
    std::shared_ptr<ui::ImageView> refreshView_;
    std::shared_ptr<fnd::Timer> timer_;
    uint64_t fadeCount_ = 0;
};
