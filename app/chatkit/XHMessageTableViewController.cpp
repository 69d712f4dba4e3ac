/*
 * Runs a chat screen: a table of messages above an input bar, with share and emotion panels
 * waiting below the edge. Changes to the list take one path: enqueueUpdate prepares them one after
 * another on a serial queue against a working copy, then applies each to messages_ and the table
 * on the main queue. setMessages steps around that path and cancels what is still in flight by
 * raising a generation number. Cells, heights and timestamps come from the data source and
 * delegate, which are the controller itself until others are set. The views are held weakly, so
 * most methods do nothing until viewDidLoad has built them.
 */
#include "app/chatkit/XHMessageTableViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/chatkit/XHKeyboardControl.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/app/Device.h"
#include "platform/ui/input/MenuController.h"
#include "platform/ui/view/View.h"

namespace {

// A null message takes no height. With no delegate, or one that gives no answer, the row is
// measured with its timestamp, the same default configureMessageCell draws with; the two must
// agree or cells and row heights drift apart.
double heightFor(const XHMessagePtr& message, const ui::IndexPath& indexPath, const XHMessageList& list,
                 XHMessageTableViewControllerDelegate* delegate) {
    if (!message) return 0;
    bool timestamp = true;
    if (delegate) timestamp = delegate->shouldDisplayTimestampForRowAtIndexPath(indexPath, list).value_or(true);
    return XHMessageTableViewCell::calculateCellHeightWithMessage(*message, timestamp);
}

}  // namespace

XHMessageTableViewController::XHMessageTableViewController() { setup(); }

XHMessageTableViewController::~XHMessageTableViewController() {
    messages_.clear();
    // The table is held weakly and may outlive the controller if something else keeps it, so it is
    // detached from its data source and delegate first.
    if (auto table = messageTableView_.lock()) {
        table->setDataSource({});
        table->setDelegate({});
    }
    if (updateQueue_) updateQueue_->stop();
}

// Runs from the constructor and again from awakeFromNib. The second run puts the allow flags and
// bar style back to their defaults and returns delegate and data source to the controller itself,
// so set those afterwards.
void XHMessageTableViewController::setup() {
    keyboardViewHeight_ =
        ui::Device::currentDevice()->userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad ? kPanelHeightPad : kPanelHeightPhone;
    allowsPanToDismissKeyboard_ = false;
    allowsSendVoice_ = allowsSendMultiMedia_ = allowsSendFace_ = true;
    inputViewStyle_ = 1;
    delegateSet_ = dataSourceSet_ = false;
}

// ---- delegate and data source ----

std::shared_ptr<XHMessageTableViewControllerDelegate> XHMessageTableViewController::delegate() const {
    // Once a delegate has been set there is no way back to the controller: if it has since died
    // this gives null, and callers have to check. The fallback is null too while no shared_ptr
    // owns the controller, as during construction.
    if (delegateSet_) return delegate_.lock();
    auto me = std::const_pointer_cast<ui::ViewController>(weak_from_this().lock());
    return std::static_pointer_cast<XHMessageTableViewController>(me);
}

// Passing an empty pointer still counts as setting one. It switches off the controller's own
// answers instead of restoring them.
void XHMessageTableViewController::setDelegate(std::weak_ptr<XHMessageTableViewControllerDelegate> d) {
    delegate_ = std::move(d);
    delegateSet_ = true;
}

std::shared_ptr<XHMessageTableViewControllerDataSource> XHMessageTableViewController::dataSource() const {
    if (dataSourceSet_) return dataSource_.lock();
    auto me = std::const_pointer_cast<ui::ViewController>(weak_from_this().lock());
    return std::static_pointer_cast<XHMessageTableViewController>(me);
}

void XHMessageTableViewController::setDataSource(std::weak_ptr<XHMessageTableViewControllerDataSource> d) {
    dataSource_ = std::move(d);
    dataSourceSet_ = true;
}

XHMessagePtr XHMessageTableViewController::messageForRowAtIndexPath(const ui::IndexPath& indexPath) {
    // Only section 0 exists. With three messages, rows 0 to 2 are valid and row 3 gives null,
    // which the callers turn into an empty cell of height 0.
    if (indexPath.section != 0 || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= messages_.size())
        return nullptr;
    return messages_[static_cast<size_t>(indexPath.row)];
}

