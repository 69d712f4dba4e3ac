/*
 * Shows a refreshable table of channels in three sections, created, followed and recommended,
 * under a carousel of ranked channels. A refresh starts three independent requests, and a shared
 * counter ends the pull indicator once the last of them has answered. Each answer fills its own
 * vector, from which row counts, heights, cells and taps are all derived, so a section's empty
 * state has to be judged alike in each of them. A successful channel creation repeats only the
 * request for the user's channels. Opening and creating channels is passed to a weakly held
 * delegate.
 */
#include "app/channel/follow/TQChannelFollowTableViewController.h"

#include "app/activity/TQChannelDetailsScreen.h"
#include "app/channel/cells/TQChannelCreateTableViewCell.h"
#include "app/channel/cells/TQChannelFollowTableViewCell.h"
#include "app/channel/cells/TQChannelTableViewCell.h"
#include "app/service/chat/CDFileUrls.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/foundation/Log.h"
#include "platform/kinds/refresh/PullToRefresh.h"
#include "platform/ui/app/Screen.h"

namespace {

// The values are the table's section numbers and also index the header pictures in
// viewForHeaderInSection, so a new order has to be made in both places.
enum Section : long { kCreated = 0, kFollowed = 1, kRecommended = 2 };

}  // namespace

TQChannelFollowTableViewController::~TQChannelFollowTableViewController() {
    // Registration happens only on first appearance, so a page that never appeared has nothing to
    // remove. The key is the same pointer that was given to addObserver.
    if (observing_) fnd::NotificationCenter::defaultCenter()->removeObserver(this);
}

// Requires that a shared_ptr already owns the controller, so it cannot be used in the constructor
// or the destructor.
std::shared_ptr<TQChannelFollowTableViewController> TQChannelFollowTableViewController::self() {
    return std::static_pointer_cast<TQChannelFollowTableViewController>(shared_from_this());
}

std::shared_ptr<TQNetworkAction> TQChannelFollowTableViewController::activityAction() {
    // Created at first use and then kept, so all three list requests go through one object.
    if (!activityAction_) activityAction_ = std::make_shared<TQNetworkAction>();
    return activityAction_;
}

void TQChannelFollowTableViewController::viewDidLoad() {
    TQBaseVC::viewDidLoad();
    const ui::Rect screen = ui::Screen::mainScreen()->bounds();
    const double w = screen.width();
    imageArr_ = std::make_shared<std::vector<ui::ImagePtr>>();
    // The page's own height (the pager's, between title bar and tab bar), not the screen's: a
    // taller table would leave its last row under the tab bar.
    tableView_ = std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Grouped);
    // Keeps the table the size of the page when the page is resized after loading; the frame given
    // above is only the size at this moment.
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    tableView_->setBackgroundColor(ui::Color::rgb(239, 239, 239));
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    headerView_ = std::make_shared<ui::View>(ui::Rect(0, 0, w, kHeaderHeight));
    headerView_->setClipsToBounds(true);
    // The header has to exist before rankChannelViewInit runs further down, which reads its width
    // and puts the carousel in it.
    tableView_->setTableHeaderView(headerView_);
    auto me = self();
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(me));
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(me));
    view()->addSubview(tableView_);
    // No ranks are loaded yet, so this first call builds the carousel with placeholders, and the
    // header is not blank during the first load.
    rankChannelViewInit();
    // The handler must be registered before the trigger on the next line, because that trigger is
    // what starts the first load through dataInit.
    kinds::PullToRefresh::addPullToRefresh(tableView_, me, &TQChannelFollowTableViewController::dataInit);
    kinds::PullToRefresh::triggerPullToRefresh(tableView_);
}

void TQChannelFollowTableViewController::viewDidAppear(bool animated) {
    TQBaseVC::viewDidAppear(animated);
    // This method runs at each appearance; the flag keeps a second one from registering again,
    // which would fetch the channels several times per creation. The observers stay until
    // destruction, so a creation is also noticed while the page is hidden.
    if (observing_) return;
    observing_ = true;
    auto center = fnd::NotificationCenter::defaultCenter();
    std::weak_ptr<TQChannelFollowTableViewController> weak = self();
    center->addObserver(this, kCreateSuccessNotification, [weak](const fnd::Notification& n) {
        if (auto s = weak.lock()) s->channelCreateSuccess(n);
    });
    center->addObserver(this, kCreateFailureNotification, [weak](const fnd::Notification& n) {
        if (auto s = weak.lock()) s->channelCreateFailure(n);
    });
}

