/*
 * Shows a paged feed of activities in a table and turns taps on a row or its buttons into likes,
 * chats, profiles, channels and detail pages. Loads of the list all run through
 * selectActivityDataCategoryForLocation, which keeps the current filters, asks paging_ for a page
 * and replaces or extends activityArr_ when the answer arrives. Notifications change the filters
 * or ask for a refresh, and only the page selected in buttonView_ reloads at once. Button handlers
 * find their activity through the button's tag, which is the row number set when the cell was
 * filled. New pages are presented by the delegate, not by this controller.
 */
#include "app/activity/TQActivityViewController.h"

#include "app/activity/TQActivityDetailsScreen.h"
#include "app/activity/TQActivityTableViewCell.h"
#include "app/activity/TQChannelDetailsScreen.h"
#include "app/service/TQPushActivityNotification.h"
#include "app/service/TQShareFunction.h"
#include "app/service/TQShareParam.h"
#include "app/shell/StoryBoardUtilities.h"
#include "app/shell/TQChat.h"
#include "app/shell/TQFilterPanel.h"
#include "app/shell/TQProfileScreen.h"
#include "app/viewmodel/TQActivityViewModel.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/kinds/refresh/PullToRefresh.h"

namespace {

// Both bars are taken off the root's height when the table is made: a root 667 high leaves 667 -
// 64 - 49 = 554 for the rows.
constexpr double kNavigationBarHeight = 64;
constexpr double kTabBarHeight = 49;

// Compares object ids, since the likes may hold different instances of the same user. An empty id
// matches nothing, and entries that are not backend objects are skipped.
bool likedBy(const fnd::Array& likes, const std::string& userId) {
    if (userId.empty()) return false;
    for (const auto& like : likes) {
        auto user = like.as<backend::BackendObject>();
        if (user && user->objectId() == userId) return true;
    }
    return false;
}

// A missing key or a value that is not a number gives nullopt, which lets the callers keep the
// filter they already have instead of falling back to 0.
std::optional<int64_t> codeFrom(const fnd::Notification& n, const char* key) {
    const fnd::Value* v = n.userInfo.find(key);
    if (!v || !v->isNumber()) return std::nullopt;
    return v->asInt();
}

}  // namespace

// Observers are registered under the raw `this`, so they must be gone before the object is.
// observing_ is false when the view never loaded, and then there is nothing to remove.
TQActivityViewController::~TQActivityViewController() {
    if (observing_) fnd::NotificationCenter::defaultCenter()->removeObserver(this);
}

// Made on first use and then kept, so fetches and likes share one action object.
std::shared_ptr<TQNetworkAction> TQActivityViewController::activityAction() {
    if (!activityAction_) activityAction_ = std::make_shared<TQNetworkAction>();
    return activityAction_;
}

void TQActivityViewController::viewDidLoad() {
    TQBaseVC::viewDidLoad();
    auto root = view();
    ui::Rect b = root->bounds();
    activityTableView_ = std::make_shared<ui::TableView>(
        ui::Rect(0, 0, b.width(), b.height() - kNavigationBarHeight - kTabBarHeight));
    activityTableView_->setBackgroundColor(ui::Color::rgb(239, 239, 239));
    activityTableView_->setOpaque(true);
    activityTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    activityTableView_->setRowHeight(TQActivityTableViewCell::kRowHeight);
    // shared_from_this needs the controller to be owned by a shared_ptr already, so the view must
    // not be loaded from the constructor.
    auto self = std::static_pointer_cast<TQActivityViewController>(shared_from_this());
    activityTableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    activityTableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    root->addSubview(activityTableView_);
    kinds::PullToRefresh::addPullToRefresh(activityTableView_, self, &TQActivityViewController::pullToRefreshAction);
    kinds::PullToRefresh::addInfiniteScrolling(activityTableView_, self, &TQActivityViewController::addMoreActivity);
    // From the load on, not the first appearance: the pager shows one page at a time, and the
    // hidden page must still take the filter changes made while it is hidden.
    observeNotifications();
}

// Back from an activity page: the rows show the counts changed there.
void TQActivityViewController::viewWillAppear(bool animated) {
    TQBaseVC::viewWillAppear(animated);
    if (activityTableView_ && !activityArr_.empty()) activityTableView_->reloadData();
}