// ---- views ----

void XHMessageTableViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    isUserScrolling_ = false;
    auto root = view();
    // self() uses shared_from_this, which throws unless a shared_ptr already owns the controller,
    // so the view must not be loaded before then.
    auto me = self();

    auto table = std::make_shared<XHMessageTableView>(root->bounds(), ui::TableViewStyle::Plain);
    table->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(me));
    table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(me));
    table->setSeparatorColor(ui::Color::clear());
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // Stored before the inset and colour calls below, because they reach the table through this
    // pointer. The reference is weak; the root view keeps the table alive once it is added.
    messageTableView_ = table;
    auto d = delegate();
    // No answer counts as yes here: the header is left out only when the delegate says false
    // outright.
    std::optional<bool> loadMore = d ? d->shouldLoadMoreMessagesScrollToTop() : std::nullopt;
    if (!loadMore || *loadMore) table->setTableHeaderView(headerContainerView());
    root->addSubview(table);
    root->sendSubviewToBack(table);

    // The bar style and the allow flags are read once, here and below. Changing them after the
    // view has loaded does not alter the existing bar.
    const double h = inputBarHeight();
    setTableViewInsetsWithBottomValue(h);
    setBackgroundColor(chatBackgroundColor());
    installKeyboardHandlers();

    ui::Rect frame = root->frame();
    // The bar sits on the bottom edge: in a view 568 high with style 1 it starts at 523 and is 45
    // high, which matches the bottom inset just given to the table.
    auto bar = XHMessageInputView::initWithFrame(ui::Rect(0, frame.height() - h, frame.width(), h));
    bar->setAllowsSendFace(allowsSendFace_);
    bar->setAllowsSendVoice(allowsSendVoice_);
    bar->setAllowsSendMultiMedia(allowsSendMultiMedia_);
    bar->setDelegate(std::static_pointer_cast<XHMessageInputViewDelegate>(me));
    root->addSubview(bar);
    root->bringSubviewToFront(bar);
    messageInputView_ = bar;
    XHKeyboardControl::setMessageInputBarHeight(*table, static_cast<float>(bar->frame().height()));

    XHMessageBubbleView::setAppearanceFont(ui::Font::systemFont(16));
}

void XHMessageTableViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    auto table = messageTableView();
    // viewWillDisappear passes the same flag when it undoes this, so a change of the flag while
    // the screen is showing would make the two calls disagree.
    if (table) XHKeyboardControl::setupPanGestureControlKeyboardHide(table, allowsPanToDismissKeyboard_);
    auto bar = messageInputView();
    auto field = bar ? bar->inputTextView() : nullptr;
    if (!field) return;
    // The bar's resting size is what an empty field needs; text put in by code before the
    // first edit (an emotion from the picker) then grows the bar only by its extra lines.
    if (previousTextViewContentHeight_ == 0 && field->text().empty())
        previousTextViewContentHeight_ = getTextViewContentH(*field);
    // Both references are weak because the controller owns the observation: a strong one in the
    // callback would make the controller keep itself alive.
    std::weak_ptr<XHMessageTableViewController> weak = self();
    std::weak_ptr<XHMessageTextView> weakField = field;
    contentSizeObservation_ = field->contentSizeObservable().observe([weak, weakField](const ui::Size&, const ui::Size&) {
        auto me = weak.lock();
        auto f = weakField.lock();
        if (me && f) me->layoutAndAnimateMessageInputTextView(f);
    });
}

void XHMessageTableViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    if (auto bar = messageInputView())
        if (auto field = bar->inputTextView()) field->resignFirstResponder();
    if (auto table = messageTableView()) {
        table->setEditing(false, true);
        XHKeyboardControl::disSetupPanGestureControlKeyboardHide(table, allowsPanToDismissKeyboard_);
    }
    // Dropped last, so a size change raised while the field gives up focus above still reaches the
    // bar's layout. The next viewWillAppear observes afresh.
    contentSizeObservation_.reset();
}

