#pragma once

#include <memory>

#include "app/channel/follow/TQChannelFollowTableViewController.h"
#include "app/channel/lists/TQChannelListTableViewController.h"
#include "app/model/TQChannelObject.h"
#include "app/shell/TQBaseVC.h"
#include "app/shell/TQFilterPanel.h"
#include "app/shell/TQPopupView.h"
#include "app/shell/YVSegmentViewButtonView.h"
#include "app/shell/YVSegmentViewSubview.h"
#include "platform/kinds/picker/MediaPicker.h"
#include "platform/ui/control/SegmentedControl.h"
#include "platform/ui/widgets/ImageView.h"

// The channel tab: the followed, newest and hottest channel pages in a pager; the title bar's
// right button creates a channel on the followed page and opens the appearance filter panel on
// the other two. It presents what the pages open and runs the channel creation for the whole
// tab: a free credit, or one creation per calendar day, and one creation at a time.
class TQChannelViewController : public TQBaseVC,
                                public YVSegmentViewButtonDelegate,
                                public TQChannelFollowTableViewControllerDelegate,
                                public TQChannelListDelegate,
                                public TQPopupViewDelegate,
                                public kinds::MediaPickerDelegate {
public:
    static constexpr const char* kClassName = "TQChannelViewController";
    std::string className() const override { return kClassName; }
    static constexpr const char* kSelectSpecialNotification = "CHANNEL_SELECT_SPECIAL";
    static constexpr const char* kCreateIngNotification = "CHANNEL_CREATE_ING";
    static constexpr const char* kCreateSuccessNotification = "CHANNEL_CREATE_SUCCESS";
    static constexpr const char* kCreateFailureNotification = "CHANNEL_CREATE_FAILURE";
    static constexpr const char* kProgressAnimationNotification = "tabbar_progress_animation";
    static constexpr const char* kProgressStopNotification = "tabbar_progress_stop";
    static constexpr const char* kRefusedText =
        "24小时内只能创建一个频道，今日频道已创建完毕，无法再创建频道，谢谢！";
    // A second creation while one is under way: it is refused for that reason, not the daily one.
    static constexpr const char* kBusyText = "频道正在创建中，请稍候";
    static constexpr double kPanelHeight = 80;
    static constexpr double kPanelDuration = TQFilterPanel::kDuration;

    void viewDidLoad() override;

    // The rule, then the composer or the refusal alert.
    void createChannel();
    void createChannelAction();
    void showSelectView(int64_t tag);
    void segmentAction(const std::shared_ptr<ui::SegmentedControl>& sender);
    void doChannelSpecialAction(int64_t code);
    // Whether the rule lets the current user create a channel now.
    static bool creationAllowed();
    bool isCreating() const { return creating_; }

    // YVSegmentViewButtonDelegate
    void doAfterViewChanged() override;
    void segmentViewButton(YVSegmentViewButtonView& bar, const std::shared_ptr<ui::Button>& rightButton) override;
    // The pages
    void viewControllerDoCreateChannelAction(TQChannelFollowTableViewController&, const std::shared_ptr<ui::Button>&) override;
    void presentChildVC(const std::shared_ptr<ui::ViewController>& controller) override;
    void presentChildVCFromList(TQChannelListTableViewController&, const std::shared_ptr<ui::ViewController>& controller) override;
    // The composer and the photo picker
    void textFieldFinishEdited(const TQChannelObject& object) override;
    bool respondsToGoPhotoLibrary() const override { return true; }
    void goPhotoLibraryByPopupView() override;
    bool respondsToUseCamera() const override { return true; }
    void useCameraByPopupView() override;
    void mediaPickerDidFinish(kinds::MediaPicker& picker, const kinds::PickedMedia& media) override;
    void mediaPickerDidCancel(kinds::MediaPicker& picker) override;

    const std::shared_ptr<YVSegmentViewButtonView>& svButtonView() const { return svButtonView_; }
    const std::shared_ptr<YVSegmentViewSubview>& svSubview() const { return svSubview_; }
    const std::shared_ptr<TQChannelFollowTableViewController>& firstVC() const { return firstVC_; }
    const std::shared_ptr<TQChannelListTableViewController>& newestVC() const { return newestVC_; }
    const std::shared_ptr<TQChannelListTableViewController>& hottestVC() const { return hottestVC_; }
    const std::shared_ptr<TQFilterPanel>& selectView() const { return selectView_; }
    const std::shared_ptr<ui::SegmentedControl>& segment() const { return segment_; }
    std::shared_ptr<ui::ImageView> boundary() const { return selectView_ ? selectView_->boundary() : nullptr; }
    const std::shared_ptr<TQPopupView>& popupView() const { return popupView_; }

private:
    void startPicker(bool camera);
    std::shared_ptr<TQChannelViewController> self();

    std::shared_ptr<YVSegmentViewButtonView> svButtonView_;
    std::shared_ptr<YVSegmentViewSubview> svSubview_;
    std::shared_ptr<TQChannelFollowTableViewController> firstVC_;
    std::shared_ptr<TQChannelListTableViewController> newestVC_, hottestVC_;
    std::shared_ptr<TQFilterPanel> selectView_;
    std::shared_ptr<ui::SegmentedControl> segment_;
    std::shared_ptr<TQPopupView> popupView_;
    std::shared_ptr<kinds::MediaPicker> picker_;
    bool creating_ = false;
};
