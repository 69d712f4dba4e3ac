// The two activity tables of the channel page: loading, rows, likes and opening an activity.
#include "app/activity/TQActivityDetailsScreen.h"
#include "app/activity/TQActivityTableViewCell.h"
#include "app/activity/TQActivityViewController.h"
#include "app/channel/detail/TQChannelDetailsViewController.h"
#include "app/shell/StoryBoardUtilities.h"
#include "app/viewmodel/TQActivityViewModel.h"
#include "platform/foundation/Log.h"
#include "platform/kinds/refresh/PullToRefresh.h"

namespace {

// The table whose row holds the view.
const ui::TableView* enclosingTable(const std::shared_ptr<ui::View>& view) {
    // The walk begins at the view itself and goes up one parent at a time, so the nearest table
    // wins however deep the button sits in its cell. The returned pointer owns nothing and serves
    // only for comparing addresses.
    for (auto v = view; v; v = v->superview())
        if (auto table = std::dynamic_pointer_cast<ui::TableView>(v)) return table.get();
    // Reached when the view is in no table, for example after its cell was taken out. rowsOf turns
    // this null into "no list", and the like then stops.
    return nullptr;
}

}  // namespace

// Maps a table to its list by address. The callbacks call it again when an answer arrives instead
// of keeping the pointer from the time of the request.
TQChannelDetailsViewController::TableRows* TQChannelDetailsViewController::rowsOf(const ui::TableView* table) {
    // The null test matters before the views are built: both members are null then, and a null
    // argument would otherwise match the newest table.
    if (table && table == newestTableView_.get()) return &newest_;
    if (table && table == hotestTableView_.get()) return &hottest_;
    return nullptr;
}

// Must agree with rowsOf about which table is which, or the rows of one category would land in the
// other list.
int64_t TQChannelDetailsViewController::categoryOf(const ui::TableView* table) const {
    return table == hotestTableView_.get() ? kHottestCategory : kNewestCategory;
}

// Runs at every appearance, not just the first, and restarts both lists at their first page,
// including the one whose tab is not in view.
void TQChannelDetailsViewController::viewDidAppear(bool animated) {
    TQBaseVC::viewDidAppear(animated);
    dataRefreshForTableView(newestTableView_);
    dataRefreshForTableView(hotestTableView_);
}

// The channel read again (blocking) and its current count shown.
void TQChannelDetailsViewController::showCount() {
    if (!channel_) return;
    // A failed read is only logged. The label is still set below, from the sum the channel object
    // already holds.
    if (!channel_->fetch().ok()) fnd::Log::line("channel re-read failed");
    channelContentNumLabel_->setText(std::to_string(channel_->channelContentSum()) + "条动态");
}

// Asks for the first page and replaces the list when it arrives. The rows stay visible meanwhile,
// since nothing is cleared before the answer.
void TQChannelDetailsViewController::dataRefreshForTableView(const std::shared_ptr<ui::TableView>& table) {
    TableRows* rows = rowsOf(table.get());
    if (!rows || !channel_) return;
    // The request value travels into the callback and back to the same cursor, which can then tell
    // this load from one started later.
    const auto request = rows->paging.firstPage();
    std::weak_ptr<TQChannelDetailsViewController> weak = self();
    std::weak_ptr<ui::TableView> weakTable = table;
    networkAction()->fetchActivityFromChannel(
        channel_, request.page, categoryOf(table.get()),
        [weak, weakTable, request](std::optional<TQNetworkAction::ActivityList> list, fnd::MaybeError error) {
            // Page and table are locked separately, because either may be gone by the time the
            // answer comes; without both there is nothing to update.
            auto s = weak.lock();
            auto t = weakTable.lock();
            if (!s || !t) return;
            TableRows* rows = s->rowsOf(t.get());
            // A newer first-page load owns the list now; an empty or failed answer keeps the rows shown.
            const bool gotRows = !error && list && !list->empty();
            // The order of the two operands matters: answer must run even when no rows came, so
            // that the cursor learns the request has ended. With gotRows first, an empty or failed
            // answer would never reach it.
            if (rows->paging.answer(request, gotRows) && gotRows) {
                // Rows in either list hide both notices, as the two are always hidden together
                // here.
                s->noticeView_->setHidden(true);
                s->anotherNoticeView_->setHidden(true);
                rows->rows = *list;
                t->reloadData();
                std::weak_ptr<ui::TableView> tableAgain = t;
                // Installed only once the table has rows, since there is no next page to ask for
                // before that. The handler holds page and table weakly, so that keeping it with
                // the table does not keep either alive.
                kinds::PullToRefresh::addInfiniteScrolling(t, [weak, tableAgain] {
                    auto s2 = weak.lock();
                    auto t2 = tableAgain.lock();
                    if (s2 && t2) s2->addDataForTableView(t2);
                });
            }
            // Runs after every answer, also an empty or failed one, so the count is read again
            // even when the rows did not change.
            s->showCount();
            kinds::PullToRefresh::stopPullToRefresh(t);
        });
}