// ---- carousel ----

// One slot per rank record, three placeholder slots while there is none.
void TQChannelFollowTableViewController::rankChannelViewInit() {
    // Five rank records give five slots; none gives three, and cycleScrollView ignores taps on
    // those because there is no record behind them.
    const size_t slots = rankChannelArr_.empty() ? 3 : rankChannelArr_.size();
    // A new vector is made instead of changing the old one, so a carousel being replaced never
    // sees its slots change in number. The new one is shared with the new carousel, which lets a
    // picture be filled in later without rebuilding the view.
    imageArr_ = std::make_shared<std::vector<ui::ImagePtr>>(slots, ui::Image::named(kRankPlaceholder));
    // Marks all picture requests of the previous carousel as outdated; their answers compare this
    // number before writing.
    ++carouselGeneration_;
    // The old view would otherwise stay in the header beneath the new one, one more with each
    // refresh.
    if (recommendChannelView_) recommendChannelView_->removeFromSuperview();
    recommendChannelView_ = YVCycleScrollview::initWithFrame(ui::Rect(0, 0, headerView_->bounds().width(), kCarouselHeight),
                                                             YVCycleScrollview::kHorizontal, imageArr_);
    recommendChannelView_->setDelegate(std::static_pointer_cast<YVCycleScrollViewDelegate>(self()));
    headerView_->addSubview(recommendChannelView_);
}

void TQChannelFollowTableViewController::rankChannelViewImageDataInit() {
    std::weak_ptr<TQChannelFollowTableViewController> weak = self();
    // Must be read after rankChannelViewInit has raised the number for the current carousel. That
    // is why the rank callback builds the carousel first and then calls this method.
    const uint64_t generation = carouselGeneration_;
    for (size_t i = 0; i < rankChannelArr_.size(); ++i) {
        auto file = rankChannelArr_[i]->rankImage();
        // A record without a picture keeps its placeholder. The slot is left in place, so later
        // indexes still match the rank list.
        if (!file || file->url().empty()) continue;
        kinds::RemoteRequest request{file->url(), kinds::RemoteKind::Image, true};
        CDFileUrls::fetcher()->fetch(
            std::move(request), [weak, generation, i](const kinds::RemoteAnswer& answer, fnd::MaybeError error) {
                if (error) return;
                // Taken out of the answer here, since that is only a reference for the duration of
                // this callback while the queued work runs later.
                ui::ImagePtr image = answer.image;
                // The fetcher answers on its own thread: the list and the carousel live on the main one.
                runInMainQueue([weak, generation, i, image] {
                    auto s = weak.lock();
                    // If a picture was requested in generation 2 and a refresh has since raised it
                    // to 3, the picture is dropped; slot i may now belong to another channel. The
                    // range check guards the write that follows.
                    if (!s || generation != s->carouselGeneration_ || i >= s->imageArr_->size()) return;
                    (*s->imageArr_)[i] = image;
                    s->recommendChannelView_->refreshScrollView();
                });
            });
    }
}

void TQChannelFollowTableViewController::cycleScrollView(YVCycleScrollview&, int64_t index) {
    // Also covers the placeholder state: with an empty list, index 0 is already out of range and
    // the tap does nothing.
    if (index < 0 || static_cast<size_t>(index) >= rankChannelArr_.size()) return;
    if (auto channel = rankChannelArr_[static_cast<size_t>(index)]->channelId()) showChannelDetailsVC(channel);
}

// ---- fetching ----

void TQChannelFollowTableViewController::dataInit() {
    // All three are counted before any request starts. Counted one by one, a request answering at
    // once would bring the counter back to 0 and end the indicator too early. Adding instead of
    // assigning keeps a request already running in the count: 1 becomes 4.
    pending_ += 3;
    rankChannelInit();
    followChannelInit();
    recommendChannelInit();
}

void TQChannelFollowTableViewController::rankChannelInit() {
    std::weak_ptr<TQChannelFollowTableViewController> weak = self();
    activityAction()->fetchChannelRankWithBlock(
        [weak](std::optional<std::vector<std::shared_ptr<ZTQChannelRank>>> ranks, fnd::MaybeError error) {
            auto s = weak.lock();
            if (!s) return;
            // An error keeps the old ranks and pictures on screen. An answer without error but
            // without a list counts as an empty list and brings the placeholders back.
            if (error) {
                fnd::Log::line("channel ranks: " + error->localizedDescription());
            } else {
                s->rankChannelArr_ = ranks.value_or(std::vector<std::shared_ptr<ZTQChannelRank>>{});
                s->rankChannelViewInit();
                s->rankChannelViewImageDataInit();
            }
            // Called on both branches, because a failed request has also ended; leaving it out
            // would keep the indicator turning.
            s->refreshDataFinish();
        });
}

