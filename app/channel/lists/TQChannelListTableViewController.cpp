/*
 * Runs one channel list page: rows come from channels_, filled by network answers that the page
 * cursor has accepted. refreshData asks for the first page and replaces the rows, addChannelData
 * asks for the next one and appends, and both go through fetch, which picks the server call by
 * order. The filter code in querySpecial_ goes out with each request; it comes from the saved
 * panel choice or from the notification handled in refreshSelectedChannelData. Answers hold the
 * page weakly, so one that arrives after the page is gone does nothing. A tapped row leads to a
 * details page, which the delegate presents.
 */
#include "app/channel/lists/TQChannelListTableViewController.h"

#include "app/activity/TQChannelDetailsScreen.h"
#include "app/channel/cells/TQChannelTableViewCell.h"
#include "app/service/TQShareParam.h"
#include "app/shell/TQFilterPanel.h"
#include "platform/foundation/Log.h"
#include "platform/kinds/refresh/PullToRefresh.h"
#include "platform/ui/app/Screen.h"

TQChannelListTableViewController::~TQChannelListTableViewController() {
    if (observing_) fnd::NotificationCenter::defaultCenter()->removeObserver(this);
}

// Creates the action on first use, so one handed to setActivityAction before viewDidLoad serves
// the first load too.
std::shared_ptr<TQNetworkAction> TQChannelListTableViewController::activityAction() {
    if (!activityAction_) activityAction_ = std::make_shared<TQNetworkAction>();
    return activityAction_;
}

// The table gets its data source and delegate before the first refreshData, so an answer finds a
// table that can already reload.
void TQChannelListTableViewController::viewDidLoad() {
    TQBaseVC::viewDidLoad();
    // The page's own height, as the followed page: nothing under the tab bar.
    tableView_ = std::make_shared<ui::TableView>(view()->bounds());
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    tableView_->setBackgroundColor(ui::Color::rgb(239, 239, 239));
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->setRowHeight(TQChannelTableViewCell::kRowHeight);
    auto self = std::static_pointer_cast<TQChannelListTableViewController>(shared_from_this());
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);
    refreshData();
    kinds::PullToRefresh::addPullToRefresh(tableView_, self, &TQChannelListTableViewController::refreshData);
    kinds::PullToRefresh::addInfiniteScrolling(tableView_, self, &TQChannelListTableViewController::addChannelData);
    // Registers once even if viewDidLoad runs again; the destructor removes the observer only when
    // this flag is set.
    if (!observing_) {
        observing_ = true;
        // A strong pointer in the observer block would keep the page alive, and the destructor
        // that removes the observer would never run.
        std::weak_ptr<TQChannelListTableViewController> weak = self;
        fnd::NotificationCenter::defaultCenter()->addObserver(this, kSelectSpecialNotification,
                                                              [weak](const fnd::Notification& n) {
                                                                  if (auto s = weak.lock()) s->refreshSelectedChannelData(n);
                                                              });
    }
}

void TQChannelListTableViewController::fetch(int64_t index, TQNetworkAction::ChannelListBlock block) {
    if (order_ == Order::Newest) activityAction()->fetchNewestChannelFromIndex(index, querySpecial_, std::move(block));
    else activityAction()->fetchHotestChannelFromIndex(index, querySpecial_, std::move(block));
}

// Starts the list over. The saved filter is read again on each call; when it yields no code,
// querySpecial_ keeps its last value, 0 at first.
void TQChannelListTableViewController::refreshData() {
    if (auto code = TQFilterPanel::savedFilterCode(TQShareParam::shareInstance()->selectChannelSpecial()))
        querySpecial_ = *code;
    const auto request = paging_.firstPage();
    std::weak_ptr<TQChannelListTableViewController> weak =
        std::static_pointer_cast<TQChannelListTableViewController>(shared_from_this());
    // The request travels with the callback so that the cursor can tell which request the answer
    // belongs to.
    fetch(request.page, [weak, request](std::optional<TQNetworkAction::ChannelList> list, fnd::MaybeError error) {
        auto s = weak.lock();
        if (!s) return;
        // Rows change only if the cursor accepts the answer. It is told whether rows came, so an
        // empty list counts as no rows even without an error.
        if (s->paging_.answer(request, !error && list && !list->empty())) {
            if (error) {
                fnd::Log::line("channel list: " + error->localizedDescription());
            } else {
                // An answer without error replaces the rows even when it is empty or has no list,
                // which leaves the table blank. After an error the old rows stay.
                s->channels_ = list.value_or(TQNetworkAction::ChannelList{});
                s->tableView_->reloadData();
            }
        }
        // Outside the check above, so the spinner also stops after an error or an answer the
        // cursor turned down.
        kinds::PullToRefresh::stopPullToRefresh(s->tableView_);
    });
}

