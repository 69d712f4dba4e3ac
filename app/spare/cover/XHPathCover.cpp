/*
 * Builds a layered profile header and turns scroll offsets into its motion. Drag events go to
 * setTouching and offsets to setOffsetY, which places the avatar block, feeds the water drop and
 * moves, stretches and blurs the banner. After its snap-back the drop calls the handler wired by
 * initWaterView once the cover gets a superview; that marks the refresh and tells the host, which
 * later calls stopRefresh. The flags normal_, paste_, hasStop_ and isrefreshed_ carry the drag's
 * state between these calls.
 */
#include "app/spare/cover/XHPathCover.h"

#include <cmath>
#include <cstdlib>

#include "platform/kinds/image/ImageBlur.h"
#include "platform/ui/app/Device.h"
#include "platform/ui/touch/TapGestureRecognizer.h"

// setup must wait until a shared_ptr owns the cover, because it calls shared_from_this.
std::shared_ptr<XHPathCover> XHPathCover::initWithFrame(ui::Rect frame) {
    auto cover = std::make_shared<XHPathCover>(frame);
    cover->setup();
    return cover;
}

XHPathCover::XHPathCover(ui::Rect frame) : ui::View(frame) {}

void XHPathCover::setup() {
    const double W = frame().width(), H = frame().height();
    // The 66-high avatar ends a third of 100 above the bottom: with H = 300 it spans about 200.7
    // to 266.7.
    showUserInfoViewOffsetHeight = H - 100.0 / 3 - 66;

    bannerView_ = std::make_shared<ui::View>(bounds());
    bannerView_->setClipsToBounds(true);
    std::weak_ptr<XHPathCover> weak = std::static_pointer_cast<XHPathCover>(shared_from_this());
    bannerView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->tapGestureRecongnizerHandle();
    }));
    addSubview(bannerView_);

    // The image extends parallaxHeight beyond the banner above and below, which leaves room to
    // shift its centre; with H = 200 it is 540 high.
    bannerImageView_ = std::make_shared<ui::ImageView>(ui::Rect(0, -parallaxHeight, W, H + 2 * parallaxHeight));
    bannerImageView_->setContentMode(ui::ContentMode::ScaleToFill);
    bannerView_->addSubview(bannerImageView_);
    bannerImageViewWithImageEffects_ = std::make_shared<ui::ImageView>(bannerImageView_->frame());
    bannerImageViewWithImageEffects_->setAlpha(0);
    bannerView_->addSubview(bannerImageViewWithImageEffects_);

    waterDropRefresh_ = XHWaterDropRefresh::initWithFrame(ui::Rect(33, H - 100, 20, 100));
    waterDropRefresh_->refreshCircleImage = ui::Image::named("circle");
    waterDropRefresh_->offsetHeight = 20;
    addSubview(waterDropRefresh_);

    showView_ = std::make_shared<ui::View>(ui::Rect(0, showUserInfoViewOffsetHeight, W, 100));
    showView_->setBackgroundColor(ui::Color::clear());
    addSubview(showView_);

    avatarButton_ = std::make_shared<ui::Button>(ui::Rect(15, 0, 66, 66));
    showView_->addSubview(avatarButton_);

    auto makeLabel = [&](ui::Rect frame, ui::Font font) {
        auto label = std::make_shared<ui::Label>(frame);
        label->setTextColor(ui::Color::whiteColor());
        label->setBackgroundColor(ui::Color::clear());
        label->setShadowColor(ui::Color::black());
        label->setShadowOffset({0, 2});
        label->setFont(font);
        showView_->addSubview(label);
        return label;
    };
    userNameLabel_ = makeLabel(ui::Rect(93, 0, 207, 34), ui::Font::boldSystemFont(28));
    birthdayLabel_ = makeLabel(ui::Rect(93, 42, 207, 24), ui::Font::systemFont(14));
}

// ---- content ----

void XHPathCover::setBackgroundImage(const ui::ImagePtr& image) {
    // Null keeps the current picture. The blur is made once here, so scrolling just changes an
    // alpha.
    if (!image) return;
    bannerImageView_->setImage(image);
    bannerImageViewWithImageEffects_->setImage(kinds::ImageBlur::blurredImage(image, 30, ui::Color::white(1, 0.3)));
}

void XHPathCover::setAvatarImage(const ui::ImagePtr& image) {
    if (!image) return;
    avatarButton_->setImage(image, ui::ControlState::Normal);
}

void XHPathCover::setInfo(const fnd::Dictionary& info) {
    if (auto name = info.find(kUserNameKey)) userNameLabel_->setText(name->asString());
    if (auto birthday = info.find(kBirthdayKey)) birthdayLabel_->setText(birthday->asString());
}

// ---- scroll events ----

void XHPathCover::scrollViewWillBeginDragging(ui::ScrollView&) { setTouching(true); }

void XHPathCover::scrollViewDidScroll(ui::ScrollView& scrollView) { setOffsetY(scrollView.contentOffset().y); }

void XHPathCover::scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) {
    // A list that still glides counts as touched until scrollViewDidEndDecelerating.
    if (!willDecelerate) setTouching(false);
}

void XHPathCover::scrollViewDidEndDecelerating(ui::ScrollView&) { setTouching(false); }

