#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/activity/TQActivityViewControllerDelegate.h"
#include "app/model/TQActivity.h"
#include "app/service/TQNetworkAction.h"
#include "app/shell/TQBaseVC.h"
#include "app/shell/YVSegmentViewButtonView.h"
#include "app/viewmodel/TQPageCursor.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/scroll/TableView.h"
#include "platform/ui/scroll/TableViewDataSource.h"

// One page of the activity tab: activities newest first, globally or for the user's city,
// filtered by the author's gender and the appearance; 5 a page, more at the bottom. Only the
// page selected in the tab root's pager reloads on the tab's double tap, a fetched card
// catalogue and a filter change.
//
// It pages by TQPageCursor: a slow answer of an earlier filter or refresh never replaces a newer
// list, and a further page only ever extends the list of its own generation.
class TQActivityViewController : public TQBaseVC,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
public:
    static constexpr const char* kClassName = "TQActivityViewController";
    std::string className() const override { return kClassName; }

    static constexpr int64_t kGlobalViewTag = 100;
    static constexpr int64_t kSameCityViewTag = 101;
    static constexpr const char* kDoubleClickNotification = "ActivityDoubleClickNotification";
    static constexpr const char* kSelectGenderNotification = "ACTIVITY_SELECT_GENDER";
    static constexpr const char* kSelectSpecialNotification = "ACTIVITY_SELECT_SPECIAL";
    static constexpr const char* kNeedFetchCardConfigNotification = "need_fetch_card_config";
    static constexpr const char* kBlacklistedText = "该用户已被你加入黑名单，无法私聊";
    static constexpr const char* kDetailStoryboard = "TQActivityDetail";

    ~TQActivityViewController() override;

    int64_t viewTag() const { return viewTag_; }
    void setViewTag(int64_t tag) { viewTag_ = tag; }
    std::shared_ptr<YVSegmentViewButtonView> buttonView() const { return buttonView_; }
    void setButtonView(std::shared_ptr<YVSegmentViewButtonView> bar) { buttonView_ = std::move(bar); }
    // Held weakly: the tab root owns its pages.
    std::shared_ptr<TQActivityViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TQActivityViewControllerDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<ui::TableView>& activityTableView() const { return activityTableView_; }
    std::shared_ptr<TQNetworkAction> activityAction();
    void setActivityAction(std::shared_ptr<TQNetworkAction> action) { activityAction_ = std::move(action); }
    const std::vector<std::shared_ptr<TQActivity>>& activityArr() const { return activityArr_; }

    int64_t beginIndex() const { return paging_.pageIndex(); }
    int64_t queryLocation() const { return queryLocation_; }
    int64_t queryGender() const { return queryGender_; }
    int64_t querySpecial() const { return querySpecial_; }

    // The saved filters, the place (YES: the user's city), then the first page.
    void defaultRefreshForLocation(bool forLocation);
    void selectActivityDataCategoryForLocation(int64_t location, int64_t gender, int64_t special, bool add);
    void pullToRefreshAction();
    void addMoreActivity();

    void doubleClickRefresh();
    void selectGenderRefresh(const fnd::Notification& notification);
    void selectSpecialRefresh(const fnd::Notification& notification);
    void loadCardConfig();

    // Row buttons; the sender's tag is the row.
    void doLikeOrNotAction(const std::shared_ptr<ui::Button>& sender);
    void goToChatView(const std::shared_ptr<ui::Button>& sender);
    void goChannelView(const std::shared_ptr<ui::Button>& sender);
    // The author's profile, in the activity's appearance.
    void goToProfileView(const std::shared_ptr<ui::Button>& sender);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    long numberOfRowsInSection(ui::TableView&, long section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

private:
    bool isSelectedPage() const;
    void scrollToTopIfRows();
    void stopSpinner(bool add);
    std::shared_ptr<TQActivity> activityAt(const std::shared_ptr<ui::Button>& sender) const;
    void observeNotifications();

    int64_t viewTag_ = 0;
    std::shared_ptr<YVSegmentViewButtonView> buttonView_;
    std::weak_ptr<TQActivityViewControllerDelegate> delegate_;
    std::shared_ptr<ui::TableView> activityTableView_;
    std::shared_ptr<TQNetworkAction> activityAction_;
    std::vector<std::shared_ptr<TQActivity>> activityArr_;

    TQPageCursor paging_;
    int64_t queryLocation_ = 0;
    int64_t queryGender_ = 0;
    int64_t querySpecial_ = 0;
    bool observing_ = false;
};
