#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/model/TQActivity.h"
#include "app/profile/TQActivityPages.h"
#include "app/profile/TQCardView.h"
#include "app/service/TQNetworkAction.h"
#include "app/viewmodel/TQProfileViewModel.h"
#include "app/viewmodel/TQUserInfoView.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/controller/ViewController.h"
#include "platform/ui/scroll/ScrollView.h"
#include "platform/ui/scroll/TableView.h"
#include "platform/ui/scroll/TableViewDataSource.h"
#include "platform/ui/view/LayoutConstraint.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

// What the own profile and another user's profile share: the head (the avatar over a blurred
// copy of it, headwear, the name pill), the two pages under it (the card face, the user's
// activities five more at a time) with their tab buttons, and the head that opens and closes
// as the person drags. The screens add their title bar, the draw, the report and so on.
class TQProfileBaseViewController : public ui::ViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
public:
    static constexpr double kRowHeight = 304;
    static constexpr double kTabRowHeight = 40;
    // The card face's distance from the top of its page. With the head open on a 568-point
    // screen the own profile's card page shows 236 points: the face's picture ends above its
    // bottom and the face's text begins below it, so no line is cut in half there.
    static constexpr double kCardTop = 27;
    static constexpr double kAvatarSide = 83;
    static constexpr double kBlurRadius = 5;
    static constexpr const char* kActivityDetailStoryboard = "TQActivityDetail";

    ~TQProfileBaseViewController() override;

    void loadView() override;

    // ---- head ----
    void setHeadView();
    // The avatar picture arrived (or was uploaded): blurred behind, sharp in the circle.
    void showAvatarPicture(const ui::ImagePtr& picture);

    // ---- card face ----
    // The card page's height and the face's size and content from the model.
    void cardFaceInit();

    // ---- activities ----
    void activityDataRefresh();
    void addActivityData();

    // ---- pages and head movement ----
    void selectCardViewAction(const std::shared_ptr<ui::Button>& sender);
    void selectActivityAction(const std::shared_ptr<ui::Button>& sender);
    void showLeft();
    void showRight();
    void boundryViewAnimation();
    void tableViewAndHeadViweUpAnimation();
    void tableViewAndHeadViewDownAnimation();
    // Places the head and the paging area from the constraints' constants.
    void viewLayoutIfNeeded();

    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewWillEndDragging(ui::ScrollView& scrollView, ui::Point velocity, ui::Point& target) override;

    // ---- table ----
    long numberOfRowsInSection(ui::TableView&, long section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return kRowHeight; }
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

    // ---- state ----
    const TQProfileViewModel& profileViewModel() const { return profileViewModel_; }
    const TQActivityPages& activityPages() const { return pages_; }
    bool isRefresh() const { return isRefresh_; }
    std::shared_ptr<TQNetworkAction> activityAction();
    void setActivityAction(std::shared_ptr<TQNetworkAction> action) { activityAction_ = std::move(action); }
    double beginDraggingConstant() const { return beginDraggingConstant_; }
    int moveAction() const { return moveAction_; }

    // ---- outlets ----
    const std::shared_ptr<ui::View>& headView() const { return headView_; }
    const std::shared_ptr<ui::ImageView>& profileImageView() const { return profileImageView_; }
    const std::shared_ptr<ui::Button>& avatarSettingButton() const { return avatarSettingButton_; }
    const std::shared_ptr<ui::ImageView>& avatarImageView() const { return avatarImageView_; }
    const std::shared_ptr<ui::ImageView>& avatarTagImageView() const { return avatarTagImageView_; }
    const std::shared_ptr<TQUserInfoView>& userInfoView() const { return userInfoView_; }
    const std::shared_ptr<ui::LayoutConstraint>& userInfoViewWidthConstraint() const { return userInfoViewWidthConstraint_; }
    const std::shared_ptr<ui::Button>& selectCardButton() const { return selectCardButton_; }
    const std::shared_ptr<ui::Button>& selectActivityButton() const { return selectActivityButton_; }
    const std::shared_ptr<ui::ImageView>& boundryImageView() const { return boundryImageView_; }
    const std::shared_ptr<ui::LayoutConstraint>& boundryImageConstraint() const { return boundryImageConstraint_; }
    const std::shared_ptr<ui::ScrollView>& profileScrollView() const { return profileScrollView_; }
    const std::shared_ptr<ui::LayoutConstraint>& topConstraint() const { return topConstraint_; }
    const std::shared_ptr<ui::LayoutConstraint>& bottomConstraint() const { return bottomConstraint_; }
    const std::shared_ptr<ui::TableView>& userActivityTableView() const { return userActivityTableView_; }
    const std::shared_ptr<ui::ImageView>& userActivityNoticeImageView() const { return userActivityNoticeImageView_; }
    const std::shared_ptr<ui::ScrollView>& cardScrollView() const { return cardScrollView_; }
    const std::shared_ptr<ui::View>& cardScrollContentView() const { return cardScrollContentView_; }
    const std::shared_ptr<ui::LayoutConstraint>& cardScrollViewHeightConstraint() const {
        return cardScrollViewHeightConstraint_;
    }
    const std::shared_ptr<TQCardView>& cardView() const { return cardView_; }
    const std::shared_ptr<ui::LayoutConstraint>& cardViewHeightConstraint() const { return cardViewHeightConstraint_; }
    const std::shared_ptr<ui::LayoutConstraint>& cardViewWidthConstraint() const { return cardViewWidthConstraint_; }
    const std::shared_ptr<ui::Button>& getCardButton() const { return getCardButton_; }
    const std::shared_ptr<ui::ImageView>& getCardNumBackgroundImageView() const { return getCardNumBackgroundImageView_; }
    const std::shared_ptr<ui::Label>& getCardNumLabel() const { return getCardNumLabel_; }
    const std::shared_ptr<ui::Label>& cardLimitTimeLabel() const { return cardLimitTimeLabel_; }
    const std::shared_ptr<ui::View>& titleBarView() const { return titleBarView_; }

