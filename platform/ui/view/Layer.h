#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/graphics/Color.h"
#include "platform/ui/view/LayerBase.h"

namespace ui {

class View;

// The drawing properties every view carries beside its geometry. Opacity is the view's alpha
// and masksToBounds its clipsToBounds: the same values seen from either side.
class Layer {
public:
    explicit Layer(View& view) : view_(view) {}
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r) { cornerRadius_ = r; }
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double w) { borderWidth_ = w; }
    Color borderColor() const { return borderColor_; }
    void setBorderColor(Color c) { borderColor_ = c; }
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool m) { masksToBounds_ = m; }
    double opacity() const;
    void setOpacity(double o);

    Color shadowColor() const { return shadowColor_; }
    void setShadowColor(Color c) { shadowColor_ = c; }
    double shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(double o) { shadowOpacity_ = o; }
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size s) { shadowOffset_ = s; }
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double r) { shadowRadius_ = r; }

    // Attached drawables, painted above the view's own content and below its subviews.
    const std::vector<std::shared_ptr<LayerBase>>& sublayers() const { return sublayers_; }
    void addSublayer(const std::shared_ptr<LayerBase>& layer);
    void insertSublayer(const std::shared_ptr<LayerBase>& layer, size_t index);
    void removeSublayer(const LayerBase* layer);

    // Layer animations under a key; adding under a used key replaces the old one.
    void addAnimation(const std::shared_ptr<LayerAnimationBase>& animation, const std::string& key);
    std::shared_ptr<LayerAnimationBase> animationForKey(const std::string& key) const;
    void removeAnimation(const std::string& key);
    void removeAllAnimations();
    const std::map<std::string, std::shared_ptr<LayerAnimationBase>>& animations() const { return animations_; }

    void setNeedsDisplay();

private:
    View& view_;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    Color borderColor_ = Color::black();
    bool masksToBounds_ = false;
    Color shadowColor_ = Color::black();
    double shadowOpacity_ = 0;
    Size shadowOffset_{0, -3};
    double shadowRadius_ = 3;
    std::vector<std::shared_ptr<LayerBase>> sublayers_;
    std::map<std::string, std::shared_ptr<LayerAnimationBase>> animations_;
};

}  // namespace ui