void TQChannelFollowTableViewController::followChannelInit() {
    std::weak_ptr<TQChannelFollowTableViewController> weak = self();
    activityAction()->fetchUserFollowChannelWithBlock([weak](std::optional<fnd::Array> values, fnd::MaybeError error) {
        auto s = weak.lock();
        if (!s) return;
        if (error) {
            fnd::Log::line("followed channels: " + error->localizedDescription());
        } else {
            // Splits the one list into created and followed channels before the reload, so the
            // table does not read a half-sorted state.
            s->followChannelArrHandleAction(values.value_or(fnd::Array{}));
            s->reload();
        }
        s->refreshDataFinish();
    });
}

void TQChannelFollowTableViewController::recommendChannelInit() {
    std::weak_ptr<TQChannelFollowTableViewController> weak = self();
    activityAction()->fetchChannelRecommendWithBlock(
        [weak](std::optional<std::vector<std::shared_ptr<ZTQChannelRecommend>>> list, fnd::MaybeError error) {
            auto s = weak.lock();
            if (!s) return;
            if (error) {
                fnd::Log::line("recommended channels: " + error->localizedDescription());
            } else {
                s->recommendChannelArr_ = list.value_or(std::vector<std::shared_ptr<ZTQChannelRecommend>>{});
                // Only the table is reloaded here, as the carousel does not depend on the
                // recommendations.
                s->reload();
            }
            s->refreshDataFinish();
        });
}

void TQChannelFollowTableViewController::refreshDataFinish() {
    // Each ended request takes one off, so a plain refresh goes 3, 2, 1, 0 in whatever order the
    // answers come. The test keeps the counter from dropping below 0, which would upset the next
    // refresh.
    if (pending_ > 0) --pending_;
    if (pending_ == 0) kinds::PullToRefresh::stopPullToRefresh(tableView_);
}

void TQChannelFollowTableViewController::reload() {
    if (tableView_) tableView_->reloadData();
}

// Created by the user first, the others after; both keep the order of the user's list.
void TQChannelFollowTableViewController::followChannelArrHandleAction(const fnd::Array& followed) {
    auto me = backend::BackendUser::currentUser();
    // Without a signed-in user the id is empty, and all channels then go to the followed section.
    const std::string myId = me ? me->objectId() : std::string();
    // Both lists are rebuilt from scratch, so a repeated fetch does not add the same channels
    // twice.
    createChannelArr_.clear();
    followChannelArr_.clear();
    for (const auto& value : followed) {
        auto channel = value.as<TQChannel>();
        if (!channel) continue;
        auto creator = channel->creator();
        // A channel without a creator counts as followed. The test for an empty id keeps a creator
        // whose id is empty from matching a missing user.
        if (creator && !myId.empty() && creator->objectId() == myId) createChannelArr_.push_back(channel);
        else followChannelArr_.push_back(channel);
    }
}

void TQChannelFollowTableViewController::channelCreateSuccess(const fnd::Notification&) {
    // Pairs with the refreshDataFinish at the end of followChannelInit. Without it, this request
    // would use up a count of a refresh running at the same time and end its indicator one answer
    // early.
    ++pending_;
    followChannelInit();
}

void TQChannelFollowTableViewController::channelCreateFailure(const fnd::Notification&) {
    fnd::Log::line("channel creation failed");
}

// ---- rows ----

long TQChannelFollowTableViewController::numberOfRowsInSection(ui::TableView&, long section) {
    switch (section) {
        // An empty section still reports one row, which cellForRowAtIndexPath fills with the offer
        // to create a channel. The followed section does the same with its own cell, while an
        // empty recommended section has 0 rows.
        case kCreated: return createChannelArr_.empty() ? 1 : static_cast<long>(createChannelArr_.size());
        case kFollowed: return followChannelArr_.empty() ? 1 : static_cast<long>(followChannelArr_.size());
        case kRecommended: return static_cast<long>(recommendChannelArr_.size());
        default: return 0;
    }
}

std::optional<double> TQChannelFollowTableViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath p) {
    // Has to test the same condition as the cell choice, or the placeholder would get the height
    // of a channel row. The placeholder of the created section uses the normal height below.
    if (p.section == kFollowed && followChannelArr_.empty()) return TQChannelFollowTableViewCell::kRowHeight;
    return TQChannelTableViewCell::kRowHeight;
}

