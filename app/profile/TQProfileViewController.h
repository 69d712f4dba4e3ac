/*
 * Puts the card draw, the review offer, avatar picking and the first-use guide on top of a shared
 * profile page. The base class is specialised through three protected overrides, which supply the
 * user, the activity list and the title bar. The media picker, the guide and the alert are held as
 * members, and their answers come back through the three delegate interfaces. No constructor is
 * declared, so a new controller starts with null pointers and a zero countdown, and code using the
 * getters must expect null until the part has been made.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/model/TQConfig_Card.h"
#include "app/profile/TQProfileBaseViewController.h"
#include "app/profile/TQSelectCardView.h"
#include "app/profile/TQShowCardBGView.h"
#include "app/shell/TQNewUserGuide.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/kinds/picker/MediaPicker.h"
#include "platform/ui/alert/AlertView.h"

// The fourth tab: the signed-in user's own profile. Besides the shared head and pages it
// draws cards (free draws, else once a day on the server clock, with the countdown), offers
// three draws once for a store review, changes the avatar, and leads to the settings.
class TQProfileViewController : public TQProfileBaseViewController,
                                public kinds::MediaPickerDelegate,
                                public TQNewUserGuideDelegate,
                                public ui::AlertViewDelegate {
public:
    static constexpr const char* kClassName = "TQProfileViewController";
    std::string className() const override { return kClassName; }

    static constexpr const char* kGuideFlag = "LSK_ProfileView";
    static constexpr const char* kGoodCommentFlag = "userGoodComment";
    static constexpr const char* kReviewSwitch = "ReviewSwitch";
    static constexpr const char* kGuideImage = "guide_mine";
    // Has one %@ placeholder, which must stay in the text for the remaining time to appear.
    static constexpr const char* kCountdownFormat = "%@后可再次抽卡";
    static constexpr const char* kReviewTitle = "五星好评送抽卡";
    static constexpr const char* kReviewMessage = "五星好评，立刻免费获得3次抽卡！只有一次机会哦！";
    static constexpr const char* kReviewDecline = "骄傲滴拒绝";
    static constexpr const char* kReviewAccept = "赏个五星";
    static constexpr const char* kGrantFailedText = "增加次数失败，请重试";
    static constexpr const char* kChooseFailedText = "选择失败，请重试";
    static constexpr const char* kSettingStoryboard = "TQSetting";
    // The review message promises this number in words (3次), so the two must be changed together.
    static constexpr int64_t kReviewDraws = 3;
    static constexpr double kAvatarJpegQuality = 0.8;

    ~TQProfileViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- card page ----
    void cardViewInit();
    void cardLimitViewInit();
    void cardLimitTimeAction();
    void cardLimitTimeColdDownAction();
    void cancelLimitTime();
    // A draw can give a card: the catalogue has cards, and a free draw is left or the daily
    // draw is due on a server clock that has its time.
    bool canDraw() const;

    // ---- the draw ----
    void getCardAction(const std::shared_ptr<ui::Button>& sender);
    void showSelectCard(const std::shared_ptr<ui::Button>& sender);
    void cancelSelectCardViewAction(const std::shared_ptr<ui::Button>& sender);
    void chooseSelectCardViewAction(const std::shared_ptr<ui::Button>& sender);

    // ---- review offer ----
    void userGoodCommentAction();
    // The index says which button closed the alert. The alert itself is passed too, so it can be
    // compared with the stored one.
    void didDismissWithButtonIndex(ui::AlertView& alert, long buttonIndex) override;

    // ---- avatar ----
    void avatarSettingAction(const std::shared_ptr<ui::Button>& sender);
    // The picked media arrives by reference, so whatever an upload needs after this call returns
    // has to be copied or held by its own pointer.
    void mediaPickerDidFinish(kinds::MediaPicker& picker, const kinds::PickedMedia& media) override;
    void mediaPickerDidCancel(kinds::MediaPicker& picker) override;
    void uploadAvatarImage(const ui::ImagePtr& image);

    // ---- guide and settings ----
    void afterClickButton() override;
    void settingAction(const std::shared_ptr<ui::Button>& sender);
    // Does nothing itself: arriving here refreshes no state.
    void unwindToProfileView() {}

    // ---- state ----
    const std::shared_ptr<fnd::Timer>& cardTimer() const { return cardTimer_; }
    // Returned by value, so unlike the pointers beside it this is a snapshot that does not follow
    // the countdown.
    int64_t cardLimitSec() const { return cardLimitSec_; }
    const std::shared_ptr<TQConfig_Card>& newRandomCard() const { return newRandomCard_; }
    const std::shared_ptr<TQShowCardBGView>& selectCardBGView() const { return selectCardBGView_; }
    const std::shared_ptr<TQSelectCardView>& selectCardView() const { return selectCardView_; }
    const std::shared_ptr<ui::AlertView>& goodCommentAlertView() const { return goodCommentAlertView_; }
    const std::shared_ptr<TQNewUserGuide>& guide() const { return guide_; }
    const std::shared_ptr<kinds::MediaPicker>& mediaPicker() const { return mediaPicker_; }
    const std::shared_ptr<ui::ImageView>& noticeImageView() const { return noticeImageView_; }
    const std::shared_ptr<ui::Button>& settingButton() const { return settingButton_; }

protected:
    std::shared_ptr<backend::BackendUser> shownUser() const override;
    // The block is taken by value, so it can be moved or copied into a request that finishes after
    // this call returns.
    void fetchActivities(TQNetworkAction::ActivityListBlock block) override;
    void buildTitleBar(ui::View& bar) override;

private:
    // Gives a strong pointer: a callback that stores it keeps the controller alive for as long as
    // the callback exists.
    std::shared_ptr<TQProfileViewController> self();
    void refreshDrawButton();
    // Takes the plain view type so that both the face-down cards and the drawn card's view can be
    // passed.
    void showCardOverlay(const std::shared_ptr<ui::View>& overlay);
    void fillDrawnCard();
    void observeClockAndCatalogue();
    void showPhoneNotice();

    std::shared_ptr<fnd::Timer> cardTimer_;
    int64_t cardLimitSec_ = 0;
    std::shared_ptr<TQConfig_Card> newRandomCard_;
    // Holding this overlay also keeps its two card buttons alive: it refers to them weakly, but
    // owns the content they sit in.
    std::shared_ptr<TQShowCardBGView> selectCardBGView_;
    std::shared_ptr<TQSelectCardView> selectCardView_;
    std::shared_ptr<ui::AlertView> goodCommentAlertView_;
    std::shared_ptr<TQNewUserGuide> guide_;
    std::shared_ptr<ui::View> guideHole_;
    std::shared_ptr<kinds::MediaPicker> mediaPicker_;
    std::shared_ptr<ui::ImageView> noticeImageView_;
    std::shared_ptr<ui::Button> settingButton_;
    // Declared last, so both tokens are released before the timer and the views when the members
    // are destroyed. New members belong above them to keep that order.
    fnd::NotificationCenter::TokenPtr clockObserver_, catalogueObserver_;
};
