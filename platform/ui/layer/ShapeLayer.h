#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/ui/graphics/BezierPath.h"
#include "platform/ui/graphics/Color.h"
#include "platform/ui/layer/BasicAnimation.h"
#include "platform/ui/view/LayerBase.h"

namespace ui {

// A vector shape attached to a view's layer: its path (in the shape layer's own coordinates,
// whose origin is the frame's origin) filled and stroked. Rotation animations turn it about
// the centre of its frame.
class ShapeLayer : public LayerBase {
public:
    static std::shared_ptr<ShapeLayer> make() { return std::make_shared<ShapeLayer>(); }
    ~ShapeLayer() override;

    const BezierPath& path() const { return path_; }
    void setPath(BezierPath p) { path_ = std::move(p); changed(); }
    Color fillColor() const { return fillColor_; }
    void setFillColor(Color c) { fillColor_ = c; changed(); }  // clear: no fill
    Color strokeColor() const { return strokeColor_; }
    void setStrokeColor(Color c) { strokeColor_ = c; changed(); }  // clear: no stroke
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double w) { lineWidth_ = w; changed(); }
    LineCap lineCap() const { return lineCap_; }
    void setLineCap(LineCap c) { lineCap_ = c; changed(); }
    LineJoin lineJoin() const { return lineJoin_; }
    void setLineJoin(LineJoin j) { lineJoin_ = j; changed(); }
    double opacity() const { return opacity_; }
    void setOpacity(double o) { opacity_ = o; changed(); }

    void addAnimation(const std::shared_ptr<BasicAnimation>& animation, const std::string& key);
    std::shared_ptr<BasicAnimation> animationForKey(const std::string& key) const;
    void removeAnimation(const std::string& key);
    void removeAllAnimations();

    void draw(GraphicsContext& context) override;

private:
    void changed();
    BezierPath path_;
    Color fillColor_ = Color::black();
    Color strokeColor_ = Color::clear();
    double lineWidth_ = 1;
    LineCap lineCap_ = LineCap::Butt;
    LineJoin lineJoin_ = LineJoin::Miter;
    double opacity_ = 1;
    std::map<std::string, std::shared_ptr<LayerAnimationBase>> animations_;
};

}  // namespace ui