const std::shared_ptr<ui::View>& XHMessageTableViewController::headerContainerView() {
    if (!headerContainerView_) {
        headerContainerView_ = std::make_shared<ui::View>(ui::Rect(0, 0, view()->frame().width(), kHeaderHeight));
        // The header is made before the chat's background is set, so a colour taken from the
        // table now would be the table's first one: an empty header would stand out as a band.
        // It shows the table behind it instead, whatever colour or picture the chat gets.
        headerContainerView_->setBackgroundColor(ui::Color::clear());
        auto spinner = loadMoreActivityIndicatorView();
        // Centred in the header: at a width of 320 the spinner's centre is (160, 22).
        spinner->setCenter({headerContainerView_->frame().width() / 2, headerContainerView_->frame().height() / 2});
        headerContainerView_->addSubview(spinner);
    }
    return headerContainerView_;
}

// Made apart from the header, so setLoadingMoreMessage works before any header exists. A header
// built later takes in this same spinner, already turning if a load is under way.
const std::shared_ptr<ui::ActivityIndicatorView>& XHMessageTableViewController::loadMoreActivityIndicatorView() {
    if (!loadMoreActivityIndicatorView_)
        loadMoreActivityIndicatorView_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::Gray);
    return loadMoreActivityIndicatorView_;
}

void XHMessageTableViewController::setLoadingMoreMessage(bool loading) {
    // While this is true scrollViewDidScroll asks for no more messages. It has to go back to false
    // after a load, or no further page is requested.
    loadingMoreMessage_ = loading;
    if (loading)
        loadMoreActivityIndicatorView()->startAnimating();
    else
        loadMoreActivityIndicatorView()->stopAnimating();
}

ui::Rect XHMessageTableViewController::panelFrameBelowScreen() const {
    auto root = const_cast<XHMessageTableViewController*>(this)->view();
    ui::Rect f = root->frame();
    // The top edge lies exactly on the screen's bottom edge: for a 320 by 568 view on a phone this
    // is (0, 568, 320, 216), ready to slide up.
    return ui::Rect(0, f.height(), f.width(), keyboardViewHeight_);
}

std::shared_ptr<XHShareMenuView> XHMessageTableViewController::shareMenuView() {
    // The root view owns the panel and this class only watches it, so a panel that was removed and
    // released is built anew on the next read.
    auto panel = shareMenuView_.lock();
    if (!panel) {
        panel = XHShareMenuView::initWithFrame(panelFrameBelowScreen());
        panel->setDelegate(std::static_pointer_cast<XHShareMenuViewDelegate>(self()));
        panel->setBackgroundColor(ui::Color::white(0.961));
        panel->setAlpha(0);
        // The items are handed over only when the panel is made. Call setShareMenuItems before the
        // first read, since a later call does not reach a panel that exists.
        panel->setShareMenuItems(shareMenuItems_);
        view()->addSubview(panel);
        shareMenuView_ = panel;
    }
    view()->bringSubviewToFront(panel);
    return panel;
}

std::shared_ptr<XHEmotionManagerView> XHMessageTableViewController::emotionManagerView() {
    auto panel = emotionManagerView_.lock();
    if (!panel) {
        panel = XHEmotionManagerView::initWithFrame(panelFrameBelowScreen());
        panel->setDelegate(std::static_pointer_cast<XHEmotionManagerViewDelegate>(self()));
        // The controller supplies the emotions too, and reports zero managers unless a subclass
        // overrides those methods.
        panel->setDataSource(std::static_pointer_cast<XHEmotionManagerViewDataSource>(self()));
        panel->setBackgroundColor(ui::Color::white(0.961));
        panel->setAlpha(0);
        view()->addSubview(panel);
        emotionManagerView_ = panel;
    }
    view()->bringSubviewToFront(panel);
    return panel;
}

// ---- looks and insets ----

void XHMessageTableViewController::setBackgroundColor(ui::Color color) {
    // Message cells copy the table's colour when they are configured, so those already on screen
    // keep the old one until they are configured again.
    view()->setBackgroundColor(color);
    if (auto table = messageTableView()) table->setBackgroundColor(color);
}

void XHMessageTableViewController::setBackgroundImage(const ui::ImagePtr& image) {
    auto table = messageTableView();
    // Without a table the image is not remembered, so a call before viewDidLoad has no effect.
    if (!table) return;
    auto background = std::make_shared<ui::ImageView>(image);
    table->setBackgroundView(background);
}

