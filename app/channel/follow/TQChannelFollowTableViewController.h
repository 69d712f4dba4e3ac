#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/model/TQChannel.h"
#include "app/model/ZTQChannelRank.h"
#include "app/model/ZTQChannelRecommend.h"
#include "app/service/TQNetworkAction.h"
#include "app/shell/TQBaseVC.h"
#include "app/shell/YVCycleScrollview.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/scroll/TableView.h"
#include "platform/ui/scroll/TableViewDataSource.h"

class TQChannelFollowTableViewController;

// The channel tab root: runs the creation rule and presents what the page opens. Both
// operations are optional (the defaults do nothing).
class TQChannelFollowTableViewControllerDelegate {
public:
    virtual ~TQChannelFollowTableViewControllerDelegate() = default;
    virtual void viewControllerDoCreateChannelAction(TQChannelFollowTableViewController&,
                                                     const std::shared_ptr<ui::Button>&) {}
    virtual void presentChildVC(const std::shared_ptr<ui::ViewController>&) {}
};

// The followed channels ("关注", page 100): a carousel of the operator's ranked channels over
// three sections (created by the user, followed, recommended). The three lists are fetched
// side by side; every answer that changes a list reloads the table, an answer without error
// replaces its list (an empty one too), and the pull spinner stops once all have answered.
// The carousel has one slot per rank record (three placeholders while there is none).
class TQChannelFollowTableViewController : public TQBaseVC,
                                           public ui::TableViewDataSource,
                                           public ui::TableViewDelegate,
                                           public YVCycleScrollViewDelegate {
public:
    static constexpr const char* kClassName = "TQChannelFollowTableViewController";
    std::string className() const override { return kClassName; }
    static constexpr int64_t kViewTag = 100;
    static constexpr const char* kCreateSuccessNotification = "CHANNEL_CREATE_SUCCESS";
    static constexpr const char* kCreateFailureNotification = "CHANNEL_CREATE_FAILURE";
    static constexpr double kHeaderHeight = 200;
    static constexpr double kCarouselHeight = 210;
    static constexpr double kSectionHeaderHeight = 50;
    static constexpr const char* kRankPlaceholder = "channel_top_loading";

    ~TQChannelFollowTableViewController() override;

    // Held weakly: the tab root owns its pages.
    void setDelegate(std::weak_ptr<TQChannelFollowTableViewControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<TQNetworkAction> activityAction();
    void setActivityAction(std::shared_ptr<TQNetworkAction> a) { activityAction_ = std::move(a); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void dataInit();
    void rankChannelInit();
    void followChannelInit();
    void recommendChannelInit();
    void channelCreateSuccess(const fnd::Notification& notification);
    void channelCreateFailure(const fnd::Notification& notification);
    void createChannel(const std::shared_ptr<ui::Button>& sender);
    void showChannelDetailsVC(const std::shared_ptr<TQChannel>& channel);
    void cycleScrollView(YVCycleScrollview& carousel, int64_t doTapImageIndex) override;

    long numberOfSectionsInTableView(ui::TableView&) override { return 3; }
    long numberOfRowsInSection(ui::TableView&, long section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) override;
    std::optional<double> heightForHeaderInSection(ui::TableView&, long) override { return kSectionHeaderHeight; }
    std::optional<double> heightForFooterInSection(ui::TableView&, long) override { return 0; }
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, long section) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

    // ---- state, for the owner's checks ----
    const std::vector<std::shared_ptr<ZTQChannelRank>>& rankChannelArr() const { return rankChannelArr_; }
    const std::vector<std::shared_ptr<TQChannel>>& createChannelArr() const { return createChannelArr_; }
    const std::vector<std::shared_ptr<TQChannel>>& followChannelArr() const { return followChannelArr_; }
    const std::vector<std::shared_ptr<ZTQChannelRecommend>>& recommendChannelArr() const { return recommendChannelArr_; }
    const YVCycleScrollview::Pictures& imageArr() const { return imageArr_; }
    const std::shared_ptr<YVCycleScrollview>& recommendChannelView() const { return recommendChannelView_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    int pending() const { return pending_; }

private:
    void rankChannelViewInit();
    void rankChannelViewImageDataInit();
    void followChannelArrHandleAction(const fnd::Array& followed);
    void refreshDataFinish();
    void reload();
    std::shared_ptr<TQChannel> channelAt(ui::IndexPath indexPath) const;
    std::shared_ptr<TQChannelFollowTableViewController> self();

    std::weak_ptr<TQChannelFollowTableViewControllerDelegate> delegate_;
    std::shared_ptr<TQNetworkAction> activityAction_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::View> headerView_;
    std::shared_ptr<YVCycleScrollview> recommendChannelView_;
    YVCycleScrollview::Pictures imageArr_;
    uint64_t carouselGeneration_ = 0;
    std::vector<std::shared_ptr<ZTQChannelRank>> rankChannelArr_;
    std::vector<std::shared_ptr<TQChannel>> createChannelArr_, followChannelArr_;
    std::vector<std::shared_ptr<ZTQChannelRecommend>> recommendChannelArr_;
    int pending_ = 0;
    bool observing_ = false;
};
