/*
 * Manages the sublayers and keyed animations attached to a view, and passes opacity and redraw
 * requests on to that view. Each attached sublayer holds a weak link to its view, which
 * removeFromSuperlayer follows back to the list. Sublayer changes request a redraw; adding or
 * removing animations does not.
 */
#include "platform/ui/view/Layer.h"

#include <algorithm>

#include "platform/ui/view/View.h"

namespace ui {

double Layer::opacity() const { return view_.alpha(); }
void Layer::setOpacity(double o) { view_.setAlpha(o); }

void Layer::addSublayer(const std::shared_ptr<LayerBase>& layer) { insertSublayer(layer, sublayers_.size()); }

void Layer::insertSublayer(const std::shared_ptr<LayerBase>& layer, size_t index) {
    if (!layer) return;
    layer->removeFromSuperlayer();
    // The link works only if the view is already held by a shared_ptr; otherwise owner_ stays
    // empty.
    layer->owner_ = view_.weak_from_this();
    // The index is clamped after detaching, since the layer may have come from this same list:
    // moving a in [a, b, c] to index 3 clamps to 2 and gives [b, c, a].
    sublayers_.insert(sublayers_.begin() + long(std::min(index, sublayers_.size())), layer);
    view_.setNeedsDisplay();
}

void Layer::removeSublayer(const LayerBase* layer) {
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](auto& l) { return l.get() == layer; });
    if (it == sublayers_.end()) return;
    (*it)->owner_.reset();
    sublayers_.erase(it);
    view_.setNeedsDisplay();
}

void Layer::addAnimation(const std::shared_ptr<LayerAnimationBase>& animation, const std::string& key) {
    if (!animation) return;
    auto old = animationForKey(key);
    animations_[key] = animation;
    // The map already holds the new animation when the old one is told. Adding the same object
    // again skips wasRemoved but still calls wasAdded.
    if (old && old != animation) old->wasRemoved();
    animation->wasAdded(view_.weak_from_this(), key);
}

std::shared_ptr<LayerAnimationBase> Layer::animationForKey(const std::string& key) const {
    auto it = animations_.find(key);
    return it == animations_.end() ? nullptr : it->second;
}

void Layer::removeAnimation(const std::string& key) {
    auto it = animations_.find(key);
    if (it == animations_.end()) return;
    // This copy keeps the animation alive after the erase, and wasRemoved then runs with the key
    // already free.
    auto a = it->second;
    animations_.erase(it);
    a->wasRemoved();
}

void Layer::removeAllAnimations() {
    // Moving the map out first lets a wasRemoved callback add or remove animations without
    // disturbing the loop.
    auto all = std::move(animations_);
    animations_.clear();
    for (auto& [key, a] : all) a->wasRemoved();
}

void Layer::setNeedsDisplay() { view_.setNeedsDisplay(); }

void LayerBase::removeFromSuperlayer() {
    if (auto v = owner_.lock()) v->layer().removeSublayer(this);
    owner_.reset();
}

}  // namespace ui
