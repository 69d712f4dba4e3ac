#pragma once

#include <memory>

#include "platform/ui/view/View.h"

class QLVCoinViewDelegate {
public:
    virtual ~QLVCoinViewDelegate() = default;
    // A flip has finished (before the coin records which face shows).
    virtual void doFlipTouchedAction() = 0;
};

// A round two-faced view: a tap on the face that shows flips it over to the other one.
class QLVCoinView : public ui::View {
public:
    static constexpr double kDefaultSpinTime = 1.0;

    // initWithPrimaryView:andSecondaryView:inFrame:firstView: — `displayingPrimary` tells
    // which face shows first. Call setUp after making it (faces need the shared owner).
    static std::shared_ptr<QLVCoinView> make(std::shared_ptr<ui::View> primary, std::shared_ptr<ui::View> secondary,
                                             ui::Rect frame, bool displayingPrimary);
    explicit QLVCoinView(ui::Rect frame = {}) : ui::View(frame) {}

    bool displayingPrimary() const { return displayingPrimary_; }
    double spinTime() const { return spinTime_; }
    void setSpinTime(double t) { spinTime_ = t; }
    const std::shared_ptr<ui::View>& primaryView() const { return primaryView_; }
    const std::shared_ptr<ui::View>& secondaryView() const { return secondaryView_; }
    void setPrimaryView(std::shared_ptr<ui::View> view);
    void setSecondaryView(std::shared_ptr<ui::View> view);

    // Held weakly: the delegate is the view that owns the coin.
    void setDelegate(std::weak_ptr<QLVCoinViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<QLVCoinViewDelegate> delegate() const { return delegate_.lock(); }

    void roundView(const std::shared_ptr<ui::View>& view);
    // Flips to the other face over spinTime; a finished flip tells the delegate, then toggles.
    void flipTouched();
    bool isFlipping() const { return flipping_; }

private:
    void attachFace(const std::shared_ptr<ui::View>& face);

    bool displayingPrimary_ = true;
    double spinTime_ = kDefaultSpinTime;
    bool flipping_ = false;
    std::shared_ptr<ui::View> primaryView_, secondaryView_;
    std::weak_ptr<QLVCoinViewDelegate> delegate_;
};
