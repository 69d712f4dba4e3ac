/*
 * Draws a pull as a ball on a string and runs the refresh that a long pull starts. Offsets enter
 * through setCurrentOffset and are redrawn until the trigger distance; then a timer drives
 * resetWater, which shrinks the pull to 0, plays the sound, calls the host and starts the spinner.
 * isRefresh_ shuts out scroll offsets from the trigger until stopRefresh, which fades the spinner
 * out and the ball back in. The control must be owned by a shared_ptr before it can trigger or
 * fade.
 */
#include "app/spare/cover/XHWaterDropRefresh.h"

#include <climits>
#include <cmath>

#include "app/spare/cover/XHSoundManager.h"

std::shared_ptr<XHWaterDropRefresh> XHWaterDropRefresh::initWithFrame(ui::Rect frame) {
    auto drop = std::make_shared<XHWaterDropRefresh>(frame);
    return drop;
}

XHWaterDropRefresh::XHWaterDropRefresh(ui::Rect frame) : ui::View(frame) { setup(); }

XHWaterDropRefresh::~XHWaterDropRefresh() {
    if (timer_) timer_->invalidate();
}

void XHWaterDropRefresh::setup() {
    ui::Rect f = frame();
    setFrame(ui::Rect(f.x(), f.y(), kWidth, kHeight));
    // The string's layer is added first so that the ball is drawn over its upper end.
    lineLayer_ = ui::ShapeLayer::make();
    lineLayer_->setFillColor(dropColor(0.5));
    layer().addSublayer(lineLayer_);
    shapeLayer_ = ui::ShapeLayer::make();
    shapeLayer_->setFillColor(dropColor(1));
    shapeLayer_->setStrokeColor(ui::Color::whiteColor());
    shapeLayer_->setLineWidth(2);
    layer().addSublayer(shapeLayer_);
    privateSetCurrentOffset(0);
}

void XHWaterDropRefresh::setCurrentOffset(float offset) {
    if (isRefresh_) return;
    privateSetCurrentOffset(offset);
}

void XHWaterDropRefresh::privateSetCurrentOffset(float offset) {
    float pull = offset > 0 ? 0 : -offset;
    currentOffset_ = pull;
    // An overshoot can still be past maxOffset after a snap-back step; the timer check keeps that
    // step from triggering again.
    if (pull < maxOffset)
        redraw(pull);
    else if (!timer_)
        trigger();
}

ui::BezierPath XHWaterDropRefresh::createPathWithOffset(float pull) const {
    const double r = radius;
    const float top = static_cast<float>(bounds().height() - 20 - 2 * r - pull);
    ui::BezierPath path;
    if (pull <= 0) {
        path = ui::BezierPath::ovalInRect(ui::Rect(15 - r, top, 2 * r, 2 * r));
        return path;
    }
    const double deform = pull * deformationLength;
    // With the default settings and a pull of 20, the top rises from 70 to 50 and the bottom from
    // 80 to 68, so the ball stretches from 10 to 18.
    const float bottom = static_cast<float>(top + deform + 2 * r);
    // the upper half of the ball, from its right end over the top to its left end
    path.addArc({15, top + r}, r, 0, M_PI, false);
    if (pull < 10) {  // a blunt underside
        path.curveTo({15, bottom}, {15 - r, bottom}, {15, bottom});
        path.curveTo({15 + r, top + r}, {15, bottom}, {15 + r, bottom});
    } else {  // pulled to a point
        path.curveTo({15, bottom}, {15 - r, top + r}, {15 - r, bottom - r});
        path.curveTo({15 + r, top + r}, {15 + r, bottom - r}, {15 + r, top + r});
    }
    path.close();
    return path;
}

ui::Rect XHWaterDropRefresh::stringRectWithOffset(float pull) const {
    const float top = static_cast<float>(bounds().height() - 20 - 2 * radius - pull);
    // At a pull of 20 the string starts at 64, behind the drop's tip at 68, and ends at 100. With
    // the default sizes its lower end stays there for every pull, while its width shrinks from 2
    // at rest towards 1 at the trigger.
    const double lift = 0.2 * pull;
    const double w = 1 + (maxOffset - pull) / maxOffset;
    return ui::Rect(15 - w / 2, top + lift + 2 * radius, w, (pull - lift) + offsetHeight);
}

void XHWaterDropRefresh::redraw(float pull) {
    shapeLayer_->setPath(createPathWithOffset(pull));
    ui::Rect string = stringRectWithOffset(pull);
    lineLayer_->setPath(ui::BezierPath::rect(string));
    // The whole control narrows with the string, from a scale of 1 at rest towards 0.8; the height
    // is unchanged.
    setTransform(ui::AffineTransform::scale(0.8 + 0.2 * (string.width() - 1), 1));
    setNeedsDisplay();
}

