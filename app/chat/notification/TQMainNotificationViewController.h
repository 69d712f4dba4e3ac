#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/backend/sdk/BackendObject.h"
#include "platform/backend/sdk/Result.h"
#include "platform/ui/control/BarButtonItem.h"
#include "platform/ui/controller/ViewController.h"
#include "platform/ui/scroll/TableView.h"
#include "platform/ui/scroll/TableViewDataSource.h"

// The interaction notifications (likes and comments on the user's activities) read back from
// the push log ten at a time, newest first, with pull-to-refresh and load-more. A tap opens the
// activity page with every loaded notification of that activity, which that page deletes when
// it is left; the clear-all button deletes every loaded row and lowers the badge by their number.
class TQMainNotificationViewController : public ui::ViewController,
                                         public ui::TableViewDataSource,
                                         public ui::TableViewDelegate {
public:
    static constexpr const char* kClassName = "TQMainNotificationViewController";
    std::string className() const override { return kClassName; }
    static constexpr int64_t kPageSize = 10;
    static constexpr const char* kTitle = "互动提醒";
    static constexpr const char* kClearTitle = "清除";
    static constexpr const char* kClearedText = "清除成功";
    static constexpr const char* kClearFailedText = "清除失败，请稍后再试";

    // ---- lifecycle ----
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // ---- loading ----
    void dataInitWithBlock();
    void dataAddByPull();
    // The loaded rows whose payload names that activity, in list order.
    backend::ObjectList getNotificationObject(const std::string& activityId) const;

    // ---- actions ----
    void clearAllNotificationAction(const ui::BarButtonItemPtr& sender);

    // ---- table ----
    long numberOfRowsInSection(ui::TableView&, long section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

    // ---- state, for the owner's checks ----
    int64_t index() const { return index_; }
    const backend::ObjectList& allNotification() const { return allNotification_; }
    ui::BarButtonItemPtr clearAllNotificationButton() const { return clearAllNotificationButton_.lock(); }
    const std::shared_ptr<ui::TableView>& notificationTableView() const { return notificationTableView_; }

private:
    std::shared_ptr<TQMainNotificationViewController> self();
    // A page answer applies only while no newer first page or clearing has started.
    void loadPage(int64_t skip, bool first);
    void pageArrived(uint64_t generation, bool first, backend::ObjectList rows, fnd::MaybeError error);

    int64_t index_ = 0;
    backend::ObjectList allNotification_;
    uint64_t generation_ = 0;
    std::weak_ptr<ui::BarButtonItem> clearAllNotificationButton_;
    std::shared_ptr<ui::TableView> notificationTableView_;
};
