/*
 * Shows the recent rooms in a table whose row number is the index into rooms_. A pull, a chat
 * message, a deletion and a short delay after appearing all lead to refresh, which asks the chat
 * core for the rooms, replaces rooms_, reloads the table and reports the unread total. The
 * connection state takes a separate path and only switches the table's header. Callbacks hold the
 * controller weakly, so a late answer does nothing once it is gone.
 */
#include "app/spare/chatlist/CDChatListVC.h"

#include "app/chat/CDEmotionUtils.h"
#include "app/service/chat/ConversationCustom.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/kinds/cell/ConversationCell.h"
#include "platform/kinds/image/RemoteImageView.h"
#include "platform/ui/alert/AlertView.h"
#include "platform/ui/app/Screen.h"

CDChatListVC::CDChatListVC()
    : notify_(CDNotify::sharedInstance()),
      im_(CDIM::sharedInstance()),
      storage_(CDStorage::sharedInstance()),
      imConfig_(CDIMConfig::config()) {}

// Observers are registered under this pointer, so they are also taken off here in case the
// controller goes away without viewDidDisappear.
CDChatListVC::~CDChatListVC() {
    notify_->removeMsgObserver(this);
    im_->removeConnectObserver(this);
}

void CDChatListVC::loadView() {
    ui::ViewController::loadView();
    view()->addSubview(tableView());
}

// Built on first use, from loadView or any earlier caller. It needs shared_from_this, so the
// controller must already be owned by a shared_ptr and the constructor must not call it. The table
// gets weak pointers because the controller owns the table, and strong ones would form a cycle.
const std::shared_ptr<ui::TableView>& CDChatListVC::tableView() {
    if (!tableView_) {
        tableView_ = std::make_shared<ui::TableView>(ui::Screen::mainScreen()->bounds());
        tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        auto self = std::dynamic_pointer_cast<CDChatListVC>(shared_from_this());
        tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
        tableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    }
    return tableView_;
}

void CDChatListVC::viewDidLoad() {
    kinds::ConversationCell::registerCellToTableView(*tableView());
    // Placed 60 points above the content, so it stays out of sight until the list is pulled down.
    refreshControl_ = std::make_shared<ui::RefreshControl>(ui::Rect(0, -60, tableView()->bounds().width(), 60));
    auto self = std::dynamic_pointer_cast<CDChatListVC>(shared_from_this());
    refreshControl_->addTarget(self, &CDChatListVC::refresh, ui::ControlEvent::ValueChanged);
    tableView()->addSubview(refreshControl_);
}

void CDChatListVC::viewDidAppear(bool) {
    // The handlers are handed to shared services that can outlive this screen; a strong pointer in
    // them would keep the controller alive.
    std::weak_ptr<CDChatListVC> weak = std::dynamic_pointer_cast<CDChatListVC>(shared_from_this());
    auto reload = [weak](const fnd::Notification&) {
        if (auto self = weak.lock()) self->refreshForNotification();
    };
    notify_->addMsgObserver(this, reload);
    // Nothing posts the updated-message notification, so the list also reloads on the
    // messages the chat core does announce.
    notify_->addMsgReceiveObserver(this, reload);
    notify_->addMsgDeliveredObserver(this, reload);
    // The flag passed in is ignored, as updateStatusView asks im_ for the current state itself.
    im_->addConnectObserver(this, [weak](bool) {
        if (auto self = weak.lock()) self->updateStatusView();
    });
    // Sets the header for the state at this moment, since the observer reports only later changes.
    updateStatusView();
    fnd::DispatchQueue::main()->asyncAfter(kFirstRefreshDelay, [weak] {
        if (auto self = weak.lock()) self->refresh(nullptr);
    });
}

void CDChatListVC::viewDidDisappear(bool) {
    im_->removeConnectObserver(this);
    notify_->removeMsgObserver(this);
}

const std::shared_ptr<LZStatusView>& CDChatListVC::clientStatusView() {
    if (!clientStatusView_)
        clientStatusView_ =
            LZStatusView::initWithFrame(ui::Rect(0, 0, ui::Screen::mainScreen()->bounds().width(), LZStatusView::kHeight));
    return clientStatusView_;
}

void CDChatListVC::refreshForNotification() { refresh(nullptr); }