// The flag makes a second call harmless; without it each notification would be handled twice. It
// also tells the destructor that there is something to remove.
void TQActivityViewController::observeNotifications() {
    if (observing_) return;
    observing_ = true;
    auto center = fnd::NotificationCenter::defaultCenter();
    // The handlers hold the controller weakly, so a registration in the notification center does
    // not keep it alive.
    std::weak_ptr<TQActivityViewController> weak = std::static_pointer_cast<TQActivityViewController>(shared_from_this());
    auto refresh = [weak](const fnd::Notification&) {
        if (auto self = weak.lock()) self->doubleClickRefresh();
    };
    center->addObserver(this, kDoubleClickNotification, refresh);
    center->addObserver(this, TQShareFunction::kFetchCardConfigNotification, refresh);
    center->addObserver(this, kSelectGenderNotification, [weak](const fnd::Notification& n) {
        if (auto self = weak.lock()) self->selectGenderRefresh(n);
    });
    center->addObserver(this, kSelectSpecialNotification, [weak](const fnd::Notification& n) {
        if (auto self = weak.lock()) self->selectSpecialRefresh(n);
    });
    center->addObserver(this, kNeedFetchCardConfigNotification, [weak](const fnd::Notification&) {
        if (auto self = weak.lock()) self->loadCardConfig();
    });
}

// Takes the saved gender and special codes where they exist and leaves the current ones otherwise,
// then loads the first page. Location is 0 for the user's own place and 1 for no place:
// forLocation true gives 0, and the fetch then carries a city.
void TQActivityViewController::defaultRefreshForLocation(bool forLocation) {
    auto param = TQShareParam::shareInstance();
    if (auto code = TQFilterPanel::savedFilterCode(param->selectGender())) queryGender_ = *code;
    if (auto code = TQFilterPanel::savedFilterCode(param->selectSpecial())) querySpecial_ = *code;
    queryLocation_ = forLocation ? 0 : 1;
    selectActivityDataCategoryForLocation(queryLocation_, queryGender_, querySpecial_, false);
}

// With `add` false the answer replaces the list; with `add` true it is appended. The filters are
// stored for later refreshes and further pages, but only once paging_ has granted the request, so
// a refused call changes neither them nor the network indicator.
void TQActivityViewController::selectActivityDataCategoryForLocation(int64_t location, int64_t gender, int64_t special,
                                                                     bool add) {
    const auto request = add ? paging_.nextPage() : paging_.firstPage();
    if (!request) return;  // the page after the list is already on its way
    queryLocation_ = location;
    queryGender_ = gender;
    querySpecial_ = special;
    showNetworkIndicator();
    std::optional<std::string> city;
    // Any location other than 0 leaves the city unset.
    if (location == 0) city = TQShareParam::shareInstance()->locationStr();
    std::weak_ptr<TQActivityViewController> weak = std::static_pointer_cast<TQActivityViewController>(shared_from_this());
    activityAction()->fetchActivityFromIndex(
        request->page, gender, special, city,
        [weak, add, request = *request](std::optional<TQNetworkAction::ActivityList> list, fnd::MaybeError error) {
            auto self = weak.lock();
            if (!self) return;
            // Comes before the check on paging_, so an answer that is turned down still balances
            // the showNetworkIndicator call made for its request.
            self->hideNetworkIndicator();
            // An error, a missing list and an empty list all count as no rows, and paging_ is told
            // so.
            const bool gotRows = !error && list && !list->empty();
            // paging_ decides whether this answer still counts. If not, its rows are dropped, yet
            // the spinner has to stop all the same.
            if (!self->paging_.answer(request, gotRows)) {
                self->stopSpinner(add);
                return;
            }
            if (self->filterError(error)) {
                // A first page replaces the rows even when it is empty, so a filter with no
                // matches clears the table. A further page only adds: 20 rows and an answer of 5
                // make 25, while an empty answer leaves the 20.
                if (!add) {
                    self->activityArr_ = list.value_or(TQNetworkAction::ActivityList{});
                } else if (gotRows) {
                    self->activityArr_.insert(self->activityArr_.end(), list->begin(), list->end());
                }
                if (self->activityTableView_) self->activityTableView_->reloadData();
            }
            self->stopSpinner(add);
        });
}

void TQActivityViewController::stopSpinner(bool add) {
    if (!activityTableView_) return;
    if (add) kinds::PullToRefresh::stopInfiniteScrolling(activityTableView_);
    else kinds::PullToRefresh::stopPullToRefresh(activityTableView_);
}

void TQActivityViewController::pullToRefreshAction() {
    selectActivityDataCategoryForLocation(queryLocation_, queryGender_, querySpecial_, false);
}

void TQActivityViewController::addMoreActivity() {
    if (activityArr_.empty()) {
        selectActivityDataCategoryForLocation(queryLocation_, queryGender_, querySpecial_, false);
        return;
    }
    selectActivityDataCategoryForLocation(queryLocation_, queryGender_, querySpecial_, true);
}

// Without a buttonView_ the page counts as not selected, so refresh notifications do nothing on
// it.
bool TQActivityViewController::isSelectedPage() const {
    return buttonView_ && buttonView_->scrollViewSelectedButtonId() == viewTag_;
}