// ---- rules ----

void XHPathCover::resetTouch() { normal_ = paste_ = hasStop_ = isrefreshed_ = false; }

void XHPathCover::setTouching(bool touching) {
    if (touching) {
        // A refresh that ended in mid-drag left hasStop_ set, so the new drag starts from cleared
        // flags. A drag that begins with normal_ still set, as during a running refresh, sets
        // paste_ instead.
        if (hasStop_) resetTouch();
        if (normal_)
            paste_ = true;
        else if (!paste_ && !waterDropRefresh_->isRefreshing())
            normal_ = true;
    } else if (!waterDropRefresh_->isRefreshing()) {
        // During a refresh the flags survive the release, and stopRefresh clears them later.
        resetTouch();
    }
    touching_ = touching;
}

void XHPathCover::setOffsetY(double offset) {
    double y = offset;
    // From system version 7 on, a raw offset of -64 counts as rest; atoi reads just the leading
    // major number.
    if (std::atoi(ui::Device::currentDevice()->systemVersion().c_str()) >= 7) y += 64;
    offsetY_ = y;

    // The avatar block stays still on the screen while the list is pulled.
    const double base = showUserInfoViewOffsetHeight;
    ui::Rect f = showView_->frame();
    // With base 200 and y = -30 the block sits at 170. While a refresh runs, or after it stopped
    // in mid-drag, this holds just while normal_ is set without paste_.
    if (y < 0 && ((!waterDropRefresh_->isRefreshing() && !hasStop_) || (normal_ && !paste_))) {
        showView_->setFrame(ui::Rect(f.x(), base + y, f.width(), f.height()));
    } else {
        // The list is back at the top after a refresh with the drag still on; from now on paste_
        // keeps the block at base.
        if (y >= 0 && normal_ && touching_ && isrefreshed_) paste_ = true;
        if (f.y() != base) showView_->setFrame(ui::Rect(f.x(), base, f.width(), f.height()));
    }

    // After a stop in mid-drag the drop gets no offsets, or a list still held past the trigger
    // distance would start another refresh at once.
    if (!hasStop_) waterDropRefresh_->setCurrentOffset(static_cast<float>(y));

    ui::Rect fb = bannerView_->frame();
    const double Hc = bounds().height();
    if (y < 0) {
        // The lower edge stays put: with Hc = 200 and y = -40 the top is -40 and the height 240.
        bannerView_->setFrame(ui::Rect(fb.x(), y, fb.width(), Hc - y));
        bannerImageView_->setCenter({bannerImageView_->center().x, bannerView_->frame().height() / 2});
        if (isZoomingEffect) {
            bannerImageView_->setCenter({bannerImageView_->center().x, bannerView_->frame().height() / 2});
            double s = 1 + std::fabs(static_cast<float>(y)) / parallaxHeight;
            bannerImageView_->setTransform(ui::AffineTransform::scale(s, s));
        }
    } else {
        if (fb.y() != 0) bannerView_->setFrame(ui::Rect(fb.x(), 0, fb.width(), Hc));
        double bannerHeight = bannerView_->frame().height();
        // At y = 100 the image moves down 50 inside a banner that has scrolled up 100, which gives
        // the half speed.
        if (y < bannerHeight) bannerImageView_->setCenter({bannerImageView_->center().x, bannerHeight / 2 + y / 2});
    }

    if (isLightEffect) {
        const double P = lightEffectPadding, A = lightEffectAlpha;
        // With the default settings, y = -40 gives 40 / 92, about 0.43; beyond -80 the alpha holds
        // at 1 / 1.15, about 0.87.
        if (y < 0 && y >= -P)
            bannerImageViewWithImageEffects_->setAlpha(static_cast<float>(-y / (P * A)));
        else if (y < -P)
            bannerImageViewWithImageEffects_->setAlpha(static_cast<float>(P / (P * A)));
        else if (y > P)
            bannerImageViewWithImageEffects_->setAlpha(0);
    }
}

void XHPathCover::stopRefresh() {
    waterDropRefresh_->stopRefresh();
    if (touching_)
        hasStop_ = true;
    else
        resetTouch();
}

void XHPathCover::refresh() {
    // Restarts the spin of a refresh already under way; it does not begin one.
    if (waterDropRefresh_->isRefreshing()) waterDropRefresh_->startRefreshAnimation();
}

void XHPathCover::willMoveToSuperview(const std::shared_ptr<ui::View>& newSuperview) {
    if (newSuperview) initWaterView();
}

void XHPathCover::initWaterView() {
    std::weak_ptr<XHPathCover> weak = std::static_pointer_cast<XHPathCover>(shared_from_this());
    waterDropRefresh_->handleRefreshEvent = [weak] {
        auto self = weak.lock();
        if (!self) return;
        // Set before the host is called: a host that calls stopRefresh in its callback may clear
        // the flag, and setting it afterwards would turn it on again.
        self->setIsRefreshed(true);
        if (self->handleRefreshEvent) self->handleRefreshEvent();
    };
}

void XHPathCover::tapGestureRecongnizerHandle() {
    if (handleTapBackgroundImageEvent) handleTapBackgroundImageEvent();
}
