#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/shell/TQMainTabBar.h"
#include "app/shell/TQPopupView.h"
#include "platform/kinds/banner/BannerNotification.h"
#include "platform/kinds/picker/MediaPicker.h"
#include "platform/kinds/progress/IndeterminateProgressBar.h"
#include "platform/ui/controller/TabBarController.h"
#include "platform/ui/widgets/ImageView.h"

// The root of the main screens ("Main"): four tabs (activities, channels, chat, profile) on the
// main tab bar with its raised compose button. It posts the activities composed from that
// button (progress bar, banners, the switch to the activity tab and the feed refresh), shows
// the progress and banners of channel creation that the channel tab announces, refreshes the
// feed on a double tap of the activity tab, and marks the profile tab while the phone is not
// verified.
class TQMainTabBarViewController : public ui::TabBarController,
                                   public TQPopupViewDelegate,
                                   public kinds::MediaPickerDelegate {
public:
    static constexpr const char* kClassName = "TQMainTabBarViewController";
    static constexpr const char* kDoubleClickNotification = "ActivityDoubleClickNotification";
    static constexpr const char* kProgressAnimationNotification = "tabbar_progress_animation";
    static constexpr const char* kProgressStopNotification = "tabbar_progress_stop";
    static constexpr const char* kChannelCreateIngNotification = "CHANNEL_CREATE_ING";
    static constexpr const char* kChannelCreateSuccessNotification = "CHANNEL_CREATE_SUCCESS";
    static constexpr const char* kChannelCreateFailureNotification = "CHANNEL_CREATE_FAILURE";
    static constexpr const char* kNoticeTitle = "NOTICE";
    static constexpr const char* kFailureTitle = "FAILURE";
    static constexpr const char* kSuccessTitle = "SUCCESS";
    static constexpr const char* kSendingText = "动态发送中...";
    static constexpr const char* kSentText = "动态发送成功";
    static constexpr const char* kSendFailedText = "动态发送失败";
    static constexpr const char* kChannelCreatingText = "频道创建中...";
    static constexpr const char* kChannelCreatedText = "频道创建成功";
    static constexpr const char* kChannelCreateFailedText = "频道创建失败";
    static constexpr double kBannerDelay = 1.0;

    // The controller on its own tab bar with these tabs (the storyboard's part).
    static std::shared_ptr<TQMainTabBarViewController> make(std::vector<std::shared_ptr<ui::ViewController>> tabs);
    TQMainTabBarViewController() = default;
    ~TQMainTabBarViewController() override;
    std::string className() const override { return kClassName; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    std::shared_ptr<TQMainTabBar> mainTabBar() const { return mainTabBar_.lock(); }
    // The compose button, made (and put on the bar) on first use.
    const std::shared_ptr<ui::Button>& addButton();
    const std::shared_ptr<ui::ImageView>& dotImageView() const { return dotImageView_; }
    void setDotImageView(std::shared_ptr<ui::ImageView> v) { dotImageView_ = std::move(v); }
    const std::shared_ptr<TQPopupView>& activityPopupView() const { return activityPopupView_; }
    const std::shared_ptr<kinds::IndeterminateProgressBar>& progressView() const { return progressView_; }
    const std::shared_ptr<kinds::BannerNotification>& currentBanner() const { return banner_; }

    void addActivity();
    void addGestureReconiger(const std::shared_ptr<ui::View>& view);
    void doubleClickToRefresh();

    void notificationViewInitWithTitle(const std::string& title, const std::string& subtitle);
    void showNotificationViewWithTitle(const std::string& title, const std::string& subtitle, int style);
    void progressAnimation();
    void progressStop();
    void createChannelIngAnimation();
    void createChannelSuccessAnimation();
    void createChannelFailureAnimation();

    // TQPopupViewDelegate
    void textViewFinishEdited(const TQActivityObject& object) override;
    bool respondsToGoPhotoLibrary() const override { return true; }
    void goPhotoLibraryByPopupView() override;
    bool respondsToUseCamera() const override { return true; }
    void useCameraByPopupView() override;

    // kinds::MediaPickerDelegate
    void mediaPickerDidFinish(kinds::MediaPicker& picker, const kinds::PickedMedia& media) override;
    void mediaPickerDidCancel(kinds::MediaPicker& picker) override;

private:
    void startPicker(bool camera);
    void registerObservers();

    std::weak_ptr<TQMainTabBar> mainTabBar_;
    std::shared_ptr<ui::Button> addButton_;
    std::shared_ptr<ui::ImageView> dotImageView_;
    std::shared_ptr<TQPopupView> activityPopupView_;
    std::shared_ptr<kinds::IndeterminateProgressBar> progressView_;
    std::shared_ptr<kinds::BannerNotification> banner_;
    bool observing_ = false;
};
