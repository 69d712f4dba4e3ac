/*
 * Keeps the state of a channel page as two independent activity lists, each a row vector paired
 * with its own page cursor. The table view handed to a data source or delegate call selects the
 * list, so one set of overrides serves both tables. A channel has to be set before the view
 * appears, because the first loads start there and are skipped without one. Answers arrive later
 * through callbacks, which look the list up again by its table before changing rows and reloading.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/activity/TQChannelDetailsScreen.h"
#include "app/model/TQActivity.h"
#include "app/model/TQChannel.h"
#include "app/service/TQNetworkAction.h"
#include "app/shell/TQBaseVC.h"
#include "app/shell/TQPopupView.h"
#include "app/shell/TQShareView.h"
#include "app/viewmodel/TQPageCursor.h"
#include "platform/kinds/picker/MediaPicker.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/scroll/ScrollView.h"
#include "platform/ui/scroll/TableView.h"
#include "platform/ui/scroll/TableViewDataSource.h"
#include "platform/ui/view/LayoutConstraint.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

// One channel: the header with its picture, name, owner, activity count, shapeshift badge and
// the follow button; below a tab strip, the newest and the hottest activities of the channel
// side by side in a horizontally paged area. The header is covered while a table scrolls up.
//
// Each table pages like the feed, by its own TQPageCursor.
class TQChannelDetailsViewController : public TQBaseVC,
                                       public TQChannelDetailsScreen,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate,
                                       public TQPopupViewDelegate,
                                       public kinds::MediaPickerDelegate {
public:
    static constexpr const char* kClassName = TQChannelDetailsScreen::kClassName;
    std::string className() const override { return kClassName; }

    // The two header constants lie 100 apart (164 - 64). The value remembered at the start of a
    // drag is initialised to the shown one, so a page that has not been dragged yet counts as
    // having its header open.
    static constexpr double kHeaderShown = 164;
    static constexpr double kHeaderCovered = 64;
    static constexpr double kTabHeight = 40;
    // Equal distances with opposite signs: switching tabs moves the value by 120 in total, and 0
    // is the midpoint between the tabs.
    static constexpr double kIndicatorNewest = 60;
    static constexpr double kIndicatorHottest = -60;
    static constexpr double kRowHeight = 304;
    // These numbers go out with each page request as the category, so they belong to the service's
    // contract and are not free to be renumbered as tab indexes.
    static constexpr int64_t kNewestCategory = 0;
    static constexpr int64_t kHottestCategory = 1;
    static constexpr const char* kNoActivityImage = "channel_no_activity";

    ~TQChannelDetailsViewController() override;

    // Only stores the pointer and starts no request; the lists are filled by the next
    // viewDidAppear. The object stays shared with the caller, so the re-read done for the activity
    // count also changes the caller's channel.
    void setChannel(std::shared_ptr<TQChannel> channel) override { channel_ = std::move(channel); }
    const std::shared_ptr<TQChannel>& channel() const { return channel_; }
    std::shared_ptr<TQNetworkAction> networkAction();
    void setNetworkAction(std::shared_ptr<TQNetworkAction> a) { networkAction_ = std::move(a); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // ---- building ----
    void viewInit();
    void channelDetailsViewInit();
    void collectionButtonInit();

    // ---- loading ----
    void dataRefreshForTableView(const std::shared_ptr<ui::TableView>& table);
    // Appends the following page to the list of the given table. It does nothing for a table that
    // is not one of the two, and with no rows yet it only ends the scrolling indicator, since the
    // first page has to come from dataRefreshForTableView.
    void addDataForTableView(const std::shared_ptr<ui::TableView>& table);

    // ---- actions ----
    void doLikeOrNotActionICCDVC(const std::shared_ptr<ui::Button>& sender);
    void collectAction(const std::shared_ptr<ui::Button>& sender);
    void selectNewAction(const std::shared_ptr<ui::Button>& sender);
    void selectHotAction(const std::shared_ptr<ui::Button>& sender);
    void backAction(const std::shared_ptr<ui::Button>& sender);
    void createActivityInChannel(const std::shared_ptr<ui::Button>& sender);

    // ---- the composer and the photo picker ----
    void textViewFinishEdited(const TQActivityObject& object) override;
    // The answer goes together with the goPhotoLibraryByPopupView override: whoever removes that
    // override has to change this to false as well.
    bool respondsToGoPhotoLibrary() const override { return true; }
    void goPhotoLibraryByPopupView() override;
    bool respondsToUseCamera() const override { return true; }
    void useCameraByPopupView() override;
    void mediaPickerDidFinish(kinds::MediaPicker& picker, const kinds::PickedMedia& media) override;
    void mediaPickerDidCancel(kinds::MediaPicker& picker) override;
    void showLeft();
    void showRight();

    // ---- header and tab movements ----
    void boundryViewAnimation();
    void tableViewAndHeadViweUpAnimation();
    void tableViewAndHeadViewDownAnimation();
    void viewLayoutIfNeeded();

    // ---- tables and scrolling ----
    long numberOfRowsInSection(ui::TableView& table, long section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    // Both tables use one fixed height whatever the row holds, so 10 rows take 3040 points. A cell
    // layout that needs more room has to change the constant, because nothing is measured here.
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return kRowHeight; }
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scroll) override;
    void scrollViewDidScroll(ui::ScrollView& scroll) override;
    void scrollViewWillEndDragging(ui::ScrollView& scroll, ui::Point velocity, ui::Point& target) override;

    // ---- state, for the owner's checks ----
    const std::vector<std::shared_ptr<TQActivity>>& channelNewActivitysArr() const { return newest_.rows; }
    // Returns a reference to the live vector, not a snapshot. A first-page answer replaces its
    // contents and a later page may reallocate it, so iterators and element references must not be
    // kept across a load.
    const std::vector<std::shared_ptr<TQActivity>>& channelHotActivitysArr() const { return hottest_.rows; }
    // Read straight from the cursor of the newest list; the hottest list counts its pages
    // separately, so the two indexes can differ.
    int64_t pageIndexForNew() const { return newest_.paging.pageIndex(); }
    int64_t pageIndexForHot() const { return hottest_.paging.pageIndex(); }
    const std::shared_ptr<ui::TableView>& newestTableView() const { return newestTableView_; }
    const std::shared_ptr<ui::TableView>& hotestTableView() const { return hotestTableView_; }
    const std::shared_ptr<ui::TableView>& currentTableView() const { return currentTableView_; }
    const std::shared_ptr<ui::ScrollView>& channelActivityScollView() const { return channelActivityScollView_; }
    const std::shared_ptr<ui::LayoutConstraint>& topConstraint() const { return topConstraint_; }
    const std::shared_ptr<ui::LayoutConstraint>& boundryPopularConstraint() const { return boundryPopularConstraint_; }
    const std::shared_ptr<ui::Button>& collectionButton() const { return collectionButton_; }
    const std::shared_ptr<ui::Button>& selectNewButton() const { return selectNewButton_; }
    const std::shared_ptr<ui::Button>& selectHotButton() const { return selectHotButton_; }
    const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }
    const std::shared_ptr<ui::Button>& postButton() const { return postButton_; }
    const std::shared_ptr<TQPopupView>& activityPopupView() const { return activityPopupView_; }
    const std::shared_ptr<TQShareView>& shareView() const { return shareView_; }
    const std::shared_ptr<ui::Label>& channelNameLabel() const { return channelNameLabel_; }
    const std::shared_ptr<ui::Label>& channelCreatorLabel() const { return channelCreatorLabel_; }
    const std::shared_ptr<ui::Label>& channelContentNumLabel() const { return channelContentNumLabel_; }
    const std::shared_ptr<ui::ImageView>& channelImageView() const { return channelImageView_; }
    const std::shared_ptr<ui::ImageView>& channelSpecialIcon() const { return channelSpecialIcon_; }
    const std::shared_ptr<ui::ImageView>& noticeView() const { return noticeView_; }
    const std::shared_ptr<ui::ImageView>& anotherNoticeView() const { return anotherNoticeView_; }
    const std::shared_ptr<ui::View>& headView() const { return headView_; }

private:
    // Rows and cursor belong together: an answer changes the rows only after this same cursor has
    // accepted it. Replacing one without the other would let the next page be appended to the
    // wrong list.
    struct TableRows {
        // The activities are shared objects: the details page and the like request receive the
        // very pointers held here, not copies.
        std::vector<std::shared_ptr<TQActivity>> rows;
        TQPageCursor paging;
    };

    void buildViews();
    // Points at a member of this controller, so the result must not outlive it. It is null for a
    // table that is not one of the two, and callers working from outside input test for that
    // before use.
    TableRows* rowsOf(const ui::TableView* table);
    // Has no answer for "neither": whatever is not the hottest table counts as newest, so rowsOf
    // has to have recognised the table first.
    int64_t categoryOf(const ui::TableView* table) const;
    void showCount();
    void startPicker(bool camera);
    // The request callbacks turn this into a weak pointer before capturing it, so that a slow
    // answer does not keep a closed page alive.
    std::shared_ptr<TQChannelDetailsViewController> self();

    // May be null. Refreshing a table and showing the count both return early in that case.
    std::shared_ptr<TQChannel> channel_;
    std::shared_ptr<TQNetworkAction> networkAction_;
    // Held by value and empty at the start, so both tables report 0 rows until a first page
    // arrives.
    TableRows newest_, hottest_;
    std::shared_ptr<ui::TableView> currentTableView_;
    // Starts at the open header's value, 164, so that it is meaningful before any drag has set it.
    double beginDraggingConstant_ = kHeaderShown;
    double beginContentOffsetX_ = 0;
    int moveAction_ = 0;

    std::shared_ptr<ui::View> channelDetailsView_, headView_;
    std::shared_ptr<ui::ImageView> channelImageView_, channelSpecialIcon_, boundryImageView_, noticeView_,
        anotherNoticeView_;
    std::shared_ptr<ui::Label> channelNameLabel_, channelCreatorLabel_, channelContentNumLabel_;
    std::shared_ptr<ui::Button> collectionButton_, selectNewButton_, selectHotButton_, backButton_, postButton_;
    std::shared_ptr<TQPopupView> activityPopupView_;
    std::shared_ptr<kinds::MediaPicker> picker_;
    std::shared_ptr<TQShareView> shareView_;
    std::shared_ptr<ui::ScrollView> channelActivityScollView_;
    // Besides showing the rows, these pointers identify the lists: rowsOf compares addresses with
    // them, and both are null until the views are built.
    std::shared_ptr<ui::TableView> newestTableView_, hotestTableView_;
    std::shared_ptr<ui::LayoutConstraint> topConstraint_, boundryPopularConstraint_;
};