void TQChannelDetailsViewController::addDataForTableView(const std::shared_ptr<ui::TableView>& table) {
    TableRows* rows = rowsOf(table.get());
    if (!rows) return;
    // With no rows there is no page to continue from. The indicator must be ended here, because no
    // request follows whose callback would do it.
    if (rows->rows.empty()) {
        kinds::PullToRefresh::stopInfiniteScrolling(table);
        return;
    }
    // An empty result leaves the indicator running on purpose of the flow: the request already
    // under way ends it in its own callback.
    const auto request = rows->paging.nextPage();
    if (!request) return;  // the page after the list is already on its way
    std::weak_ptr<TQChannelDetailsViewController> weak = self();
    std::weak_ptr<ui::TableView> weakTable = table;
    networkAction()->fetchActivityFromChannel(
        channel_, request->page, categoryOf(table.get()),
        [weak, weakTable, request = *request](std::optional<TQNetworkAction::ActivityList> list, fnd::MaybeError error) {
            auto s = weak.lock();
            auto t = weakTable.lock();
            if (!s || !t) return;
            TableRows* rows = s->rowsOf(t.get());
            const bool gotRows = !error && list && !list->empty();
            // Appending leaves the existing indexes alone: with 20 rows shown, the new ones start
            // at 20, and the row numbers stored in visible like buttons stay right. As in the
            // first-page load, the cursor is told the outcome before gotRows is tested.
            if (rows->paging.answer(request, gotRows) && gotRows) {
                rows->rows.insert(rows->rows.end(), list->begin(), list->end());
                t->reloadData();
            }
            kinds::PullToRefresh::stopInfiniteScrolling(t);
        });
}

// The section is ignored, since each table shows its list as a single run of rows.
long TQChannelDetailsViewController::numberOfRowsInSection(ui::TableView& table, long) {
    TableRows* rows = rowsOf(&table);
    return rows ? static_cast<long>(rows->rows.size()) : 0;
}

std::shared_ptr<ui::TableViewCell> TQChannelDetailsViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                        ui::IndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<TQActivityTableViewCell>(
        table.dequeueReusableCellWithIdentifier(TQActivityTableViewCell::kClassName));
    if (!cell) cell = TQActivityTableViewCell::cellInit();
    TableRows* rows = rowsOf(&table);
    const long row = indexPath.row;
    // The table must get a cell in any case, so an index outside the list returns one that has not
    // been filled. The sign is tested before the cast, as -1 would become a huge unsigned number.
    if (!rows || row < 0 || static_cast<size_t>(row) >= rows->rows.size()) return cell;
    const auto& activity = rows->rows[static_cast<size_t>(row)];
    auto model = TQActivityViewModel::initWithModel(activity);
    cell->fillWithViewModel(model, row);
    auto channel = activity->channel();
    // An activity without a channel passes an empty optional, so the cell receives "no name"
    // instead of a null channel being read.
    cell->layoutToChannelView(channel ? channel->channelName() : std::nullopt);
    if (auto like = cell->addLike()) {
        // The tag is how the like handler finds the activity. Cells are reused for other rows, so
        // it has to be written again at each fill.
        like->setTag(static_cast<int>(row));
        like->addTarget(self(), &TQChannelDetailsViewController::doLikeOrNotActionICCDVC, ui::ControlEvent::TouchUpInside);
    }
    return cell;
}

void TQChannelDetailsViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    // Done before the range check, so that a rejected row does not stay highlighted.
    table.deselectRowAtIndexPath(indexPath, false);
    TableRows* rows = rowsOf(&table);
    if (!rows || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= rows->rows.size()) return;
    auto page = StoryBoardUtilities::viewControllerForStoryboardName(TQActivityViewController::kDetailStoryboard,
                                                                     TQActivityDetailsScreen::kClassName);
    // The storyboard returns a general controller; if it is missing or is not a details screen,
    // the cast gives null and nothing is presented.
    auto details = std::dynamic_pointer_cast<TQActivityDetailsScreen>(page);
    if (!details) return;
    // Set before presenting, so the page already has its activity when it comes up.
    details->setThisActivity(rows->rows[static_cast<size_t>(indexPath.row)]);
    presentViewController(page, true);
}

// The like acts on the table that holds the button, at a row that table has.
void TQChannelDetailsViewController::doLikeOrNotActionICCDVC(const std::shared_ptr<ui::Button>& sender) {
    if (!sender) return;
    // The tag alone is ambiguous, because both tables number their rows from 0. Tag 3 inside the
    // hottest table means hottest_.rows[3], whichever tab was used last.
    const ui::TableView* holder = enclosingTable(sender);
    TableRows* rows = rowsOf(holder);
    const long row = sender->tag();
    if (!rows || row < 0 || static_cast<size_t>(row) >= rows->rows.size()) return;
    auto activity = rows->rows[static_cast<size_t>(row)];
    std::weak_ptr<TQChannelDetailsViewController> weak = self();
    // The search gave a plain pointer, but the callback needs a weak one, so the owning member is
    // picked again. rowsOf has already ruled out other tables, which makes the else branch certain
    // to be the newest.
    std::shared_ptr<ui::TableView> table = holder == hotestTableView_.get() ? hotestTableView_ : newestTableView_;
    std::weak_ptr<ui::TableView> weakTable = table;
    networkAction()->likeOrNoOfActivity(activity, [weak, weakTable](bool succeeded, fnd::MaybeError error) {
        auto s = weak.lock();
        auto t = weakTable.lock();
        if (!s || !t || !succeeded || error) return;
        // The whole table is reloaded instead of one row, because the list may have been replaced
        // while the request ran and the old row number could then point at another activity.
        t->reloadData();
    });
}
