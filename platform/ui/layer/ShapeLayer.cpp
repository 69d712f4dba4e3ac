/*
 * Draws a filled and stroked path with the animations kept under its keys. Each draw samples them
 * at the current media time on top of the stored properties, which the animations never change.
 * Adding an animation starts its clock, and it later takes itself out of the map or is removed by
 * key.
 */
#include "platform/ui/layer/ShapeLayer.h"

#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/view/View.h"

namespace ui {

ShapeLayer::~ShapeLayer() {
    // Dropped silently: the owner is going away, nobody waits for these callbacks.
    animations_.clear();
}

void ShapeLayer::changed() {
    if (auto v = ownerView()) v->setNeedsDisplay();
}

void ShapeLayer::addAnimation(const std::shared_ptr<BasicAnimation>& animation, const std::string& key) {
    if (!animation) return;
    auto old = animationForKey(key);
    // Stored before the old animation is told, so its stop callback already finds the new one.
    // Adding the same animation again just restarts it.
    animations_[key] = animation;
    if (old && old != animation) old->wasRemoved();
    // The layer owns the animation, which stores this callback, so strong pointers would form a
    // cycle.
    std::weak_ptr<LayerBase> weakSelf = weak_from_this();
    std::weak_ptr<BasicAnimation> weakAnimation = animation;
    animation->attach([weakSelf, weakAnimation, key] {
        auto self = std::static_pointer_cast<ShapeLayer>(weakSelf.lock());
        if (self && self->animationForKey(key) == weakAnimation.lock()) self->animations_.erase(key);
    });
    changed();
}

std::shared_ptr<BasicAnimation> ShapeLayer::animationForKey(const std::string& key) const {
    auto it = animations_.find(key);
    // The cast holds because addAnimation() is the only place that fills the map.
    return it == animations_.end() ? nullptr : std::static_pointer_cast<BasicAnimation>(it->second);
}

void ShapeLayer::removeAnimation(const std::string& key) {
    auto it = animations_.find(key);
    if (it == animations_.end()) return;
    auto a = it->second;
    // Erased before wasRemoved(), whose stop callback may change this map.
    animations_.erase(it);
    a->wasRemoved();
}

void ShapeLayer::removeAllAnimations() {
    // Moved out first so that stop callbacks can add animations without disturbing the loop.
    auto all = std::move(animations_);
    animations_.clear();
    for (auto& [key, a] : all) a->wasRemoved();
}

void ShapeLayer::draw(GraphicsContext& g) {
    if (isHidden()) return;
    LayerAnimationEffect effect = evaluateAnimations(animations_, opacity_, mediaTime());
    double opacity = effect.opacity ? *effect.opacity : opacity_;
    if (opacity <= 0) return;
    Rect f = frame();
    g.saveState();
    // Rotation and scale act about the frame's centre. A frame at (10, 20) of size 40 by 60 moves
    // the origin to (30, 50), then back by (20, 30), so the path starts at the frame's corner.
    g.translate(f.x() + f.width() / 2, f.y() + f.height() / 2);
    if (effect.rotation != 0) g.rotate(effect.rotation);
    if (effect.scale != 1) g.scaleBy(effect.scale, effect.scale);
    g.translate(-f.width() / 2, -f.height() / 2);
    g.setAlpha(g.alpha() * opacity);
    if (!fillColor_.isClear()) {
        g.setFillColor(fillColor_);
        g.fillPath(path_);
    }
    if (!strokeColor_.isClear() && lineWidth_ > 0) {
        // A copy takes the layer's line settings, leaving path_ unchanged.
        BezierPath stroke = path_;
        stroke.setLineWidth(lineWidth_);
        stroke.setLineCap(lineCap_);
        stroke.setLineJoin(lineJoin_);
        g.setStrokeColor(strokeColor_);
        g.strokePath(stroke);
    }
    g.restoreState();
}

}  // namespace ui