// Appends the page after the loaded ones. Unlike refreshData, an empty answer leaves both the rows
// and the table untouched: with 20 rows loaded, 20 more make 40, while an empty page leaves 20.
void TQChannelListTableViewController::addChannelData() {
    const auto request = paging_.nextPage();
    if (!request) return;  // the page after the list is already on its way
    std::weak_ptr<TQChannelListTableViewController> weak =
        std::static_pointer_cast<TQChannelListTableViewController>(shared_from_this());
    fetch(request->page, [weak, request = *request](std::optional<TQNetworkAction::ChannelList> list, fnd::MaybeError error) {
        auto s = weak.lock();
        if (!s) return;
        const bool gotRows = !error && list && !list->empty();
        if (s->paging_.answer(request, gotRows)) {
            if (error) {
                fnd::Log::line("channel list: " + error->localizedDescription());
            } else if (gotRows) {
                s->channels_.insert(s->channels_.end(), list->begin(), list->end());
                s->tableView_->reloadData();
            }
        }
        kinds::PullToRefresh::stopInfiniteScrolling(s->tableView_);
    });
}

// Handles a filter choice from the tab root. The code is stored before the tag check, so a page
// whose tag does not match takes it too but starts no request here. The check of tableView_ covers
// a call made before viewDidLoad.
void TQChannelListTableViewController::refreshSelectedChannelData(const fnd::Notification& n) {
    if (const fnd::Value* special = n.userInfo.find("special"); special && special->isNumber())
        querySpecial_ = special->asInt();
    const fnd::Value* tag = n.userInfo.find("viewTag");
    if (!tag || !tag->isNumber() || tag->asInt() != viewTag() || !tableView_) return;
    // Row 0 exists only when the list has rows, so an empty list skips the scroll.
    if (!channels_.empty())
        tableView_->scrollToRowAtIndexPath(ui::IndexPath{0, 0}, ui::TableViewScrollPosition::Top, false);
    // A control already loading ignores a trigger; the new filter must still be asked for.
    auto control = kinds::PullToRefresh::pullToRefreshView(tableView_);
    if (control && control->state() != kinds::PullToRefreshView::State::Loading)
        kinds::PullToRefresh::triggerPullToRefresh(tableView_);
    else
        refreshData();
}

std::shared_ptr<ui::TableViewCell> TQChannelListTableViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                          ui::IndexPath indexPath) {
    // The cast yields null both for an empty reuse queue and for a cell of another type; either
    // way a new cell is made.
    auto cell = std::dynamic_pointer_cast<TQChannelTableViewCell>(
        table.dequeueReusableCellWithIdentifier(TQChannelTableViewCell::kClassName));
    if (!cell) cell = TQChannelTableViewCell::cellInit();
    // A row outside channels_ still gets a cell, just without new content, since the table needs
    // one back.
    if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < channels_.size())
        cell->fillWithViewModel(TQChannelViewModel::initWithChannel(channels_[static_cast<size_t>(indexPath.row)]));
    return cell;
}

std::optional<double> TQChannelListTableViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) {
    return TQChannelTableViewCell::kRowHeight;
}

void TQChannelListTableViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    // Deselecting comes first, so the highlight goes away even when the row is then ignored.
    table.deselectRowAtIndexPath(indexPath, false);
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= channels_.size()) return;
    if (auto channel = channels_[static_cast<size_t>(indexPath.row)]) showChannelDetailsVC(channel);
}

// Does nothing when no page could be made or the delegate is already gone.
void TQChannelListTableViewController::showChannelDetailsVC(const std::shared_ptr<TQChannel>& channel) {
    auto page = TQChannelDetailsScreen::make(channel);
    auto d = delegate_.lock();
    if (page && d) d->presentChildVCFromList(*this, page);
}
