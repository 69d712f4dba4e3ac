#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/spare/cover/XHWaterDropRefresh.h"
#include "platform/foundation/Value.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/scroll/ScrollView.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

// A profile header: a banner that moves at half speed when the list scrolls up and stretches
// and fades into a blurred copy when it is pulled down, an avatar with two lines, and the
// water drop under the avatar that starts a refresh when the list is pulled far enough. The
// host forwards four scroll events, ends a refresh with stopRefresh and hears two callbacks.
class XHPathCover : public ui::View {
public:
    static constexpr const char* kUserNameKey = "XHUserName";
    static constexpr const char* kBirthdayKey = "XHBirthday";

    static std::shared_ptr<XHPathCover> initWithFrame(ui::Rect frame);
    explicit XHPathCover(ui::Rect frame);

    // ---- settings (read afresh at every offset) ----
    double parallaxHeight = 170;
    bool isZoomingEffect = false;
    bool isLightEffect = true;
    double lightEffectPadding = 80;
    double lightEffectAlpha = 1.15;
    double showUserInfoViewOffsetHeight = 0;
    std::function<void()> handleRefreshEvent;
    std::function<void()> handleTapBackgroundImageEvent;

    // ---- content ----
    void setBackgroundImage(const ui::ImagePtr& image);
    void setBackgroundImageUrlString(const std::string&) {}  // accepted and ignored
    void setAvatarUrlString(const std::string&) {}          // accepted and ignored
    void setAvatarImage(const ui::ImagePtr& image);
    void setInfo(const fnd::Dictionary& info);

    // ---- the host's scroll view ----
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView);
    void scrollViewDidScroll(ui::ScrollView& scrollView);
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate);
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView);

    void stopRefresh();
    void refresh();
    void resetTouch();

    bool touching() const { return touching_; }
    void setTouching(bool touching);
    double offsetY() const { return offsetY_; }
    void setOffsetY(double offset);
    void setIsRefreshed(bool refreshed) { isrefreshed_ = refreshed; }

    const std::shared_ptr<ui::ImageView>& bannerImageView() const { return bannerImageView_; }
    const std::shared_ptr<ui::ImageView>& bannerImageViewWithImageEffects() const { return bannerImageViewWithImageEffects_; }
    const std::shared_ptr<ui::Button>& avatarButton() const { return avatarButton_; }
    const std::shared_ptr<ui::Label>& userNameLabel() const { return userNameLabel_; }
    const std::shared_ptr<ui::Label>& birthdayLabel() const { return birthdayLabel_; }
    const std::shared_ptr<ui::View>& bannerView() const { return bannerView_; }
    const std::shared_ptr<ui::View>& showView() const { return showView_; }
    const std::shared_ptr<XHWaterDropRefresh>& waterDropRefresh() const { return waterDropRefresh_; }

    // Private flags, readable for tests.
    bool normal() const { return normal_; }
    bool paste() const { return paste_; }
    bool hasStop() const { return hasStop_; }
    bool isRefreshed() const { return isrefreshed_; }

    void willMoveToSuperview(const std::shared_ptr<ui::View>& newSuperview) override;
    void tapGestureRecongnizerHandle();

private:
    void setup();
    void initWaterView();

    std::shared_ptr<ui::View> bannerView_;
    std::shared_ptr<ui::ImageView> bannerImageView_;
    std::shared_ptr<ui::ImageView> bannerImageViewWithImageEffects_;
    std::shared_ptr<XHWaterDropRefresh> waterDropRefresh_;
    std::shared_ptr<ui::View> showView_;
    std::shared_ptr<ui::Button> avatarButton_;
    std::shared_ptr<ui::Label> userNameLabel_;
    std::shared_ptr<ui::Label> birthdayLabel_;
    bool touching_ = false;
    double offsetY_ = 0;
    bool normal_ = false, paste_ = false, hasStop_ = false, isrefreshed_ = false;
};