void XHWaterDropRefresh::trigger() {
    // Set before the timer fires, so the host's scroll offsets cannot disturb the snap-back.
    isRefresh_ = true;
    setTransform(ui::AffineTransform());
    // The control owns the timer, so a strong capture in its callback would keep both alive.
    std::weak_ptr<XHWaterDropRefresh> weak = std::static_pointer_cast<XHWaterDropRefresh>(shared_from_this());
    timer_ = fnd::Timer::scheduled(kTickInterval, true, [weak] {
        if (auto self = weak.lock()) self->resetWater();
    });
    timer_->fire();
}

void XHWaterDropRefresh::resetWater() {
    // Uses the private setter because the public one ignores offsets now. A pull of 70 falls by
    // 8.75 a step and reaches 0 in eight; from 75 the ninth step would pass 0 and is clamped, so
    // the exact comparison below works.
    privateSetCurrentOffset(-(currentOffset_ - static_cast<float>(maxOffset / 8)));
    if (currentOffset_ != 0) return;
    if (timer_) {
        timer_->invalidate();
        timer_ = nullptr;
    }
    auto keep = shared_from_this();  // the host's callback may let go of the control
    XHSoundManager::sharedInstance()->playRefreshSound();
    if (handleRefreshEvent) handleRefreshEvent();
    startRefreshAnimation();
}

void XHWaterDropRefresh::startRefreshAnimation() {
    // The image is read just when the spinner is first made, so refreshCircleImage must be set
    // before the first refresh.
    if (!refreshView_) {
        refreshView_ = std::make_shared<ui::ImageView>(refreshCircleImage);
        if (refreshCircleImage) refreshView_->setFrame(ui::Rect({0, 0}, refreshCircleImage->size()));
        addSubview(refreshView_);
    }
    shapeLayer_->setOpacity(0);
    // This is the centre of the resting ball, 75 with the default sizes, so the spinner takes its
    // place.
    refreshView_->setCenter({15, bounds().height() - 20 - radius});
    // Clears an earlier rotation or fade, so a repeated call leaves a single rotation.
    refreshView_->layer().removeAllAnimations();
    refreshView_->layer().setOpacity(1);
    auto rotate = ui::BasicAnimation::withKeyPath("transform.rotation.z");
    rotate->setFromValue(0);
    rotate->setToValue(2 * M_PI);
    rotate->setDuration(1);
    rotate->setRepeatCount(INT_MAX);
    refreshView_->layer().addAnimation(rotate, "rotation");
}

std::shared_ptr<ui::BasicAnimation> XHWaterDropRefresh::fade(double from, double to, double begin) {
    auto animation = ui::BasicAnimation::withKeyPath("opacity");
    animation->setFromValue(from);
    animation->setToValue(to);
    animation->setDuration(0.2);
    // Only a delayed fade gets a begin time; animationDidStop relies on this to tell the two fades
    // apart.
    if (begin > 0) animation->setBeginTime(ui::mediaTime() + begin);
    std::weak_ptr<XHWaterDropRefresh> weak = std::static_pointer_cast<XHWaterDropRefresh>(shared_from_this());
    // The animation stores this callback, so a strong capture would make it own itself.
    std::weak_ptr<ui::BasicAnimation> weakAnimation = animation;
    animation->setStopCallback([weak, weakAnimation](bool finished) {
        auto self = weak.lock();
        auto a = weakAnimation.lock();
        if (self && a) self->animationDidStop(a, finished);
    });
    return animation;
}

void XHWaterDropRefresh::stopRefresh() {
    isRefresh_ = false;
    // each fade is added under a key of its own, so repeated stops each run both fades
    std::string n = std::to_string(++fadeCount_);
    if (refreshView_) {
        refreshView_->layer().addAnimation(fade(1, 0, 0), "fade-out-" + n);
        refreshView_->layer().setOpacity(0);
    }
    // The fade-in waits 0.2 s, the length of the fade-out. The layer's own opacity stays 0 until
    // animationDidStop sets it to 1, which keeps the ball hidden during the wait.
    shapeLayer_->addAnimation(fade(0, 1, 0.2), "fade-in-" + n);
    shapeLayer_->setOpacity(0);
}

void XHWaterDropRefresh::animationDidStop(const std::shared_ptr<ui::BasicAnimation>& animation, bool) {
    // A begin time marks the ball's fade-in; otherwise the spinner has faded out and its endless
    // rotation is removed.
    if (animation->beginTime() > 0)
        shapeLayer_->setOpacity(1);
    else if (refreshView_)
        refreshView_->layer().removeAllAnimations();
}
