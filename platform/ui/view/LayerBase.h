#pragma once

#include <memory>
#include <string>

#include "platform/ui/geometry/Geometry.h"

namespace ui {

class GraphicsContext;
class View;

// A drawable attached to a view's layer (shape layers and the like subclass it). The renderer
// calls draw() after the view's own content, in the view's bounds coordinates, in the order
// the sublayers were added.
class LayerBase : public std::enable_shared_from_this<LayerBase> {
public:
    virtual ~LayerBase() = default;

    virtual void draw(GraphicsContext& context) = 0;

    Rect frame() const { return frame_; }
    void setFrame(Rect f) { frame_ = f; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool h) { hidden_ = h; }

    // The view whose layer holds this one (empty when detached).
    std::shared_ptr<View> ownerView() const { return owner_.lock(); }
    void removeFromSuperlayer();

private:
    friend class Layer;
    Rect frame_;
    bool hidden_ = false;
    std::weak_ptr<View> owner_;
};

// A running layer animation attached under a key (rotation, opacity, ...). The subclass keeps
// its own timing; the layer only owns it and tells it when it is taken off.
class LayerAnimationBase {
public:
    virtual ~LayerAnimationBase() = default;
    // Called when the animation is removed or replaced before it ran to its end.
    virtual void wasRemoved() {}
    // Called when the animation is put on the layer of `owner` under `key`; it starts here.
    virtual void wasAdded(const std::weak_ptr<View>& /*owner*/, const std::string& /*key*/) {}
};

}  // namespace ui