ui::EdgeInsets XHMessageTableViewController::tableViewInsetsWithBottomValue(double bottom) const {
    // The top layout guide always exists on this platform: the content starts under the bars.
    return ui::EdgeInsets{kTopInset, 0, bottom, 0};
}

// The scroll indicators get the same insets as the content, so they too stop above the bar. A call
// before the table exists is lost.
void XHMessageTableViewController::setTableViewInsetsWithBottomValue(double bottom) {
    auto table = messageTableView();
    if (!table) return;
    ui::EdgeInsets insets = tableViewInsetsWithBottomValue(bottom);
    table->setContentInset(insets);
    table->setScrollIndicatorInsets(insets);
    keepOffsetWithinContent(*table);
}

void XHMessageTableViewController::keepOffsetWithinContent(ui::TableView& table) {
    // A smaller bottom inset (the keyboard or a panel gone, the bar shrunk) would leave the list
    // where the larger one let it be: its end over a blank band above the bar until the user
    // drags. It comes back to the new end instead, so a list that ended on the bar still does.
    // A drag under way is left alone: its release settles within the content by itself.
    if (table.isDragging()) return;
    ui::Point offset = table.contentOffset();
    const double end = table.maximumContentOffset().y;
    // Only an offset past the end is corrected. If the bottom inset falls from 261 to 45, the end
    // moves from 693 to 477: a list at 693 goes to 477, while one at 400 stays where the user was
    // reading.
    if (offset.y <= end) return;
    table.setContentOffset({offset.x, end}, false);
    // An edit menu over a row that just moved follows it.
    auto menu = ui::MenuController::sharedMenuController();
    if (menu->isMenuVisible()) menu->update();
}

double XHMessageTableViewController::calculateCellHeightWithMessage(const XHMessagePtr& message,
                                                                    const ui::IndexPath& indexPath) {
    return calculateCellHeightWithMessage(message, indexPath, messages_);
}

double XHMessageTableViewController::calculateCellHeightWithMessage(const XHMessagePtr& message,
                                                                    const ui::IndexPath& indexPath,
                                                                    const XHMessageList& list) {
    auto d = delegate();
    return heightFor(message, indexPath, list, d.get());
}

// ---- the message list: one serial update path ----

void XHMessageTableViewController::enqueueUpdate(std::function<Apply(XHMessageList& list)> prepare) {
    // Call this on the main queue: the members used here have no lock, and the apply step below
    // changes them there.
    if (!updateQueue_) updateQueue_ = fnd::DispatchQueue::serial("XHMessageTableViewController.updates");
    // The working copy starts from the shown list and then runs ahead of it. With three messages
    // shown, two quick addMessage calls prepare rows 3 and 4, because the second already sees the
    // first one's result.
    if (!queueList_) queueList_ = std::make_shared<XHMessageList>(messages_);
    ++pendingUpdates_;
    // Remembered so that the apply step can tell whether setMessages has replaced the list in the
    // meantime.
    const uint64_t generation = listGeneration_;
    std::weak_ptr<XHMessageTableViewController> weak = self();
    // Holding the pointer itself ties this preparation to the present list. If setMessages swaps
    // in a new copy, older preparations go on changing the old one and cannot spoil the new.
    auto list = queueList_;
    updateQueue_->async([list, prepare = std::move(prepare), weak, generation]() mutable {
        Apply apply = prepare(*list);
        prepare = nullptr;
        // Whatever the preparation held (the delegate among it) is let go on the main queue.
        fnd::DispatchQueue::main()->async([weak, generation, apply = std::move(apply)] {
            auto me = weak.lock();
            if (!me) return;
            // Counted down before the check below, so updates that are dropped or change nothing
            // also leave the pending count. Their apply, with any completion inside it, does not
            // run.
            --me->pendingUpdates_;
            if (me->listGeneration_ != generation || !apply) return;
            apply(*me);
        });
    });
}

void XHMessageTableViewController::setMessages(XHMessageList messages) {
    messages_ = std::move(messages);
    // Every update already asked for carries the older number and will be skipped, so its snapshot
    // cannot overwrite the list just set.
    ++listGeneration_;
    // Later updates start from the new list; earlier ones still in flight are dropped.
    queueList_ = std::make_shared<XHMessageList>(messages_);
}