// Row 0 has to exist before it can be scrolled to, hence the check for an empty list.
void TQActivityViewController::scrollToTopIfRows() {
    if (activityArr_.empty() || !activityTableView_) return;
    activityTableView_->scrollToRowAtIndexPath(ui::IndexPath{0, 0}, ui::TableViewScrollPosition::Top, false);
}

// Shared end of the refresh and filter notifications. A page that is not selected stops here, so
// callers must store their new filter first.
void TQActivityViewController::doubleClickRefresh() {
    if (!isSelectedPage()) return;
    scrollToTopIfRows();
    // A control already loading ignores a trigger; the newer request must still go out (a
    // second filter changed during a refresh), and its answer replaces the one in flight.
    auto control = activityTableView_ ? kinds::PullToRefresh::pullToRefreshView(activityTableView_) : nullptr;
    if (control && control->state() != kinds::PullToRefreshView::State::Loading) {
        kinds::PullToRefresh::triggerPullToRefresh(activityTableView_);
        return;
    }
    pullToRefreshAction();
}

// The code is stored before the refresh is tried. On a hidden page the refresh returns early, but
// the next load there uses the new gender.
void TQActivityViewController::selectGenderRefresh(const fnd::Notification& n) {
    if (auto code = codeFrom(n, "gender")) queryGender_ = *code;
    doubleClickRefresh();
}

void TQActivityViewController::selectSpecialRefresh(const fnd::Notification& n) {
    if (auto code = codeFrom(n, "special")) querySpecial_ = *code;
    doubleClickRefresh();
}

void TQActivityViewController::loadCardConfig() { TQShareFunction::defaultFunc()->carConfigInit(); }

// Maps a button back to its activity by its tag. The list can shrink after a cell was filled, so
// the range is checked on each tap: with 3 rows, tags 0 to 2 give an activity, while 3 or -1 gives
// null. The negative test comes first because the cast would turn -1 into a huge index.
std::shared_ptr<TQActivity> TQActivityViewController::activityAt(const std::shared_ptr<ui::Button>& sender) const {
    if (!sender || sender->tag() < 0 || static_cast<size_t>(sender->tag()) >= activityArr_.size()) return nullptr;
    return activityArr_[static_cast<size_t>(sender->tag())];
}

void TQActivityViewController::doLikeOrNotAction(const std::shared_ptr<ui::Button>& sender) {
    auto activity = activityAt(sender);
    if (!activity) return;
    auto me = backend::BackendUser::currentUser();
    // Read before the request, because the likes may differ once it has succeeded. It decides
    // below whether the author is notified.
    const bool wasLiker = me && likedBy(activity->likes(), me->objectId());
    std::weak_ptr<TQActivityViewController> weak = std::static_pointer_cast<TQActivityViewController>(shared_from_this());
    activityAction()->likeOrNoOfActivity(activity, [weak, activity, wasLiker](bool succeeded, fnd::MaybeError error) {
        auto self = weak.lock();
        // A failed request leaves the rows as they are and sends no push.
        if (!self || !succeeded || error) return;
        if (self->activityTableView_) self->activityTableView_->reloadData();
        // Only a new like is announced; a tap by someone who was already among the likers sends
        // nothing.
        if (!wasLiker) TQPushActivityNotification::initWithActivity(activity).pushNotificationByType(0, 0);
    });
}

// The progress HUD goes up first, so each way out has to take it down again, including the late
// answer of the chat.
void TQActivityViewController::goToChatView(const std::shared_ptr<ui::Button>& sender) {
    auto root = view();
    kinds::ProgressHud::show(root, true);
    auto activity = activityAt(sender);
    if (!activity) {
        kinds::ProgressHud::hideAll(root, true);
        return;
    }
    if (TQShareFunction::isInBlacklist(TQActivityViewModel::shownName(*activity).value_or(""))) {
        // Cleared before the message is shown, so that hideAll cannot take the message away too.
        kinds::ProgressHud::hideAll(root, false);
        TQShareFunction::showHUDText(kBlacklistedText, root);
        return;
    }
    auto chat = TQChat::initWithActivity(activity);
    std::weak_ptr<TQActivityViewController> weak = std::static_pointer_cast<TQActivityViewController>(shared_from_this());
    // Capturing `chat` keeps it alive until the answer, which needs it for chatNaviController. The
    // controller itself is held weakly, and if it is gone nothing is presented.
    chat->chatVCInitWithBlock([weak, chat](std::shared_ptr<ui::NavigationController> nav, fnd::MaybeError error) {
        auto self = weak.lock();
        if (!self) return;
        if (nav && !error) {
            auto d = self->delegate();
            if (d && d->respondsToPresentViewController()) d->presentViewController(chat->chatNaviController());
        }
        kinds::ProgressHud::hideAll(self->view(), true);
        if (!nav || error) TQChat::showFailure(error.value_or(fnd::Error(1, "TQChat", "no chat")), self->view());
    });
}

