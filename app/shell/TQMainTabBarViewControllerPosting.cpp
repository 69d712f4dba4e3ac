// The road of a posted activity: the composer's photo requests, the post and its banners.
#include "app/service/TQNetworkAction.h"
#include "app/shell/TQMainTabBarViewController.h"

void TQMainTabBarViewController::notificationViewInitWithTitle(const std::string& title, const std::string& subtitle) {
    // The banner owns this callback and the controller owns the banner, so a strong pointer here
    // would keep both alive in a cycle.
    std::weak_ptr<TQMainTabBarViewController> weak =
        std::static_pointer_cast<TQMainTabBarViewController>(shared_from_this());
    // A banner replaced here stays on screen until its own dismissal.
    banner_ = std::make_shared<kinds::BannerNotification>(
        kinds::BannerNotification::Notice, title, subtitle, kBannerDelay, [weak](kinds::BannerNotification& banner) {
            // Leaving the superview and clearing banner_ can drop the last owners of the banner
            // while its own callback is still running, so this copy holds it until the end.
            auto keep = banner.shared_from_this();
            banner.dismiss();
            banner.removeFromSuperview();
            if (auto self = weak.lock()) self->banner_.reset();
        });
    banner_->setTitleFont(ui::Font::boldSystemFont(22));
    banner_->setSubtitleFont(ui::Font::systemFont(16));
    banner_->setPresentation(kinds::BannerNotification::Presentation::FromTop);
    view()->addSubview(banner_);
}

void TQMainTabBarViewController::showNotificationViewWithTitle(const std::string& title, const std::string& subtitle,
                                                               int style) {
    notificationViewInitWithTitle(title, subtitle);
    // The local copy keeps the same banner for both calls, even if banner_ is cleared or replaced
    // in between.
    auto banner = banner_;
    banner->show();
    banner->setStyle(style, true);
}

// Feedback comes in two steps: the sending banner and the progress animation start before the
// request, and the reply then puts a success or failure banner in place of the first.
void TQMainTabBarViewController::textViewFinishEdited(const TQActivityObject& object) {
    setSelectedIndex(0);
    progressAnimation();
    showNotificationViewWithTitle(kNoticeTitle, kSendingText, kinds::BannerNotification::Notice);
    auto self = std::static_pointer_cast<TQMainTabBarViewController>(shared_from_this());
    auto action = std::make_shared<TQNetworkAction>();
    // The callback holds the controller and the action strongly, so both last as long as the
    // request keeps its callback.
    action->createActivityWithActivityObject(object, [self, action](std::shared_ptr<TQActivity> activity,
                                                                    fnd::MaybeError error) {
        // Success needs an activity and no error; a reply that brings neither is reported as a
        // failure.
        if (activity && !error) {
            self->doubleClickToRefresh();
            // The sending banner leaves at once, out of sight at the bottom.
            if (self->banner_) self->banner_->setPresentation(kinds::BannerNotification::Presentation::FromBottom);
            self->showNotificationViewWithTitle(kSuccessTitle, kSentText, kinds::BannerNotification::Success);
        } else {
            self->showNotificationViewWithTitle(kFailureTitle, kSendFailedText, kinds::BannerNotification::Failure);
        }
        // Runs after success and failure alike, to end the animation started before the request.
        self->progressStop();
    });
}

void TQMainTabBarViewController::goPhotoLibraryByPopupView() { startPicker(false); }

void TQMainTabBarViewController::useCameraByPopupView() { startPicker(true); }

void TQMainTabBarViewController::startPicker(bool camera) {
    auto picker = std::make_shared<kinds::MediaPicker>(kinds::MediaPickerMediaType::Photo,
                                                       kinds::MediaPickerEditMode::Standard);
    picker->setDelegate(std::static_pointer_cast<TQMainTabBarViewController>(shared_from_this()));
    auto self = shared_from_this();
    // A false result means no picker came up, so neither delegate method below can be counted on
    // to bring the hidden composer back.
    const bool started = camera ? picker->startCameraFromViewController(self)
                                : picker->startPhotoLibraryFromViewController(self);
    // The composer checked the source; should it still be missing, the composer comes back.
    if (!started && activityPopupView_) activityPopupView_->showPopView();
}

void TQMainTabBarViewController::mediaPickerDidFinish(kinds::MediaPicker&, const kinds::PickedMedia& media) {
    if (!activityPopupView_ || media.type != kinds::PickedMedia::Type::Photo) return;
    // Setting the picture also puts the composer's picture number to 0, which makes a later send
    // attach this photo instead of naming a theme.
    activityPopupView_->setBGImageView(media.image, false);
    activityPopupView_->showPopView();
}

// Cancelling brings the composer back with its text and picture as they were.
void TQMainTabBarViewController::mediaPickerDidCancel(kinds::MediaPicker&) {
    if (activityPopupView_) activityPopupView_->showPopView();
}