void XHMessageTableViewController::addMessage(const XHMessagePtr& message) {
    if (!message) return;
    enqueueUpdate([message](XHMessageList& list) -> Apply {
        // The same message may be added twice and then fills two rows; nothing here looks for
        // duplicates.
        list.push_back(message);
        XHMessageList snapshot = list;
        return [snapshot = std::move(snapshot)](XHMessageTableViewController& c) {
            // The list changes before the table is told, because numberOfRowsInSection counts
            // messages_ and must already include the new row.
            c.messages_ = snapshot;
            if (auto table = c.messageTableView()) {
                long row = static_cast<long>(c.messages_.size()) - 1;
                table->insertRowsAtIndexPaths({ui::IndexPath{0, row}}, ui::TableViewRowAnimation::None);
            }
            // Goes through shouldAllowScroll, so the new row may arrive without moving a list the
            // user is holding.
            c.scrollToBottomAnimated(true);
        };
    });
}

void XHMessageTableViewController::removeMessageAtIndexPath(const ui::IndexPath& indexPath) {
    // Checked against the shown list: a message whose addition is still pending has no row yet and
    // cannot be removed this way.
    if (indexPath.section != 0 || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= messages_.size()) return;
    XHMessagePtr target = messages_[static_cast<size_t>(indexPath.row)];
    const long hint = indexPath.row;
    // By identity: updates still in flight may have moved the row by the time this applies.
    enqueueUpdate([target, hint](XHMessageList& list) -> Apply {
        // If the message occurs more than once, the copy nearest the asked row goes. With copies
        // at rows 1 and 6 and a hint of 5, the distances are 4 and 1, so row 6 is taken; on a tie
        // the lower row wins.
        long found = -1;
        for (long i = 0; i < static_cast<long>(list.size()); ++i)
            if (list[static_cast<size_t>(i)] == target && (found < 0 || std::labs(i - hint) < std::labs(found - hint)))
                found = i;
        // Already gone, for instance after two removals of the same row. No apply is returned and
        // the table stays untouched.
        if (found < 0) return nullptr;
        list.erase(list.begin() + found);
        XHMessageList snapshot = list;
        return [snapshot = std::move(snapshot), found](XHMessageTableViewController& c) {
            c.messages_ = snapshot;
            if (auto table = c.messageTableView())
                table->deleteRowsAtIndexPaths({ui::IndexPath{0, found}}, ui::TableViewRowAnimation::Bottom);
        };
    });
}

void XHMessageTableViewController::insertOldMessages(const XHMessageList& oldMessages, std::function<void()> completion) {
    // Fetched here and kept alive through the update. Its timestamp method is then called on the
    // update queue, so an implementation must be able to answer away from the main queue.
    auto d = delegate();
    enqueueUpdate([oldMessages, d = std::move(d), completion = std::move(completion)](XHMessageList& list) mutable -> Apply {
        // Two old messages before a list of three give five rows: the old ones take rows 0 and 1,
        // and the former first row becomes row 2.
        XHMessageList newList = oldMessages;
        newList.insert(newList.end(), list.begin(), list.end());
        std::vector<ui::IndexPath> rows;
        double added = 0;
        // Heights and timestamps are asked against the list being made, where the rows live.
        for (size_t i = 0; i < oldMessages.size(); ++i) {
            ui::IndexPath p{0, static_cast<long>(i)};
            rows.push_back(p);
            added += heightFor(newList[i], p, newList, d.get());
        }
        // The row that was first may lose or gain its time badge below the new rows.
        if (!list.empty() && !oldMessages.empty()) {
            ui::IndexPath moved{0, static_cast<long>(oldMessages.size())};
            // Adds the change in that row's own height. If it was 80 with its badge and is 60
            // without, two new rows of 60 make 120 - 20, so the content moves down by 100.
            added += heightFor(list.front(), moved, newList, d.get()) - heightFor(list.front(), {0, 0}, list, d.get());
        }
        // The working copy must take the result before the next preparation runs, or that one
        // would start from a list without the old messages.
        list = newList;
        return [newList = std::move(newList), rows = std::move(rows), added, d = std::move(d),
                completion = std::move(completion)](XHMessageTableViewController& c) {
            c.messages_ = newList;
            if (auto table = c.messageTableView()) {
                // The earlier setting is kept and put back, since the switch is shared by all
                // views. With animations on, the insertion and the offset change could show as a
                // jump.
                bool animations = ui::View::areAnimationsEnabled();
                ui::View::setAnimationsEnabled(false);
                table->beginUpdates();
                table->insertRowsAtIndexPaths(rows, ui::TableViewRowAnimation::None);
                table->endUpdates();
                ui::Point offset = table->contentOffset();
                // Moves the offset by exactly the height that came in above it, so an offset of 10
                // with 100 added becomes 110 and the same message stays under the user's eye.
                table->setContentOffset({offset.x, offset.y + added}, false);
                ui::View::setAnimationsEnabled(animations);
                // Cells that stayed on screen still carry their old index path and perhaps an
                // outdated time badge.
                c.reconfigureVisibleCells();
            }
            // Runs once the rows are in place, and also when there were no old messages or the
            // table is gone.
            if (completion) completion();
        };
    });
}