protected:
    // The user shown, in which appearance, and the activities asked for.
    virtual std::shared_ptr<backend::BackendUser> shownUser() const = 0;
    virtual bool shownSpecial() const { return false; }
    virtual void fetchActivities(TQNetworkAction::ActivityListBlock block) = 0;
    // The user the activity page is opened with, and the avatar a row without one shows.
    virtual std::shared_ptr<backend::BackendUser> activityUser() const { return shownUser(); }
    // The title bar's contents (the head's top 64 points), added by each screen.
    virtual void buildTitleBar(ui::View& bar) = 0;

    void rebuildProfileViewModel();
    std::shared_ptr<TQProfileBaseViewController> baseSelf();

    TQProfileViewModel profileViewModel_;
    TQActivityPages pages_;
    bool isRefresh_ = false;

private:
    void buildHead(double width);
    void buildPages(double width, double height);
    void buildCardPage(double width, double height);
    void attachRefreshControls();
    void moveHeadTo(double constant);
    void setTabSelected(bool card);

    std::shared_ptr<TQNetworkAction> activityAction_;
    double beginDraggingConstant_ = 0;
    double beginContentOffsetX_ = 0;
    int moveAction_ = 0;
    bool refreshAttached_ = false;

    std::shared_ptr<ui::View> headView_, titleBarView_, pagesView_, tabRowView_;
    std::shared_ptr<ui::ImageView> profileImageView_, avatarImageView_, avatarTagImageView_, boundryImageView_,
        userActivityNoticeImageView_, getCardNumBackgroundImageView_;
    std::shared_ptr<ui::Button> avatarSettingButton_, selectCardButton_, selectActivityButton_, getCardButton_;
    std::shared_ptr<TQUserInfoView> userInfoView_;
    std::shared_ptr<ui::ScrollView> profileScrollView_, cardScrollView_;
    std::shared_ptr<ui::View> cardScrollContentView_;
    std::shared_ptr<ui::TableView> userActivityTableView_;
    std::shared_ptr<TQCardView> cardView_;
    std::shared_ptr<ui::Label> getCardNumLabel_, cardLimitTimeLabel_;
    std::shared_ptr<ui::LayoutConstraint> userInfoViewWidthConstraint_, boundryImageConstraint_, topConstraint_,
        bottomConstraint_, cardScrollViewHeightConstraint_, cardViewHeightConstraint_, cardViewWidthConstraint_;
};