// The author is looked up before the HUD is shown, so a stale tag or an activity without a creator
// returns with nothing to clean up.
void TQActivityViewController::goToProfileView(const std::shared_ptr<ui::Button>& sender) {
    auto activity = activityAt(sender);
    auto author = activity ? activity->creator() : nullptr;
    if (!author) return;
    auto root = view();
    kinds::ProgressHud::show(root, true);
    auto profile = TQProfileScreen::profileOfUserId(author->objectId(), activity->isSpecial() == 1);
    auto d = delegate();
    if (profile && d && d->respondsToPresentViewController()) d->presentViewController(profile);
    kinds::ProgressHud::hideAll(root, true);
}

void TQActivityViewController::goChannelView(const std::shared_ptr<ui::Button>& sender) {
    auto activity = activityAt(sender);
    if (!activity) return;
    auto page = TQChannelDetailsScreen::make(activity->channel());
    auto d = delegate();
    if (page && d && d->respondsToPresentViewController()) d->presentViewController(page);
}

long TQActivityViewController::numberOfRowsInSection(ui::TableView&, long) {
    return static_cast<long>(activityArr_.size());
}

// Same constant as the table's row height in viewDidLoad; the two must stay equal.
std::optional<double> TQActivityViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) {
    return TQActivityTableViewCell::kRowHeight;
}

std::shared_ptr<ui::TableViewCell> TQActivityViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                   ui::IndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<TQActivityTableViewCell>(
        table.dequeueReusableCellWithIdentifier(TQActivityTableViewCell::kClassName));
    if (!cell) cell = TQActivityTableViewCell::cellInit();
    const long row = indexPath.row;
    // The table needs a cell in any case, so a row outside the list gets one that is not filled or
    // wired.
    if (row < 0 || static_cast<size_t>(row) >= activityArr_.size()) return cell;
    auto model = TQActivityViewModel::initWithModel(activityArr_[static_cast<size_t>(row)]);
    // Sets the button tags to `row`, on which activityAt depends for every action wired below.
    cell->fillWithViewModel(model, row);
    auto self = std::static_pointer_cast<TQActivityViewController>(shared_from_this());
    // A reused cell may still carry the target from another author's row. On the user's own
    // activity it is therefore removed, not merely left out, so that users cannot open a chat with
    // themselves.
    if (auto chat = cell->toChatButton()) {
        if (model.isSelf())
            chat->removeTarget(self, &TQActivityViewController::goToChatView, ui::ControlEvent::TouchUpInside);
        else
            chat->addTarget(self, &TQActivityViewController::goToChatView, ui::ControlEvent::TouchUpInside);
    }
    // Same rule for the profile button: a target left from an earlier row must not open the user's
    // own profile.
    if (auto head = cell->headButton()) {
        if (model.isSelf())
            head->removeTarget(self, &TQActivityViewController::goToProfileView, ui::ControlEvent::TouchUpInside);
        else
            head->addTarget(self, &TQActivityViewController::goToProfileView, ui::ControlEvent::TouchUpInside);
    }
    // Like and channel are wired whoever the author is, so reuse leaves no target to remove here.
    if (auto like = cell->addLike())
        like->addTarget(self, &TQActivityViewController::doLikeOrNotAction, ui::ControlEvent::TouchUpInside);
    if (auto channel = cell->toChannelButton())
        channel->addTarget(self, &TQActivityViewController::goChannelView, ui::ControlEvent::TouchUpInside);
    return cell;
}

void TQActivityViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    // Runs before the range check, so the row loses its highlight even when no page opens.
    table.deselectRowAtIndexPath(indexPath, false);
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= activityArr_.size()) return;
    auto root = view();
    kinds::ProgressHud::show(root, true);
    auto page = StoryBoardUtilities::viewControllerForStoryboardName(kDetailStoryboard,
                                                                     TQActivityDetailsScreen::kClassName);
    // The activity is handed over before the page is presented, so the page has its data by the
    // time it appears.
    if (auto details = std::dynamic_pointer_cast<TQActivityDetailsScreen>(page))
        details->setThisActivity(activityArr_[static_cast<size_t>(indexPath.row)]);
    auto d = delegate();
    // With no page or no delegate able to present, nothing opens, but the HUD is still hidden
    // below.
    if (page && d && d->respondsToPresentViewController()) d->presentViewController(page);
    kinds::ProgressHud::hideAll(root, true);
}
