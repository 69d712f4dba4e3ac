#include "app/chat/notification/TQMainNotificationViewController.h"

#include <algorithm>

#include "app/activity/TQActivityViewController.h"
#include "app/activity/detail/TQActivityDetailsViewController.h"
#include "app/chat/notification/TQNotificationCell.h"
#include "app/chat/notification/TQNotificationLogQuery.h"
#include "app/service/TQShareFunction.h"
#include "app/shell/StoryBoardUtilities.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/backend/sdk/PushInstallation.h"
#include "platform/foundation/Log.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/kinds/refresh/PullToRefresh.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/NavigationItem.h"
#include "platform/ui/controller/TabBarController.h"

namespace {

TQNotificationData payloadOf(const backend::BackendObjectPtr& row) {
    return row ? TQNotificationData::initWithData(row->getDictionary("data")) : TQNotificationData{};
}

}  // namespace

std::shared_ptr<TQMainNotificationViewController> TQMainNotificationViewController::self() {
    return std::static_pointer_cast<TQMainNotificationViewController>(shared_from_this());
}

void TQMainNotificationViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(ui::Color::whiteColor());
    navigationItem()->setTitle(kTitle);

    auto clear = ui::BarButtonItem::withTitle(kClearTitle);
    std::weak_ptr<TQMainNotificationViewController> weak = self();
    clear->setAction([weak](const ui::BarButtonItemPtr& sender) {
        if (auto s = weak.lock()) s->clearAllNotificationAction(sender);
    });
    navigationItem()->setRightBarButtonItem(clear);
    clearAllNotificationButton_ = clear;

    // The bars lie over the screen: the list runs between the navigation bar and the tab bar.
    ui::Rect frame = root->bounds();
    double top = 0, bottom = 0;
    if (auto nav = navigationController(); nav && !nav->isNavigationBarHidden())
        top = nav->navigationBar()->frame().maxY();
    if (auto tabs = tabBarController(); tabs && !tabs->tabBar()->isHidden()) bottom = tabs->tabBar()->frame().height();
    frame = ui::Rect(0, top, frame.width(), std::max(0.0, frame.height() - top - bottom));
    notificationTableView_ = std::make_shared<ui::TableView>(frame, ui::TableViewStyle::Plain);
    notificationTableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    notificationTableView_->setRowHeight(TQNotificationCell::kRowHeight);
    auto me = self();
    notificationTableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(me));
    notificationTableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(me));
    // The prototype row of the scene.
    notificationTableView_->registerCellFactory(TQNotificationCell::kReuseIdentifier, [weak] {
        auto s = weak.lock();
        const double width = s && s->notificationTableView_ ? s->notificationTableView_->bounds().width() : 320;
        return std::static_pointer_cast<ui::TableViewCell>(TQNotificationCell::cellWithWidth(width));
    });
    root->addSubview(notificationTableView_);

    allNotification_.clear();
    kinds::PullToRefresh::addPullToRefresh(notificationTableView_, me, &TQMainNotificationViewController::dataInitWithBlock);
}

void TQMainNotificationViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // Every appearance starts from the first page (rows cleared by the activity page are gone).
    kinds::PullToRefresh::triggerPullToRefresh(notificationTableView_);
}

// ---- loading ----

void TQMainNotificationViewController::dataInitWithBlock() {
    allNotification_.clear();
    index_ = 1;
    ++generation_;
    loadPage(0, true);
}

void TQMainNotificationViewController::dataAddByPull() {
    const int64_t skip = index_ * kPageSize;
    ++index_;
    loadPage(skip, false);
}

void TQMainNotificationViewController::loadPage(int64_t skip, bool first) {
    const uint64_t generation = generation_;
    std::weak_ptr<TQMainNotificationViewController> weak = self();
    auto user = backend::BackendUser::currentUser();
    if (!user || user->objectId().empty()) {
        // Signed out: nothing is addressed to anyone here.
        pageArrived(generation, first, {}, std::nullopt);
        return;
    }
    auto query = TQNotificationLogQuery::page(user->objectId(), skip, kPageSize);
    query.findObjectsInBackground([weak, generation, first](backend::ObjectList rows, fnd::MaybeError error) {
        if (auto s = weak.lock()) s->pageArrived(generation, first, std::move(rows), std::move(error));
    });
}

