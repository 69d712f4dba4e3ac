#pragma once

#include <memory>
#include <string>

namespace ui {

class View;

// A constraint as a value holder: code moves it by setting `constant`, and the owning view's
// layout pass reads it. There is no solver; whoever lays out decides what the value means.
class LayoutConstraint {
public:
    enum class Attribute { None, Left, Right, Top, Bottom, Leading, Trailing, Width, Height, CenterX, CenterY };

    LayoutConstraint() = default;
    LayoutConstraint(std::shared_ptr<View> first, Attribute attribute, double constant)
        : firstItem_(first), attribute_(attribute), constant_(constant) {}

    double constant() const { return constant_; }
    // Marks the view holding the constraint (and the first item's superview) for layout.
    void setConstant(double c);
    double multiplier() const { return multiplier_; }
    void setMultiplier(double m) { multiplier_ = m; }
    Attribute attribute() const { return attribute_; }
    std::shared_ptr<View> firstItem() const { return firstItem_.lock(); }
    std::shared_ptr<View> secondItem() const { return secondItem_.lock(); }
    void setSecondItem(const std::shared_ptr<View>& v) { secondItem_ = v; }
    bool isActive() const { return active_; }
    void setActive(bool a) { active_ = a; }
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string id) { identifier_ = std::move(id); }

    // Set by View::addConstraint.
    void setOwner(const std::shared_ptr<View>& owner) { owner_ = owner; }

private:
    std::weak_ptr<View> owner_;
    std::weak_ptr<View> firstItem_;
    std::weak_ptr<View> secondItem_;
    Attribute attribute_ = Attribute::None;
    double constant_ = 0;
    double multiplier_ = 1;
    bool active_ = true;
    std::string identifier_;
};

}  // namespace ui