void XHMessageTableViewController::reconfigureVisibleCells() {
    auto table = messageTableView();
    if (!table) return;
    // Only message cells are touched; the plain placeholder given for a row without a message
    // fails the cast and is passed over.
    for (const auto& p : table->indexPathsForVisibleRows())
        if (auto cell = std::dynamic_pointer_cast<XHMessageTableViewCell>(table->cellForRowAtIndexPath(p)))
            configureMessageCell(cell, p);
}

// ---- scrolling ----

bool XHMessageTableViewController::shouldAllowScroll() {
    // A finger resting on the table holds it as a drag does: a reload that scrolled to the
    // newest message would move a pressed button away before the finger lifts.
    auto table = messageTableView();
    if (!isUserScrolling_ && !(table && table->isTracking())) return true;
    auto d = delegate();
    // Scrolling is held back only on a clear yes from the delegate. The controller's own answer is
    // yes; a null delegate or no answer lets the scroll happen.
    return !(d && d->shouldPreventScrollToBottomWhileUserScrolling().value_or(false));
}

void XHMessageTableViewController::scrollToBottomAnimated(bool animated) {
    if (!shouldAllowScroll()) return;
    auto table = messageTableView();
    if (!table) return;
    // The table is asked, not messages_, because after setMessages the list may be longer than
    // what the table has loaded.
    long rows = table->numberOfRowsInSection(0);
    if (rows <= 0) return;
    table->scrollToRowAtIndexPath(ui::IndexPath{0, rows - 1}, ui::TableViewScrollPosition::Bottom, animated);
}

void XHMessageTableViewController::scrollToRowAtIndexPath(const ui::IndexPath& indexPath,
                                                         ui::TableViewScrollPosition position, bool animated) {
    if (!shouldAllowScroll()) return;
    if (auto table = messageTableView()) table->scrollToRowAtIndexPath(indexPath, position, animated);
}

void XHMessageTableViewController::scrollViewWillBeginDragging(ui::ScrollView&) {
    isUserScrolling_ = true;
    auto menu = ui::MenuController::sharedMenuController();
    if (menu->isMenuVisible()) menu->setMenuVisible(false, true);
    // With a panel or the keyboard in use, a drag of the list closes the input area, giving the
    // messages their room back.
    if (textViewInputViewType_ != XHInputViewTypeNormal) layoutOtherMenuViewHiden(true);
}

// Cleared when the finger lifts, even if the list is still gliding, so automatic scrolling is
// allowed again from that moment.
void XHMessageTableViewController::scrollViewDidEndDragging(ui::ScrollView&, bool) { isUserScrolling_ = false; }

void XHMessageTableViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    auto d = delegate();
    // Here no answer means no, unlike the header's check in viewDidLoad: loading starts only for a
    // delegate that says true.
    if (!d || !d->shouldLoadMoreMessagesScrollToTop().value_or(false)) return;
    double y = scrollView.contentOffset().y;
    // Asks while the offset is within the header's height: 30 does, 50 and -10 do not. This runs
    // on each scroll event, so until the loading flag is set the request repeats.
    if (y >= 0 && y <= kHeaderHeight && !loadingMoreMessage_) d->loadMoreMessagesScrollTotop();
}

// ---- table ----

long XHMessageTableViewController::numberOfRowsInSection(ui::TableView&, long) {
    // The count is always taken from messages_, even with a separate data source, which therefore
    // has to answer for these same rows.
    return static_cast<long>(messages_.size());
}

