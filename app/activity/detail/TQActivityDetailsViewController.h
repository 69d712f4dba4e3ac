/*
 * Puts one object in charge of a whole activity page: it feeds the table, takes the comment bar's
 * sends and the keyboard's notifications, and answers the action sheets. The opener sets an
 * activity or an id first; handlers such as likeActivity then work on `thisActivity_` and return
 * early while `loaded_` is false. A comment goes from showCommentBar through keyBoardViewHide to
 * the network action, whose answer extends `shownComments_` and `commentViewModels_` together. The
 * target in `commentToUser_` and the flag `keepTextOnHide_` carry state between these steps while
 * the keyboard moves, so their order matters.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/activity/TQActivityDetailsScreen.h"
#include "app/activity/TQCommentBubbleWidths.h"
#include "app/model/TQComment.h"
#include "app/service/TQNetworkAction.h"
#include "app/shell/TQBaseVC.h"
#include "app/shell/TQShareView.h"
#include "app/shell/UILabel_Custom.h"
#include "app/shell/YcKeyBoardView.h"
#include "app/viewmodel/TQActivityCommentViewModel.h"
#include "app/viewmodel/TQActivityViewModel.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/backend/sdk/Result.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/alert/ActionSheet.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/scroll/TableView.h"
#include "platform/ui/scroll/TableViewDataSource.h"
#include "platform/ui/touch/LongPressGestureRecognizer.h"
#include "platform/ui/touch/TapGestureRecognizer.h"
#include "platform/ui/view/LayoutConstraint.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

// The full page of one activity: the collapsing header with the photo or theme, the author,
// the tool bar with the comment and like counts, the comments and the comment bar. Opened
// with the activity, or with its id (and the push-log rows that led to it), in which case
// nothing acts until the activity is loaded.
class TQActivityDetailsViewController : public TQBaseVC,
                                        public TQActivityDetailsScreen,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate,
                                        public YcKeyBoardViewDelegate,
                                        public ui::ActionSheetDelegate {
public:
    // Taken from the screen interface, so code that knows only the interface and code that holds
    // this class compare against the same string.
    static constexpr const char* kClassName = TQActivityDetailsScreen::kClassName;
    std::string className() const override { return kClassName; }

    // The header's two resting values lie 288 - 91 = 197 apart. keyboardShow animates to the
    // collapsed one when the list cannot do the folding by scrolling.
    static constexpr double kCollapsed = 91;
    static constexpr double kExpanded = 288;
    // The numbers are tied together: kExpanded - kPullLimit = 288 - (-60) = 348, which is kMaxTop.
    // Changing one of the three alone breaks that relation.
    static constexpr double kMaxTop = 348;
    static constexpr double kPullLimit = -60;
    static constexpr double kToolHeight = 40;
    // Below the author row (avatar, name, details) at the page's top.
    static constexpr double kAuthorRowBottom = 70;
    static constexpr const char* kLikeDefaultImage = "dynamic_icon_inside_like_default_40&34-";
    static constexpr const char* kLikeSelectedImage = "dynamic_icon_inside_like_selected_40&34";
    static constexpr const char* kMoreImage = "dynamic_nav_icon_more";
    static constexpr const char* kDoubleClickNotification = "ActivityDoubleClickNotification";

    ~TQActivityDetailsViewController() override;

    // ---- set by the opener ----
    void setThisActivity(std::shared_ptr<TQActivity> activity) override {
        // The copy has to come first: the next line moves from the parameter and leaves it empty,
        // so in the other order `openerActivity_` would be null.
        openerActivity_ = activity;
        thisActivity_ = std::move(activity);
    }
    const std::shared_ptr<TQActivity>& thisActivity() const { return thisActivity_; }
    // Only stores the id. `thisActivity_` stays as it was, so thisActivity() can still be null
    // right after this call.
    void setActivityId(std::optional<std::string> id) { activityId_ = std::move(id); }
    const std::optional<std::string>& activityId() const { return activityId_; }
    void setNotificationArray(backend::ObjectList rows) { notificationArray_ = std::move(rows); }
    const backend::ObjectList& notificationArray() const { return notificationArray_; }
    void setActivityUser(std::shared_ptr<backend::BackendUser> user) { activityUser_ = std::move(user); }
    std::shared_ptr<TQNetworkAction> networkAction();
    void setNetworkAction(std::shared_ptr<TQNetworkAction> a) { networkAction_ = std::move(a); }
    // Can be null, because showCommentBar creates the bar on demand. A bar that is set need not be
    // on screen either: keyboardHide takes it out of the view tree but keeps the pointer for the
    // next opening.
    const std::shared_ptr<YcKeyBoardView>& key() const { return key_; }

    // ---- lifecycle ----
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- actions ----
    void chaActivity(const std::shared_ptr<ui::Button>& sender);
    // Ignores its button, so a null sender works here, as it does for likeActivity and
    // chaActivity. goReplay and goChatView return on null, because they read the row from the
    // button's tag.
    void commentActivity(const std::shared_ptr<ui::Button>& sender);
    void likeActivity(const std::shared_ptr<ui::Button>& sender);
    void goReplay(const std::shared_ptr<ui::Button>& sender);
    void goChatView(const std::shared_ptr<ui::Button>& sender);
    void goToChannel();
    // The author's profile in the activity's appearance (not for the author).
    void goToProfile();
    void tapActivityImageAction();
    void deleteActivityAction(const std::shared_ptr<ui::Button>& sender);
    void goReport(long row, ui::GestureRecognizerState state);
    void backActivityDetails(const std::shared_ptr<ui::Button>& sender);
    void backActivityAfterDelete();

    // ---- touches on the page itself put the comment keyboard away ----
    void touchesBegan(const ui::TouchList& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchList& touches, const ui::Event& event) override;

    // ---- comment bar ----
    void keyBoardViewHide(YcKeyBoardView& bar, const std::shared_ptr<ui::TextView>& textView) override;
    // Belongs to the bar's delegate interface, but keyBoardViewHide calls it too, when cleaning
    // the typed text leaves nothing to send.
    void returnKeyNoticeAction() override;
    void keyboardShow(const fnd::Notification& n);
    void keyboardHide(const fnd::Notification& n);

    // ---- table ----
    long numberOfRowsInSection(ui::TableView&, long section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override;
    void scrollViewWillBeginDragging(ui::ScrollView&) override;
    void scrollViewDidScroll(ui::ScrollView&) override;
    void scrollViewWillEndDragging(ui::ScrollView&, ui::Point velocity, ui::Point& target) override;

    // ---- sheets ----
    void didDismissWithButtonIndex(ui::ActionSheet& sheet, long buttonIndex) override;

    // ---- state, for the owner's checks ----
    const std::vector<TQActivityCommentViewModel>& commentViewModels() const { return commentViewModels_; }
    const std::vector<std::shared_ptr<TQComment>>& shownComments() const { return shownComments_; }
    // Null means the next comment is addressed to the activity itself; goReplay sets it to the
    // creator of the comment being answered.
    const std::shared_ptr<backend::BackendUser>& commentToUser() const { return commentToUser_; }
    const std::optional<std::string>& commentToUserName() const { return commentToUserName_; }
    const std::shared_ptr<ui::ActionSheet>& activityReportActionSheet() const { return activityReportActionSheet_; }
    const std::shared_ptr<ui::ActionSheet>& commentReportActionSheet() const { return commentReportActionSheet_; }
    const std::shared_ptr<ui::LayoutConstraint>& topConstraint() const { return topConstraint_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::View>& headView() const { return headView_; }
    const std::shared_ptr<ui::ImageView>& activityImageView() const { return activityImageView_; }
    const std::shared_ptr<UILabel_Custom>& activityContentLabel() const { return activityContentLabel_; }
    const std::shared_ptr<ui::ImageView>& noticeImageView() const { return noticeImageView_; }
    const std::shared_ptr<ui::Label>& commentNumLabel() const { return commentNumLabel_; }
    const std::shared_ptr<ui::Label>& likeNumLabel() const { return likeNumLabel_; }
    const std::shared_ptr<ui::ImageView>& likeImage() const { return likeImage_; }
    const std::shared_ptr<ui::Label>& userName() const { return userName_; }
    const std::shared_ptr<ui::ImageView>& headPhoto() const { return headPhoto_; }
    const std::shared_ptr<ui::ImageView>& avatarTagImageView() const { return avatarTagImageView_; }
    const std::shared_ptr<ui::Label>& details() const { return details_; }
    const std::shared_ptr<ui::ImageView>& userTitlebg() const { return userTitlebg_; }
    const std::shared_ptr<ui::Button>& commentButton() const { return commentButton_; }
    const std::shared_ptr<ui::Button>& likeButton() const { return likeButton_; }
    const std::shared_ptr<ui::Button>& chatButton() const { return chatButton_; }
    const std::shared_ptr<ui::Button>& more() const { return more_; }
    const std::shared_ptr<ui::Button>& back() const { return back_; }
    const std::shared_ptr<ui::Button>& toChannelButton() const { return toChannelButton_; }
    const std::shared_ptr<ui::Button>& headButton() const { return headButton_; }

private:
    void buildViews();
    void layoutPage();
    void buildCommentRows();
    void buildHead();
    void buildHeader();
    // Runs again after each accepted comment or like to bring the counts up to date, so it has to
    // cope with a tool bar that is already built.
    void buildToolBar();
    void refreshButtonsEnabled();
    void applyOffsetEffects();
    void animateTopTo(double constant);
    // Without a placeholder the bar gets an empty one, which also wipes the text left by an
    // earlier reply.
    void showCommentBar(std::optional<std::string> placeholder);
    void setCommentBarText(const std::string& text);
    void showBanner(int style, const std::string& title, const std::string& subtitle);
    void resignCommentBar(const ui::TouchList& touches);
    // After the backend took a comment or a like: the header's details line and the opener's
    // row show the new counts.
    void showConfirmedCounts();
    // The details line cut to the label's width, its time whole.
    void showDetails(const TQActivityViewModel& model);
    // chaActivity asks this before anything else is shown, since an author cannot open a chat with
    // themselves.
    bool isAuthor() const;
    // Callers take null to mean that there is no such row and stop. goReplay goes on to index
    // `commentViewModels_` with the same row, so a non-null result must also mean that the row is
    // valid there.
    std::shared_ptr<TQComment> commentAtRow(long row) const;
    // The callbacks turn the result into a weak pointer before capturing it, so a pending network
    // answer does not keep a closed page alive.
    std::shared_ptr<TQActivityDetailsViewController> self();

    // Can be replaced while a request is running. likeActivity therefore copies the pointer and
    // lets its callback use the copy.
    std::shared_ptr<TQActivity> thisActivity_;
    // The object the opener's row shows (none when opened by id); `thisActivity_` is replaced by
    // the freshly loaded record on appearance.
    std::shared_ptr<TQActivity> openerActivity_;
    std::optional<std::string> activityId_;
    backend::ObjectList notificationArray_;
    std::shared_ptr<backend::BackendUser> activityUser_;
    std::shared_ptr<YcKeyBoardView> key_;
    std::shared_ptr<TQNetworkAction> networkAction_;

    std::vector<TQActivityCommentViewModel> commentViewModels_;
    // Runs parallel to `commentViewModels_`: the same index is the same comment in both. Whatever
    // adds, removes or reorders in one has to do so in the other, or a reply would show one
    // person's name and go to another.
    std::vector<std::shared_ptr<TQComment>> shownComments_;
    std::unique_ptr<TQCommentBubbleWidths> commentBgSizeArr_;
    // Set together with `commentToUserName_` and read only at the moment of sending, so each way
    // of opening the bar has to set or clear both; otherwise the target of an earlier reply would
    // still apply.
    std::shared_ptr<backend::BackendUser> commentToUser_;
    std::optional<std::string> commentToUserName_;
    // keyBoardViewHide calls it without a null test, so it has to exist before the bar can send.
    std::shared_ptr<TQShareView> shareView_;
    // Starts at the expanded value, so a read before the first drag gets 288.
    double beginDraggingConstant_ = kExpanded;
    // Both sheets report to the one didDismissWithButtonIndex, which receives just the sheet and a
    // button index. The kept pointers make it possible to tell them apart.
    std::shared_ptr<ui::ActionSheet> activityReportActionSheet_, commentReportActionSheet_;
    // Rows count from 0, so -1 cannot be mistaken for a comment.
    long selectedCommentIndex_ = -1;
    bool observing_ = false;
    // commentActivity, likeActivity and chaActivity do nothing while this is false. goReplay and
    // goChatView do not test it; they depend on commentAtRow finding a comment.
    bool loaded_ = false;
    // Set from a send until its answer; stays set after a failure so the typed text survives the
    // keyboard going down.
    bool keepTextOnHide_ = false;

    std::shared_ptr<ui::View> headView_, textArea_, navigationBarView_, toolView_, toChannelView_;
    // `noticeImageView_` belongs to the empty list: once a sent comment has been added, it is
    // hidden by testing `commentViewModels_`.
    std::shared_ptr<ui::ImageView> activityImageView_, headPhoto_, avatarTagImageView_, genderLine_, location_, gender_,
        userTitlebg_, isSpecial_, likeImage_, toChannelBg_, noticeImageView_;
    std::shared_ptr<UILabel_Custom> activityContentLabel_;
    std::shared_ptr<ui::Label> userName_, details_, userTitle_, commentNumLabel_, likeNumLabel_, toChannelNameLabel_;
    std::shared_ptr<ui::Button> back_, more_, commentButton_, likeButton_, chatButton_, toChannelButton_, headButton_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::LayoutConstraint> topConstraint_, userNameWidth_, userTitleWidth_, toChannelViewWidthConstraint_,
        toChannelViewBottomConstraint_, noticeImageViewTopConstraint_;
    std::shared_ptr<ui::TapGestureRecognizer> headTap_;
};