// The single lookup from index path to channel, used for filling cells and for taps. Placeholder
// rows give null by themselves: in an empty list, row 0 fails the test 0 < 0, so tapping one opens
// nothing.
std::shared_ptr<TQChannel> TQChannelFollowTableViewController::channelAt(ui::IndexPath p) const {
    if (p.row < 0) return nullptr;
    const auto row = static_cast<size_t>(p.row);
    switch (p.section) {
        case kCreated: return row < createChannelArr_.size() ? createChannelArr_[row] : nullptr;
        case kFollowed: return row < followChannelArr_.size() ? followChannelArr_[row] : nullptr;
        // A recommendation wraps its channel, which may itself be null, so a valid row does not
        // guarantee a channel.
        case kRecommended: return row < recommendChannelArr_.size() ? recommendChannelArr_[row]->channelId() : nullptr;
        default: return nullptr;
    }
}

std::shared_ptr<ui::TableViewCell> TQChannelFollowTableViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                            ui::IndexPath p) {
    // The two placeholder cases come first because they use other cell types; an empty section
    // falling through would show a blank channel cell.
    if (p.section == kCreated && createChannelArr_.empty()) {
        auto cell = std::dynamic_pointer_cast<TQChannelCreateTableViewCell>(
            table.dequeueReusableCellWithIdentifier(TQChannelCreateTableViewCell::kClassName));
        if (!cell) cell = TQChannelCreateTableViewCell::cellInit();
        if (auto b = cell->createChannelButton())
            b->addTarget(self(), &TQChannelFollowTableViewController::createChannel, ui::ControlEvent::TouchUpInside);
        return cell;
    }
    if (p.section == kFollowed && followChannelArr_.empty()) {
        auto cell = table.dequeueReusableCellWithIdentifier(TQChannelFollowTableViewCell::kClassName);
        return cell ? cell : TQChannelFollowTableViewCell::cellInit();
    }
    auto cell = std::dynamic_pointer_cast<TQChannelTableViewCell>(
        table.dequeueReusableCellWithIdentifier(TQChannelTableViewCell::kClassName));
    if (!cell) cell = TQChannelTableViewCell::cellInit();
    if (auto channel = channelAt(p)) cell->fillWithViewModel(TQChannelViewModel::initWithChannel(channel));
    return cell;
}

std::shared_ptr<ui::View> TQChannelFollowTableViewController::viewForHeaderInSection(ui::TableView& table, long section) {
    static const char* const kWords[] = {"channel_word_create", "channel_word_focus", "channel_word_recommend"};
    // Protects the index into kWords, which has exactly three entries.
    if (section < 0 || section > 2) return nullptr;
    const double w = table.bounds().width();
    auto header = std::make_shared<ui::View>(ui::Rect(0, 0, w, 55));
    // Centres the picture: in a table 320 wide it starts at (320 - 70.5) / 2 = 124.75. The line
    // below keeps 38 free on each side and is then 244 wide.
    auto words = std::make_shared<ui::ImageView>(ui::Rect((w - 70.5) / 2, 16, 70.5, 17.5));
    words->setImage(ui::Image::named(kWords[section]));
    auto line = std::make_shared<ui::ImageView>(ui::Rect(38, 45.5, w - 76, 1));
    line->setImage(ui::Image::named("channel_boundary_outside"));
    header->addSubview(words);
    header->addSubview(line);
    return header;
}

void TQChannelFollowTableViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath p) {
    table.deselectRowAtIndexPath(p, false);
    if (auto channel = channelAt(p)) showChannelDetailsVC(channel);
}

void TQChannelFollowTableViewController::createChannel(const std::shared_ptr<ui::Button>& sender) {
    // The delegate is held weakly and may be gone, in which case the tap has no effect. This page
    // does not create the channel itself; it learns the result from the two notifications.
    if (auto d = delegate_.lock()) d->viewControllerDoCreateChannelAction(*this, sender);
}

// Shared by carousel and table rows. The page is handed to the delegate instead of being presented
// from here, so without a delegate it is simply dropped.
void TQChannelFollowTableViewController::showChannelDetailsVC(const std::shared_ptr<TQChannel>& channel) {
    auto page = TQChannelDetailsScreen::make(channel);
    auto d = delegate_.lock();
    if (page && d) d->presentChildVC(page);
}