void TQMainNotificationViewController::pageArrived(uint64_t generation, bool first, backend::ObjectList rows,
                                                   fnd::MaybeError error) {
    if (!notificationTableView_) return;
    if (generation == generation_) {
        if (error) fnd::Log::line("notifications: " + error->localizedDescription());
        const bool full = static_cast<int64_t>(rows.size()) == kPageSize;
        allNotification_.insert(allNotification_.end(), rows.begin(), rows.end());
        if (first && full &&
            !kinds::PullToRefresh::infiniteScrollingView(notificationTableView_))
            kinds::PullToRefresh::addInfiniteScrolling(notificationTableView_, self(),
                                                       &TQMainNotificationViewController::dataAddByPull);
        notificationTableView_->reloadData();
    }
    if (first) kinds::PullToRefresh::stopPullToRefresh(notificationTableView_);
    else kinds::PullToRefresh::stopInfiniteScrolling(notificationTableView_);
}

backend::ObjectList TQMainNotificationViewController::getNotificationObject(const std::string& activityId) const {
    backend::ObjectList out;
    for (const auto& row : allNotification_)
        if (payloadOf(row).activityId == activityId) out.push_back(row);
    return out;
}

// ---- clearing ----

void TQMainNotificationViewController::clearAllNotificationAction(const ui::BarButtonItemPtr&) {
    auto root = view();
    kinds::ProgressHud::show(root, true);
    const auto n = static_cast<int64_t>(allNotification_.size());
    if (n < 1) {
        kinds::ProgressHud::hide(root, true);
        return;
    }
    // Only what was deleted lowers the badge; a failure keeps the rows on screen and in the log.
    auto deleted = backend::BackendObject::deleteAll(allNotification_);
    kinds::ProgressHud::hideAll(root, true);
    if (!deleted.ok()) {
        fnd::Log::line("clearing notifications: " +
                       (deleted.error ? deleted.error->localizedDescription() : std::string("failed")));
        TQShareFunction::showHUDText(kClearFailedText, root);
        return;
    }
    if (auto installation = backend::PushInstallation::currentInstallation()) {
        installation->setBadge(std::max<int64_t>(0, installation->badge() - n));
        auto saved = installation->save();
        if (!saved.ok() && saved.error) fnd::Log::line("badge: " + saved.error->localizedDescription());
    }
    TQShareFunction::showHUDText(kClearedText, root);
    ++generation_;  // a page still on its way holds rows that are gone now
    allNotification_.clear();
    notificationTableView_->reloadData();
}

// ---- table ----

long TQMainNotificationViewController::numberOfRowsInSection(ui::TableView&, long) {
    return static_cast<long>(allNotification_.size());
}

std::optional<double> TQMainNotificationViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) {
    return TQNotificationCell::kRowHeight;
}

std::shared_ptr<ui::TableViewCell> TQMainNotificationViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                          ui::IndexPath p) {
    auto cell = std::dynamic_pointer_cast<TQNotificationCell>(
        table.dequeueReusableCellWithIdentifier(TQNotificationCell::kReuseIdentifier));
    if (!cell) cell = TQNotificationCell::cellWithWidth(table.bounds().width());
    if (p.row < 0 || static_cast<size_t>(p.row) >= allNotification_.size()) return cell;
    const auto& row = allNotification_[static_cast<size_t>(p.row)];
    auto created = row ? row->createdAt() : std::nullopt;
    cell->fill(payloadOf(row), created ? created->seconds : 0);
    return cell;
}

void TQMainNotificationViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath p) {
    table.deselectRowAtIndexPath(p, true);
    if (p.row < 0 || static_cast<size_t>(p.row) >= allNotification_.size()) return;
    auto root = view();
    kinds::ProgressHud::show(root, true);
    auto id = payloadOf(allNotification_[static_cast<size_t>(p.row)]).activityId;
    auto page = id && !id->empty() ? StoryBoardUtilities::viewControllerForStoryboardName<TQActivityDetailsViewController>(
                                         TQActivityViewController::kDetailStoryboard)
                                   : nullptr;
    if (page) {
        page->setActivityId(*id);
        page->setNotificationArray(getNotificationObject(*id));
        presentViewController(page, true);
    }
    kinds::ProgressHud::hideAll(root, true);
}