// The sender is the control to stop once the answer arrives, or null when no pull started the
// refresh. The callback holds it strongly so that it still exists by then.
void CDChatListVC::refresh(const std::shared_ptr<ui::Control>& sender) {
    std::weak_ptr<CDChatListVC> weak = std::dynamic_pointer_cast<CDChatListVC>(shared_from_this());
    im_->findRecentRoomsWithBlock([weak, sender](std::vector<CDRoomPtr> rooms, fnd::MaybeError error) {
        auto self = weak.lock();
        if (!self) return;
        // Comes before the error check, so the spinner ends after a failed query as well.
        self->stopRefreshControl(sender);
        // On an error the earlier rooms, the table and the badge total stay as they were.
        if (!self->filterError(error)) return;
        self->rooms_ = std::move(rooms);
        self->tableView()->reloadData();
        int64_t unread = 0;
        // A null room counts as 0, so unread counts of 2, null and 3 add up to 5.
        for (const auto& room : self->rooms_) unread += room ? room->unreadCount : 0;
        if (self->chatListDelegate) self->chatListDelegate->setBadgeWithTotalUnreadCount(unread);
    });
}

void CDChatListVC::stopRefreshControl(const std::shared_ptr<ui::Control>& sender) {
    // The cast gives null for a null sender or another kind of control, and then nothing is
    // stopped.
    if (auto control = std::dynamic_pointer_cast<ui::RefreshControl>(sender)) control->endRefreshing();
}

bool CDChatListVC::filterError(const fnd::MaybeError& error) {
    if (!error) return true;
    auto alert = std::make_shared<ui::AlertView>(std::nullopt, error->description, std::weak_ptr<ui::AlertViewDelegate>(),
                                                 std::string("确定"));
    alert->show();
    return false;
}

// One line of preview for a room's last message. Images and voice get a fixed label, a location
// shows its message text, and a missing message or another media type gives an empty string.
std::string CDChatListVC::getMessageTitle(const backend::TypedMessagePtr& message) {
    if (!message) return "";
    switch (message->mediaType()) {
        case backend::MediaType::Text: return CDEmotionUtils::emojiStringFromString(message->text());
        case backend::MediaType::Image: return "[图片]";
        case backend::MediaType::Audio: return "[语音]";
        case backend::MediaType::Location: return message->text();
        default: return "";
    }
}

void CDChatListVC::updateStatusView() {
    if (!im_->connect())
        tableView()->setTableHeaderView(clientStatusView());
    else
        tableView()->setTableHeaderView(nullptr);
}

std::shared_ptr<ui::TableViewCell> CDChatListVC::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) {
    auto cell = kinds::ConversationCell::dequeueOrCreateCellByTableView(table);
    // A row outside rooms_ or a null room gets the cell without further filling, so an index that
    // no longer fits the list does not read past its end.
    if (path.row < 0 || static_cast<size_t>(path.row) >= rooms_.size() || !rooms_[size_t(path.row)]) return cell;
    const auto& room = rooms_[size_t(path.row)];
    if (const auto& conv = room->conv) {
        // Other conversation types carry their own icon and name. A one-to-one chat is shown as
        // the other member, who has to be looked up through the user delegate; an unknown user
        // gets an empty name.
        if (ConversationCustom::type(*conv) != ConversationCustom::kTypeOneToOne) {
            cell->avatarImageView()->setImage(ConversationCustom::icon(*conv));
            cell->nameLabel()->setText(ConversationCustom::displayName(*conv));
        } else if (auto users = imConfig_->userDelegate()) {
            auto user = users->getUserById(ConversationCustom::otherId(*conv));
            cell->nameLabel()->setText(user ? user->nickname() : "");
            if (user) kinds::RemoteImageView::setImageWithURL(cell->avatarImageView(), user->avatarUrl());
        }
    }
    cell->messageLabel()->setText(getMessageTitle(room->lastMsg));
    if (room->lastMsg) {
        // Milliseconds become whole seconds by integer division before the cast, so 1999 gives 1;
        // the label shows minutes at the finest.
        fnd::Date sent{static_cast<double>(room->lastMsg->sendTimestamp() / 1000)};
        cell->timestampLabel()->setText(fnd::DateFormatter("MM-dd HH:mm").string(sent));
    } else {
        cell->timestampLabel()->setText("");
    }
    cell->setUnreadCount(static_cast<long>(room->unreadCount));
    return cell;
}

void CDChatListVC::commitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle style, ui::IndexPath path) {
    if (style != ui::TableViewCellEditingStyle::Delete) return;
    if (path.row < 0 || static_cast<size_t>(path.row) >= rooms_.size()) return;
    storage_->deleteRoomByConvid(rooms_[size_t(path.row)]->convid);  // the messages stay
    // rooms_ is not edited here, so the row stays until the refreshed list replaces it.
    refreshForNotification();
}

std::optional<double> CDChatListVC::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) {
    return kinds::ConversationCell::heightOfCell();
}

void CDChatListVC::didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath path) {
    if (path.row < 0 || static_cast<size_t>(path.row) >= rooms_.size()) return;
    // The conversation is passed on as stored. cellForRowAtIndexPath allows for a null one, so the
    // delegate has to as well.
    if (chatListDelegate) chatListDelegate->viewControllerDidSelectConv(*this, rooms_[size_t(path.row)]->conv);
}