void XHMessageTableViewController::configureMessageCell(const std::shared_ptr<XHMessageTableViewCell>& cell,
                                                       const ui::IndexPath& indexPath) {
    auto source = dataSource();
    XHMessagePtr message = source ? source->messageForRowAtIndexPath(indexPath) : nullptr;
    if (!message) return;
    auto d = delegate();
    bool timestamp = d ? d->shouldDisplayTimestampForRowAtIndexPath(indexPath, messages_).value_or(true) : true;
    // A reused cell let go of its delegates (prepareForReuse): every configuration sets them.
    cell->setDelegate(std::static_pointer_cast<XHMessageTableViewCellDelegate>(self()));
    if (auto bubble = cell->messageBubbleView()) {
        bubble->setBubbleViewDelegate(std::static_pointer_cast<XHMessageBubbleViewDelegate>(self()));
        // Hidden on every configuration, so a special view left showing by the row this cell
        // served before does not carry over.
        if (const auto& special = bubble->specialView()) special->setHidden(true);
    }
    cell->setIndexPath(indexPath);
    cell->configureCellWithMessage(message, timestamp);
    if (auto table = messageTableView()) cell->setBackgroundColor(table->backgroundColor());
    // Comes last, so whatever the delegate changes on the cell stands over the defaults set above.
    if (d) d->configureCell(cell, indexPath);
}

std::shared_ptr<ui::TableViewCell> XHMessageTableViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                     ui::IndexPath indexPath) {
    auto source = dataSource();
    XHMessagePtr message = source ? source->messageForRowAtIndexPath(indexPath) : nullptr;
    // A table must get some cell for every row. This blank one goes with the zero height that
    // heightForRowAtIndexPath gives when there is no message.
    if (!message) return std::make_shared<ui::TableViewCell>();
    auto cell = std::dynamic_pointer_cast<XHMessageTableViewCell>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        auto d = delegate();
        bool timestamp = d ? d->shouldDisplayTimestampForRowAtIndexPath(indexPath, messages_).value_or(true) : true;
        cell = XHMessageTableViewCell::initWithMessage(message, timestamp, kCellIdentifier);
    }
    // New and reused cells both pass through here, which is where a new cell gets its delegates
    // and index path.
    configureMessageCell(cell, indexPath);
    return cell;
}

std::optional<double> XHMessageTableViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    auto source = dataSource();
    return calculateCellHeightWithMessage(source ? source->messageForRowAtIndexPath(indexPath) : nullptr, indexPath);
}

// ---- send events ----

namespace {
// Read at the moment of the call, so each message carries the time it was sent and not the time it
// is shown.
fnd::Date now() { return fnd::Date{fnd::Clock::shared().now()}; }
}  // namespace

// Like the other send methods, this adds nothing to the list: the delegate decides whether to call
// addMessage. Without a delegate the event is dropped.
void XHMessageTableViewController::didSendMessageWithText(const std::string& text) {
    if (auto d = delegate()) d->didSendText(text, messageSender_, now());
}

void XHMessageTableViewController::didSendMessageWithPhoto(const ui::ImagePtr& photo) {
    if (auto d = delegate()) d->didSendPhoto(photo, messageSender_, now());
}

void XHMessageTableViewController::didSendMessageWithVideoConverPhoto(const ui::ImagePtr& cover, const std::string& path) {
    if (auto d = delegate()) d->didSendVideoConverPhoto(cover, path, messageSender_, now());
}

void XHMessageTableViewController::didSendMessageWithVoice(const std::string& voicePath, const std::string& duration) {
    if (auto d = delegate()) d->didSendVoice(voicePath, duration, messageSender_, now());
}

void XHMessageTableViewController::didSendEmotionMessageWithEmotion(const std::string& emotion) {
    if (auto d = delegate()) d->didSendEmotion(emotion, messageSender_, now());
}

void XHMessageTableViewController::didSendGeolocationsMessageWithGeolocaltions(
    const std::string& geolocations, const std::optional<media::Location>& location) {
    // The location may be empty and is passed on as it is, so the delegate has to check it. The
    // picture is a fixed image from the app's resources, not a map of the place.
    if (auto d = delegate())
        d->didSendGeoLocationsPhoto(ui::Image::named("Fav_Cell_Loc"), geolocations, location, messageSender_, now());
}
