/*
 * Runs the screen of one conversation. Messages are read from the local store in pages, converted
 * to display messages and put in the table; sending, resending, receipts and incoming messages end
 * by loading the newest page again instead of editing rows in place. Store reads and the sender
 * look-up happen on a background queue, and applyPage is posted back to the main one.
 * isLoadingMsg_ admits one load at a time, so each way out of a load has to clear it. Callbacks
 * hold the controller weakly, so a send still reaches the store after the screen has closed.
 */
#include "app/chat/room/CDChatRoomVC.h"

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <filesystem>
#include <set>

#include "app/chat/CDEmotionUtils.h"
#include "app/chat/TQChatAttributes.h"
#include "app/chat/room/CDChatRoomView.h"
#include "app/chatkit/XHDisplayLocationViewController.h"
#include "app/chatkit/XHDisplayMediaViewController.h"
#include "app/chatkit/XHDisplayTextViewController.h"
#include "app/model/TQCustomUser.h"
#include "app/model/TQSkillProperty.h"
#include "app/service/TQShareFunction.h"
#include "app/service/TextCleaning.h"
#include "app/service/YVTimeSystem.h"
#include "app/service/chat/CDAttachmentFetcher.h"
#include "app/service/chat/CDIMConfig.h"
#include "app/service/chat/CDNotify.h"
#include "app/service/chat/CDStorage.h"
#include "app/service/chat/CDUser.h"
#include "app/service/chat/ConversationCustom.h"
#include "platform/backend/messaging/AudioMessage.h"
#include "platform/backend/messaging/ImageMessage.h"
#include "platform/backend/messaging/TextMessage.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/sounds/SoundBundle.h"
#include "platform/ui/alert/AlertView.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/control/BarButtonItem.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/NavigationItem.h"
#include "platform/ui/widgets/ImageView.h"

namespace A = TQChatAttributes;

namespace {

// A page the chat store could not read: shown like any failed load, and nothing is applied.
constexpr int64_t kStoreReadErrorCode = 1;
constexpr const char* kStoreErrorDomain = "CDStorageErrorDomain";

int64_t nowMilliseconds() { return static_cast<int64_t>(std::floor(fnd::Clock::shared().now() * 1000)); }

// Moves a file; a failed move leaves both places as they were.
bool moveFile(const std::string& from, const std::string& to) {
    // Callers record the new path on the message only when this returns true, so a move onto the
    // same path counts as not moved. The error_code form of rename reports a failure instead of
    // throwing inside a send callback.
    if (from.empty() || to.empty() || from == to) return false;
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    return !ec;
}

// An own bubble is coloured like its sender (blue, pink...), so the detected links, numbers
// and dates that the bubble helper marks in the link blue take the bubble's text colour;
// what can be tapped is told by its underline instead.
ui::AttributedString ownBubbleText(const ui::AttributedString& text, ui::Color textColor) {
    ui::AttributedString out(text.string(), text.defaults(), text.paragraphStyle());
    for (const auto& run : text.runs()) {
        ui::TextAttributes attributes = run.attributes;
        // A run that sets no colour stays without one; just the runs that carry their own, such as
        // the detected links, are recoloured.
        if (attributes.color) attributes.color = textColor;
        if (attributes.link) attributes.underline = true;
        out.addAttributes(run.start, run.length, attributes);
    }
    return out;
}

}  // namespace

CDChatRoomVC::CDChatRoomVC() = default;

// Observers are registered under this raw pointer, so they must be gone before the object is.
// observing_ is still set here when the controller is destroyed without viewDidDisappear having
// run.
CDChatRoomVC::~CDChatRoomVC() {
    leaveConversation();
    if (observing_) {
        if (auto notify = CDNotify::sharedInstance()) {
            notify->removeMsgObserver(this);
            notify->removeConvObserver(this);
        }
    }
}

// ---- pure rules ----

int64_t CDChatRoomVC::kitStatusOfMessageStatus(int64_t messageStatus) {
    // Translates the stored status number to the one the bubble draws. A number outside 1 to 4
    // counts as delivered, so an unexpected status does not show a message as failed or as still
    // being sent.
    switch (messageStatus) {
        case 1: return XHMessageSendStatusSending;
        case 2: return XHMessageSendStatusSent;
        case 3: return XHMessageSendStatusDelivered;
        case 4: return XHMessageSendStatusFailed;
        default: return XHMessageSendStatusDelivered;
    }
}

// A row shows its time when it is the first, when the row or a time is missing, or when more than
// kTimestampGap whole seconds passed since the row before. The fraction is dropped first, so a gap
// of kTimestampGap + 0.9 shows no time, and neither does a row dated earlier than its predecessor.
bool CDChatRoomVC::shouldDisplayTimestamp(const XHMessageList& messages, long row) {
    if (row <= 0) return true;
    if (static_cast<size_t>(row) >= messages.size()) return true;
    const auto& current = messages[static_cast<size_t>(row)];
    const auto& previous = messages[static_cast<size_t>(row - 1)];
    if (!current || !previous || !current->timestamp() || !previous->timestamp()) return true;
    double gap = current->timestamp()->seconds - previous->timestamp()->seconds;
    return static_cast<int64_t>(gap) > kTimestampGap;
}

// The integer division drops the milliseconds: 1999 becomes second 1.
fnd::Date CDChatRoomVC::getTimestampDate(int64_t milliseconds) { return fnd::Date{double(milliseconds / 1000)}; }

// The key exists per conversation, and its mere presence in the user defaults means the auto-reply
// has been played there; the stored value is not read.
std::string CDChatRoomVC::autoReplyDefaultsKey(const std::string& convid) {
    return std::string(kAutoReplyDefaultsPrefix) + "+" + convid;
}

// ---- conversation ----

void CDChatRoomVC::setConv(const backend::ImConversationPtr& conv) {
    conv_ = conv;
    specialInitForCD();
}

// Takes the flags out of the conversation's attributes. It runs again at the start of each load,
// so attributes changed by a fetch reach the messages converted by that load. Without a
// conversation an empty dictionary stands in for the attributes.
void CDChatRoomVC::specialInitForCD() {
    const fnd::Dictionary empty;
    const fnd::Dictionary& attrs = conv_ ? conv_->attributes() : empty;
    isActivitySpecial_ = A::isMadeShapeshifted(attrs);
    showSpecial_ = A::isRevealed(attrs);
    isSpecial_ = A::isShownShapeshifted(attrs);
}

// im_ is set in viewDidLoad, so a call before that falls back to the shared instance. With no
// service at all the result is an empty string.
std::string CDChatRoomVC::selfId() const {
    auto im = im_.lock();
    if (!im) im = CDIM::sharedInstance();
    return im ? im->selfId() : std::string();
}

void CDChatRoomVC::refreshConv() {
    if (conv_) setTitle(ConversationCustom::title(*conv_));
}

// ---- controller ----

void CDChatRoomVC::loadView() {
    auto root = std::make_shared<CDChatRoomView>(ui::Screen::mainScreen()->bounds());
    root->setBackgroundColor(ui::Color::whiteColor());
    // Closed from under a screen it presented: it gets no disappearance, but its view goes.
    std::weak_ptr<CDChatRoomVC> weak = chatSelf();
    // The view also leaves the window when another screen is pushed over the chat. isGoingAway
    // tells the two cases apart, so the conversation stays entered while it is merely covered.
    root->setOnLeftWindow([weak] {
        if (auto me = weak.lock(); me && me->isGoingAway()) me->leaveConversation();
    });
    setView(root);
}

void CDChatRoomVC::viewDidLoad() {
    XHMessageTableViewController::viewDidLoad();
    specialInitForCD();
    isLoadingMsg_ = false;
    auto im = CDIM::sharedInstance();
    im_ = im;
    navigationItem()->setBackBarButtonItem(ui::BarButtonItem::withTitle("返回", ui::BarButtonItem::Style::Bordered));
    initBottomMenuAndEmotionView();
    if (auto user = im->selfUser()) setMessageSender(user->nickname());
    if (conv_) CDStorage::sharedInstance()->insertRoomWithConvid(conv_->conversationId());
    // Started as soon as the screen loads, so that the partner's record has a chance to be there
    // by the first send, which is when the auto-reply may play.
    startAutoReplyLookUp();
}

// Images and titles are matched by index, so both lists must grow together: an entry added to one
// alone would shift the captions or read past the end of the titles.
std::vector<XHShareMenuItemPtr> CDChatRoomVC::makeShareMenuItems() {
    std::vector<std::string> images{"chat_icon_more_image", "chat_icon_more_camera"};
    std::vector<std::string> titles{"照片", "拍摄"};
    // Before the card catalogue is there the skill item has no picture, but keeps its place.
    images.push_back(TQShareFunction::defaultFunc()->getCardCategorySkillImage().value_or(""));
    titles.push_back("技能");
    std::vector<XHShareMenuItemPtr> items;
    for (size_t i = 0; i < images.size(); ++i)
        items.push_back(XHShareMenuItem::initWithNormalIconImage(
            images[i].empty() ? nullptr : ui::Image::named(images[i]), titles[i]));
    return items;
}

void CDChatRoomVC::initBottomMenuAndEmotionView() {
    auto items = makeShareMenuItems();
    setShareMenuItems(items);
    auto menu = shareMenuView();
    menu->setShareMenuItems(items);
    menu->reloadData();
    // emotionManagerForColumn answers from this list, so it has to be filled before the view
    // reloads.
    emotionManagers_ = CDEmotionUtils::emotionManagers();
    emotionManagerView()->reloadData();
}

XHEmotionManagerPtr CDChatRoomVC::emotionManagerForColumn(long column) {
    // A column outside the list, which includes any column before the managers are loaded, gives
    // null instead of reading out of bounds.
    if (column < 0 || static_cast<size_t>(column) >= emotionManagers_.size()) return nullptr;
    return emotionManagers_[static_cast<size_t>(column)];
}

// Runs on the first showing and again on each return from a covering screen. It turns the
// observers back on, marks the conversation as entered, clears its unread count and reloads, in
// step with what viewDidDisappear undoes.
void CDChatRoomVC::viewDidAppear(bool animated) {
    XHMessageTableViewController::viewDidAppear(animated);
    if (!conv_) return;
    auto notify = CDNotify::sharedInstance();
    std::weak_ptr<CDChatRoomVC> weak = chatSelf();
    // The controller's address is the key by which viewDidDisappear and the destructor remove the
    // observers. The closures capture a weak pointer, so being registered does not keep the screen
    // alive.
    notify->addMsgReceiveObserver(this, [weak](const fnd::Notification& note) {
        if (auto me = weak.lock()) me->loadReceiveMsg(note);
    });
    // A receipt changes a status in a row already shown, so the loaded messages are read and
    // converted again to redraw it.
    notify->addMsgDeliveredObserver(this, [weak](const fnd::Notification&) {
        if (auto me = weak.lock()) me->loadMsgsWithLoadMore(false);
    });
    notify->addConvObserver(this, [weak](const fnd::Notification&) {
        if (auto me = weak.lock()) me->refreshConv();
    });
    observing_ = true;
    // While shown, received messages of this conversation neither count as unread nor raise
    // the badge, however the screen was opened (from the list or from an activity).
    if (auto im = im_.lock()) im->setHasEnteredConversationId(conv_->conversationId());
    CDStorage::sharedInstance()->clearUnreadWithConvid(conv_->conversationId());
    refreshConv();
    // Needed on a return as well: the observers were off while the screen was covered, so messages
    // stored meanwhile have not been shown yet.
    loadMsgsWithLoadMore(false);
}

void CDChatRoomVC::viewWillDisappear(bool animated) {
    XHMessageTableViewController::viewWillDisappear(animated);
    // Cleared a second time on the way out, for messages that were counted while the screen was
    // open.
    if (conv_) CDStorage::sharedInstance()->clearUnreadWithConvid(conv_->conversationId());
}

// This also runs when a pushed screen covers the chat. Observers and sound stop in both cases, but
// the conversation is left only if the controller is really going; otherwise messages arriving
// behind a picture page would begin to count as unread.
void CDChatRoomVC::viewDidDisappear(bool animated) {
    XHMessageTableViewController::viewDidDisappear(animated);
    auto notify = CDNotify::sharedInstance();
    notify->removeMsgObserver(this);
    notify->removeConvObserver(this);
    observing_ = false;
    XHAudioPlayerHelper::shareInstance()->stopAudio();
    if (isGoingAway()) leaveConversation();
}

// True once the controller is dismissed, alone or with its navigation controller, or is no longer
// on a navigation stack. Being covered by a pushed screen gives false, because the controller is
// still among viewControllers. One that has no navigation controller counts as going.
bool CDChatRoomVC::isGoingAway() {
    if (isBeingDismissed()) return true;
    auto nav = navigationController();
    if (!nav) return true;
    if (nav->isBeingDismissed()) return true;
    for (const auto& c : nav->viewControllers())
        if (c.get() == this) return false;
    return true;  // popped
}

// Can run several times for one closing: from the view leaving its window, from viewDidDisappear
// and from the destructor. The id is cleared only while it is still this conversation's, since
// another chat may have entered its own by then and must not lose it.
void CDChatRoomVC::leaveConversation() {
    auto im = im_.lock();
    if (!im || !conv_) return;
    if (im->hasEnteredConversationId() == conv_->conversationId()) im->setHasEnteredConversationId(std::nullopt);
}

void CDChatRoomVC::backPressed() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// ---- page loading ----

void CDChatRoomVC::loadMsgsWithLoadMore(bool loadMore) {
    specialInitForCD();
    if (!conv_) return;
    // A load that finds another one running is put off, not dropped, because the running one may
    // have read the store before the newest message was written. It waits kLoadRetryDelay and
    // starts over with the same loadMore. pendingLoads_ counts waiting and running loads alike, so
    // the retry takes its own count back before it calls again.
    if (isLoadingMsg_) {
        fnd::Log::line("loading msg and return");
        ++pendingLoads_;
        std::weak_ptr<CDChatRoomVC> weak = chatSelf();
        fnd::DispatchQueue::main()->asyncAfter(kLoadRetryDelay, [weak, loadMore] {
            auto me = weak.lock();
            if (!me) return;
            --me->pendingLoads_;
            me->loadMsgsWithLoadMore(loadMore);
        });
        return;
    }
    isLoadingMsg_ = true;
    ++pendingLoads_;
    // The oldest shown message is read here, on the main thread, and handed over.
    backend::TypedMessagePtr oldest;
    if (loadMore && !messages().empty() && messages().front()) oldest = messages().front()->orginMessage();
    // A reload asks for at least as many messages as are held now. With 60 held and a smaller page
    // size it reads the newest 60, so a send or a receipt does not throw away the older pages the
    // user has opened.
    const int64_t limit = loadMore ? kPageSize : std::max<int64_t>(kPageSize, static_cast<int64_t>(msgs_.size()));
    const std::string convid = conv_->conversationId();
    std::weak_ptr<CDChatRoomVC> weak = chatSelf();
    auto storage = CDStorage::sharedInstance();
    fnd::DispatchQueue::global()->async([weak, storage, loadMore, oldest, limit, convid] {
        // With nothing shown yet a load of older messages is the newest page.
        auto read = loadMore && oldest
                        ? storage->getMsgsWithConvid(convid, oldest->sendTimestamp(), oldest->messageId(), limit)
                        : storage->getNewestMsgsWithConvid(convid, limit);
        fnd::MaybeError error;
        // No result means the store could not be read, which differs from an empty page: the error
        // goes to applyPage, which alerts and leaves the shown messages untouched. The sender
        // look-up is skipped as well.
        if (!read) error = fnd::Error(kStoreReadErrorCode, kStoreErrorDomain, "聊天记录读取失败");
        std::vector<backend::TypedMessagePtr> page = read ? std::move(*read) : std::vector<backend::TypedMessagePtr>();
        if (!error)
            if (auto me = weak.lock()) me->cacheMsgs(page, error);
        fnd::DispatchQueue::main()->async([weak, loadMore, page = std::move(page), error]() mutable {
            if (auto me = weak.lock()) me->applyPage(loadMore, std::move(page), std::move(error));
        });
    });
}

// The senders of the page are cached for the conversion. Attachments are not fetched here:
// the page never waits for a download (fetchAttachments, once it is shown).
void CDChatRoomVC::cacheMsgs(const std::vector<backend::TypedMessagePtr>& msgs, fnd::MaybeError& error) {
    // Many messages of a page share a sender; the set asks for each id once.
    std::set<std::string> senders;
    for (const auto& msg : msgs) {
        if (!msg) continue;
        if (!msg->clientId().empty()) senders.insert(msg->clientId());
    }
    auto delegate = CDIMConfig::config()->userDelegate();
    if (!delegate || senders.empty()) return;
    // The delegate may answer on another thread; the page waits for it here, off the main one.
    auto done = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    // The lock, the flag and the answer live on the heap and are shared with the callback, because
    // an answer that comes after the wait has given up would otherwise write into a stack frame
    // that no longer exists.
    auto finished = std::make_shared<bool>(false);
    auto answer = std::make_shared<fnd::MaybeError>();
    auto wait = [done, finished, answer](bool, fnd::MaybeError e) {
        std::lock_guard lock(done->first);
        *answer = std::move(e);
        *finished = true;
        done->second.notify_all();
    };
    delegate->cacheUserByIds(senders, wait);
    std::unique_lock lock(done->first);
    // The flag is tested under the lock, so an answer given before the wait begins is not missed
    // and a spurious wake-up does not end it. After 30 seconds without an answer the error is
    // still empty, and the page is shown with whatever senders are cached.
    done->second.wait_for(lock, std::chrono::seconds(30), [&] { return *finished; });
    error = *answer;
}

void CDChatRoomVC::applyPage(bool loadMore, std::vector<backend::TypedMessagePtr> page, fnd::MaybeError error) {
    --pendingLoads_;
    // The flag has to be cleared on this way out too, or later loads would keep putting themselves
    // off and the chat would stop updating.
    if (alertError(error)) {
        isLoadingMsg_ = false;
        return;
    }
    auto converted = getXHMessages(page);
    fetchAttachments(page);
    if (loadMore) {
        // Older messages go in front of those held, which keeps msgs_ from oldest to newest and
        // lets its size serve as the limit of the next reload.
        std::vector<backend::TypedMessagePtr> all = page;
        all.insert(all.end(), msgs_.begin(), msgs_.end());
        msgs_ = std::move(all);
        if (converted.empty()) {
            isLoadingMsg_ = false;
            return;
        }
        // The load is not over until the rows are in. Both the count and isLoadingMsg_ are held
        // until the insertion reports back, so a reload cannot replace the list in the middle of
        // it.
        ++pendingLoads_;
        std::weak_ptr<CDChatRoomVC> weak = chatSelf();
        insertOldMessages(converted, [weak] {
            if (auto me = weak.lock()) {
                me->isLoadingMsg_ = false;
                --me->pendingLoads_;
            }
        });
        return;
    }
    setMessages(converted);
    // Moved only now, after the conversion and the attachment fetches have read the page.
    msgs_ = std::move(page);
    if (auto table = messageTableView()) {
        table->reloadData();
        // Nothing to scroll to: rest at the top, the header under the bars.
        if (messages().empty()) table->setContentOffset({0, -table->contentInset().top}, false);
    }
    // A reload ends at the newest message without animation; loading older messages returns above
    // and does not come here.
    scrollToBottomAnimated(false);
    isLoadingMsg_ = false;
}

// Pictures and voice of received messages come to their files beside the page: a failure
// is remembered, so the next page does not wait for it again; a tap on the voice retries.
void CDChatRoomVC::fetchAttachments(const std::vector<backend::TypedMessagePtr>& page) {
    auto fetcher = CDAttachmentFetcher::shared();
    for (const auto& msg : page) {
        // A message without a file address has nothing to download. It may be one whose upload
        // failed, and its file is then found under its message id.
        if (!msg || msg->fileUrl().empty()) continue;
        if (msg->mediaType() != backend::MediaType::Image && msg->mediaType() != backend::MediaType::Audio) continue;
        fetcher->fetch(msg, false);
    }
}

// ---- conversion ----

XHMessageList CDChatRoomVC::getXHMessages(const std::vector<backend::TypedMessagePtr>& msgs) {
    // Messages that cannot be converted are left out, so the result can be shorter than the input,
    // and an index into it need not fit the source list.
    XHMessageList out;
    for (const auto& msg : msgs)
        if (auto m = getXHMessageByMsg(msg)) out.push_back(std::move(m));
    return out;
}

XHMessagePtr CDChatRoomVC::getXHMessageByMsg(const backend::TypedMessagePtr& msg) {
    if (!msg) return nullptr;
    auto delegate = CDIMConfig::config()->userDelegate();
    // Read from the user cache that cacheMsgs filled before the page came here. An unknown sender
    // is no error: the message gets an empty name and no avatar.
    std::shared_ptr<CDUserModel> user = delegate ? delegate->getUserById(msg->clientId()) : nullptr;
    const std::string nickname = user ? user->nickname() : std::string();
    fnd::Date time = getTimestampDate(msg->sendTimestamp());
    XHMessagePtr message;
    switch (msg->mediaType()) {
        case backend::MediaType::Text:
            // Stored text carries emotions as aliases; they become emoji for display, the reverse
            // of what didSendText does before sending.
            message = XHMessage::initWithText(CDEmotionUtils::emojiStringFromString(msg->text()), nickname, time);
            if (!msg->attributes().empty()) message->setAttribute(msg->attributes());
            break;
        case backend::MediaType::Image: {
            message = XHMessage::initWithPhoto(nullptr, msg->fileUrl(), msg->fileUrl(), nickname, time);
            // A picture that never reached the service has no address: show its own file.
            if (msg->fileUrl().empty()) {
                auto im = im_.lock();
                auto path = im ? im->getPathByObjectId(msg->messageId()) : std::nullopt;
                if (path && fnd::paths::fileExists(*path)) message->setPhoto(ui::Image::fromFile(*path));
            }
            break;
        }
        case backend::MediaType::Audio: {
            auto im = im_.lock();
            std::string path = im ? im->getPathByObjectId(msg->messageId()).value_or("") : std::string();
            // The path is set even if the file has not arrived yet. A tap on the voice checks
            // whether the file exists and fetches it if need be.
            char duration[32];
            // The length is rounded to whole seconds for the label, so 2.6 becomes "3".
            std::snprintf(duration, sizeof duration, "%.0f", msg->duration());
            message = XHMessage::initWithVoicePath(path, "", duration, nickname, time);
            break;
        }
        case backend::MediaType::Location:
            message = XHMessage::initWithLocalPositionPhoto(ui::Image::named("Fav_Cell_Loc"), msg->text(),
                                                            media::Location{{msg->latitude(), msg->longitude()}},
                                                            nickname, time);
            break;
        default: message = XHMessage::initWithText(kUnknownMessageText, nickname, time); break;
    }
    message->setSender(nickname);
    message->setAvator(nullptr);
    message->setAvatorUrl("");
    // In a special conversation the bubble gets the sender's card picture, and the address of the
    // real avatar is not passed on, even when there is no card picture. Otherwise the address is
    // set and the picture is left null.
    if (isSpecial_) {
        if (user && !user->cardAvatarStr().empty()) message->setAvator(ui::Image::named(user->cardAvatarStr()));
    } else if (user) {
        message->setAvatorUrl(user->avatarUrl());
    }
    const bool own = msg->clientId() == selfId();
    message->setBubbleMessageType(own ? XHBubbleMessageTypeSending : XHBubbleMessageTypeReceiving);
    int64_t status = static_cast<int64_t>(msg->status());
    // In a group, status 2 is raised to 3, so an own message that counts as sent elsewhere is
    // shown as delivered there. Received messages do not use the status; the next line shows them
    // as delivered.
    if (conv_ && ConversationCustom::type(*conv_) == ConversationCustom::kTypeGroup && status == 2) status = 3;
    message->setStatus(own ? kitStatusOfMessageStatus(status) : XHMessageSendStatusDelivered);
    // The link back to the stored message is what later steps work from: loading older pages takes
    // its time and id, a resend sends it again, and a voice tap reads its file address.
    message->setOrginMessage(msg);
    message->setIsSpecial(isSpecial_);
    if (user) {
        message->setAvatarTag(user->avatarTag());
        message->setAvatarTagEndDate(user->avatarTagEndDate());
        message->setGender(user->gender());
    }
    return message;
}

// ---- timestamps and cells ----

std::optional<bool> CDChatRoomVC::shouldDisplayTimestampForRowAtIndexPath(const ui::IndexPath& indexPath,
                                                                          const XHMessageList& messages) {
    return shouldDisplayTimestamp(messages, indexPath.row);
}

void CDChatRoomVC::configureCell(const std::shared_ptr<XHMessageTableViewCell>& cell, const ui::IndexPath& indexPath) {
    auto message = messageForRowAtIndexPath(indexPath);
    if (!cell || !message) return;
    if (auto label = cell->timestampLabel(); label && message->timestamp())
        label->setBadgeText(fnd::DateFormatter("MM-dd HH:mm").string(*message->timestamp()));
    if (auto bubble = cell->messageBubbleView())
        if (auto text = bubble->displayTextView()) {
            const bool own = message->bubbleMessageType() == XHBubbleMessageTypeSending;
            const ui::Color colour = own ? ui::Color::whiteColor() : ui::Color::black();
            text->setTextColor(colour);
            // The attributed text is read back after the plain colour is set and written again
            // with its coloured runs changed. Received messages skip this step and keep their link
            // colour.
            if (own) text->setAttributedText(ownBubbleText(text->attributedText(), colour));
        }
}

// ---- sending ----

void CDChatRoomVC::didSendText(const std::string& text, const std::string&, fnd::Date) {
    // A text that shows nothing (spaces, invisible characters) is nothing to send; what is
    // sent loses its control characters and blank ends, as posts and comments do.
    auto cleaned = tq::cleanedText(text, tq::LineBreaks::Keep);
    if (!cleaned) return;
    // Emoji typed or inserted in the field go out as plain aliases; getXHMessageByMsg turns them
    // back when the message is shown.
    auto msg = backend::TextMessage::messageWithText(CDEmotionUtils::plainStringFromEmojiString(*cleaned));
    sendMsg(msg, std::nullopt);
    finishSendMessageWithBubbleMessageType(XHMessageMediaTypeText);
    playSoundAndAnimationLoc();
}

void CDChatRoomVC::didSendPhoto(const ui::ImagePtr& photo, const std::string&, fnd::Date) {
    sendImage(TQShareFunction::imageScaledWithImage(photo, false));
    finishSendMessageWithBubbleMessageType(XHMessageMediaTypePhoto);
    playSoundAndAnimationLoc();
}

void CDChatRoomVC::didSendVideoConverPhoto(const ui::ImagePtr&, const std::string&, const std::string&, fnd::Date) {
    playSoundAndAnimationLoc();
}

void CDChatRoomVC::didSendVoice(const std::string& voicePath, const std::string&, const std::string&, fnd::Date) {
    // The recording is moved to a path named after the message id once the send has answered, so
    // voicePath should not be relied on afterwards.
    sendFileMsgWithPath(voicePath, backend::MediaType::Audio);
    playSoundAndAnimationLoc();
}

// Choosing an emotion sends nothing. The path argument carries the alias, which goes into the
// input field at the cursor and leaves with the text when that is sent.
void CDChatRoomVC::didSendEmotion(const std::string& emotionPath, const std::string&, fnd::Date) {
    insertEmotionAlias(emotionPath);
    finishSendMessageWithBubbleMessageType(XHMessageMediaTypeEmotion);
    playSoundAndAnimationLoc();
}

void CDChatRoomVC::insertEmotionAlias(const std::string& alias) {
    auto bar = messageInputView();
    auto field = bar ? bar->inputTextView() : nullptr;
    if (!field) return;
    ui::TextRange selection = field->selectedRange();
    std::string before = field->text();
    // The text up to the cursor decides where the cursor lands once aliases became emoji.
    std::string head = ui::replaceRange(before, selection, alias);
    // The selection counts UTF-16 units while the string holds UTF-8 bytes, so the cut is
    // converted first. With "ab", the cursor after the a and an alias of 4 units, the new text is
    // cut at 1 + 4 = 5 units, which leaves the a and the alias.
    head = head.substr(0, ui::byteOffsetOfUtf16(head, selection.location + ui::utf16Length(alias)));
    std::string converted = CDEmotionUtils::emojiStringFromString(ui::replaceRange(before, selection, alias));
    field->setText(converted);
    // The cursor is placed after the text is set, because it counts in the converted text. If the
    // alias of 4 units above became an emoji of 2, it lands at 1 + 2 = 3, right behind the emoji.
    field->setSelectedRange(ui::TextRange{ui::utf16Length(CDEmotionUtils::emojiStringFromString(head)), 0});
}

void CDChatRoomVC::didSendGeoLocationsPhoto(const ui::ImagePtr&, const std::string&, const std::optional<media::Location>&,
                                            const std::string&, fnd::Date) {
    // The chat sends no location messages: say so rather than drop the pick silently.
    toast(kLocationUnsupportedText);
}

// Sends first and stores afterwards, whatever the outcome: a failed message is kept as well, so
// that it can be shown and sent again. originFilePath names the file of a picture or a voice, and
// is empty for text. The callback holds the service strongly and the screen weakly, so the file
// move and the insert still happen when the user has left.
void CDChatRoomVC::sendMsg(const backend::TypedMessagePtr& msg, const std::optional<std::string>& originFilePath) {
    if (!conv_ || !msg) return;
    std::weak_ptr<CDChatRoomVC> weak = chatSelf();
    auto im = im_.lock();
    conv_->sendMessage(msg, backend::ImConversation::kMessageSendOptionRequestReceipt,
                       [weak, im, msg, originFilePath](bool, fnd::MaybeError error) {
                           std::optional<std::string> target;
                           if (error) {
                               // A failed send gets an id and a time made here, which the store
                               // and the file path need. The id must be in place before
                               // getPathByObjectId is asked below.
                               msg->setMessageId(im ? im->uuid() : std::string());
                               msg->setSendTimestamp(nowMilliseconds());
                           }
                           if (originFilePath && im) target = im->getPathByObjectId(msg->messageId());
                           // Each message keeps its own file: a failed one under its temporary id,
                           // so that a resend sends this very file again.
                           if (target && moveFile(*originFilePath, *target)) msg->setLocalFilePath(*target);
                           // The insert has to come before the reload, since the reload shows what
                           // the store holds and nothing else.
                           CDStorage::sharedInstance()->insertMsg(*msg);
                           if (auto me = weak.lock()) me->loadMsgsWithLoadMore(false);
                       });
}

void CDChatRoomVC::sendImage(const ui::ImagePtr& image) {
    auto data = image ? image->jpegData(0.6) : std::nullopt;
    auto im = im_.lock();
    // Every picture gets a file of its own until it has a message id.
    std::string path = im ? im->tmpPath() + "-" + im->uuid() : std::string();
    // writeFileAtomically returns an error when it fails, so a true value means the picture was
    // not written. data is tested first because it is dereferenced in the last part of the
    // condition.
    if (!data || path.empty() || fnd::paths::writeFileAtomically(path, *data)) {
        alert(kWriteImageErrorText);
        return;
    }
    sendFileMsgWithPath(path, backend::MediaType::Image);
}

// The path is given twice: to the message, as the file to upload, and to sendMsg, as the file to
// move once the message has its id.
void CDChatRoomVC::sendFileMsgWithPath(const std::string& path, backend::MediaType type) {
    backend::TypedMessagePtr msg;
    if (type == backend::MediaType::Image)
        msg = backend::ImageMessage::messageWithText("", path);
    else
        msg = backend::AudioMessage::messageWithText("", path);
    sendMsg(msg, path);
}

void CDChatRoomVC::didRetrySendMessage(const XHMessagePtr& message, const ui::IndexPath&) {
    if (!message || !message->orginMessage()) return;
    resendMsg(message->orginMessage(), message);
}

void CDChatRoomVC::resendMsg(const backend::TypedMessagePtr& msg, const XHMessagePtr& shown) {
    if (!conv_ || !msg) return;
    if (shown) shown->setStatus(XHMessageSendStatusSending);
    if (auto table = messageTableView()) table->reloadData();
    // A successful send gives the message a new id. The old one is kept, because the stored row
    // and the file are still filed under it.
    const std::string tmpId = msg->messageId();
    std::weak_ptr<CDChatRoomVC> weak = chatSelf();
    auto im = im_.lock();
    conv_->sendMessage(msg, backend::ImConversation::kMessageSendOptionRequestReceipt,
                       [weak, im, msg, tmpId](bool, fnd::MaybeError error) {
                           auto me = weak.lock();
                           if (error) {
                               // The row stays as it was: the same temporary id, still failed.
                               msg->setMessageId(tmpId);
                               msg->setStatus(backend::MessageStatus::Failed);
                               if (me) me->alertError(error);
                           } else {
                               if (im) {
                                   auto from = im->getPathByObjectId(tmpId);
                                   auto to = im->getPathByObjectId(msg->messageId());
                                   // The file follows its message from the temporary id to the new
                                   // one. If it is missing or cannot be moved, the message keeps
                                   // the local path it had.
                                   if (from && to && fnd::paths::fileExists(*from) && moveFile(*from, *to))
                                       msg->setLocalFilePath(*to);
                               }
                               // The message already carries its new id, so the temporary id is
                               // passed along to find the row that is to be updated. It comes
                               // before the reload for the same reason as the insert in sendMsg.
                               CDStorage::sharedInstance()->updateFailedMsg(*msg, tmpId);
                           }
                           if (me) me->loadMsgsWithLoadMore(false);
                       });
}

// ---- receiving ----

void CDChatRoomVC::loadReceiveMsg(const fnd::Notification& note) {
    auto msg = note.object.as<backend::TypedMessage>();
    // A message of another conversation, or a notification without a message, skips this part but
    // still leads to the reload at the end.
    if (msg && conv_ && msg->conversationId() == conv_->conversationId()) {
        CDStorage::sharedInstance()->clearUnreadWithConvid(conv_->conversationId());
        didReceiveMessage(msg);
        // Such a message goes with changed conversation attributes, so these are fetched before
        // the reload: specialInitForCD reads them when the load starts. A failed fetch posts no
        // notification but still reloads, so the message itself appears. The return keeps the page
        // from being loaded twice.
        if (A::boolValue(msg->attributes(), A::kChoosedResult)) {
            std::weak_ptr<CDChatRoomVC> weak = chatSelf();
            auto conv = conv_;
            conv->fetchWithCallback([weak](bool, fnd::MaybeError error) {
                auto me = weak.lock();
                if (!me) return;
                if (!error) fnd::NotificationCenter::defaultCenter()->post("_SHOW_SPECIAL_ACTION_");
                me->loadMsgsWithLoadMore(false);
            });
            return;
        }
    }
    loadMsgsWithLoadMore(false);
}

void CDChatRoomVC::didReceiveMessage(const backend::TypedMessagePtr&) {}

// ---- taps ----

void CDChatRoomVC::multiMediaMessageDidSelectedOnMessage(const XHMessagePtr& message, const ui::IndexPath&,
                                                         XHMessageTableViewCell& cell) {
    if (!message) return;
    auto nav = navigationController();
    switch (message->messageMediaType()) {
        case XHMessageMediaTypeLocalPosition: {
            auto screen = std::make_shared<XHDisplayLocationViewController>();
            screen->setMessage(message);
            if (nav) nav->pushViewController(screen, true);
            break;
        }
        case XHMessageMediaTypePhoto:
        case XHMessageMediaTypeVideo: {
            auto screen = std::make_shared<XHDisplayMediaViewController>();
            screen->setMessage(message);
            if (nav) nav->pushViewController(screen, true);
            break;
        }
        case XHMessageMediaTypeVoice: {
            auto player = XHAudioPlayerHelper::shareInstance();
            // Set on each voice tap, because the player is shared: the stop must be reported to
            // this screen so that the right bubble ends its animation.
            player->setDelegate(std::static_pointer_cast<XHAudioPlayerHelperDelegate>(chatSelf()));
            auto current = currentSelectedCell_.lock();
            if (current)
                if (auto bubble = current->messageBubbleView())
                    if (auto voice = bubble->animationVoiceImageView()) voice->stopAnimating();
            // A tap on the voice that was chosen last stops it. A tap on another one goes on,
            // after the earlier bubble's animation has ended.
            if (current.get() == &cell) {
                player->stopAudio();
                currentSelectedCell_.reset();
                break;
            }
            auto shownCell = std::static_pointer_cast<XHMessageTableViewCell>(cell.shared_from_this());
            auto original = message->orginMessage();
            // Fetched first when the file is absent and an address is known. Without an address it
            // goes straight to playVoice. currentSelectedCell_ is emptied before the fetch, so
            // finding it set again when the answer comes means another voice was chosen meanwhile.
            if (!message->voicePath().empty() && !fnd::paths::fileExists(message->voicePath()) && original &&
                !original->fileUrl().empty()) {
                // Not here yet (or it failed before): the tap fetches it, and it plays once here.
                currentSelectedCell_.reset();
                player->stopAudio();
                std::weak_ptr<CDChatRoomVC> weak = chatSelf();
                std::weak_ptr<XHMessageTableViewCell> weakCell = shownCell;
                CDAttachmentFetcher::shared()->fetch(original, true, [weak, weakCell, message](bool ok) {
                    auto me = weak.lock();
                    if (!me) return;
                    if (!ok) return me->toast(kVoiceFetchFailedText);
                    // Played only while its row still shows it and no other voice was chosen meanwhile.
                    auto cellNow = weakCell.lock();
                    auto bubble = cellNow ? cellNow->messageBubbleView() : nullptr;
                    if (bubble && bubble->message() == message && me->currentSelectedCell_.expired())
                        me->playVoice(message, cellNow);
                });
                break;
            }
            playVoice(message, shownCell);
            break;
        }
        default: break;
    }
}

// The cell must not be null; both callers see to that. It is remembered weakly before playback
// starts, so that a second tap or the player's stop finds the bubble to animate.
void CDChatRoomVC::playVoice(const XHMessagePtr& message, const std::shared_ptr<XHMessageTableViewCell>& cell) {
    currentSelectedCell_ = cell;
    if (auto bubble = cell->messageBubbleView())
        if (auto voice = bubble->animationVoiceImageView()) voice->startAnimating();
    XHAudioPlayerHelper::shareInstance()->managerAudioWithFileName(message->voicePath(), true);
}

void CDChatRoomVC::didDoubleSelectedOnTextMessage(const XHMessagePtr& message, const ui::IndexPath&) {
    auto screen = std::make_shared<XHDisplayTextViewController>();
    screen->setMessage(message);
    if (auto nav = navigationController()) nav->pushViewController(screen, true);
}

// Forgetting the cell makes the next tap on the same voice start it again instead of being taken
// as a stop.
void CDChatRoomVC::didAudioPlayerStopPlay(const std::shared_ptr<media::AudioPlayer>&) {
    if (auto current = currentSelectedCell_.lock())
        if (auto bubble = current->messageBubbleView())
            if (auto voice = bubble->animationVoiceImageView()) voice->stopAnimating();
    currentSelectedCell_.reset();
}

// ---- auto-reply ----

std::shared_ptr<backend::BackendUser> CDChatRoomVC::fetchPartnerWithEffects() const {
    if (!conv_) return nullptr;
    std::string other = ConversationCustom::otherId(*conv_, selfId());
    if (other.empty()) return nullptr;
    auto query = backend::BackendQuery::userQuery();
    query.whereKeyEqualTo("objectId", fnd::Value(other));
    query.includeKey("skillProperty");
    // This call waits for the answer on the calling thread, unlike the look-up in
    // startAutoReplyLookUp. An empty result and a failed query both come back as null.
    return std::dynamic_pointer_cast<backend::BackendUser>(query.getFirstObject().value);
}

// Returns true only when playback was started: the partner must have an auto-reply clip, its end
// date must not have passed, and the clip must be in the sound bundle. It does not mark the
// conversation as played.
bool CDChatRoomVC::playPartnerAutoReply(const std::shared_ptr<backend::BackendUser>& partner) {
    auto effects = partner ? TQCustomUser(partner).skillProperty() : nullptr;
    if (!effects || !effects->autoMessageSkill()) return false;
    if (YVTimeSystem::sharedInstance()->curDateStrMoreThanDateStr(effects->autoMessageEndDate())) return false;
    std::string clip = media::SoundBundle::path(*effects->autoMessageSkill(), "mp3");
    if (clip.empty()) return false;
    XHAudioPlayerHelper::shareInstance()->managerAudioWithFileName(clip, true);
    showAutoMessageAnimation();
    return true;
}

// Moves autoReply_ out of Unknown, which lets the query be sent once at most. It becomes None when
// the conversation is not new, the reply was already played or there is no partner id; otherwise
// it is Looking until the answer makes it Playable or None.
void CDChatRoomVC::startAutoReplyLookUp() {
    if (!conv_ || autoReply_ != AutoReply::Unknown) return;
    const std::string key = autoReplyDefaultsKey(conv_->conversationId());
    if (!A::boolValue(conv_->attributes(), A::kIsNew) || fnd::UserDefaults::standard()->contains(key)) {
        autoReply_ = AutoReply::None;
        return;
    }
    autoReply_ = AutoReply::Looking;
    std::weak_ptr<CDChatRoomVC> weak = chatSelf();
    auto conv = conv_;
    std::string self = selfId();
    std::string other = ConversationCustom::otherId(*conv, self);
    if (other.empty()) {
        autoReply_ = AutoReply::None;
        return;
    }
    // Asked in the background: a send never waits for the partner's record.
    auto query = backend::BackendQuery::userQuery();
    query.whereKeyEqualTo("objectId", fnd::Value(other));
    query.includeKey("skillProperty");
    query.getFirstObjectInBackground([weak](backend::BackendObjectPtr found, fnd::MaybeError) {
        auto partner = std::dynamic_pointer_cast<backend::BackendUser>(found);
        auto effects = partner ? TQCustomUser(partner).skillProperty() : nullptr;
        // Just the clip name and the end date are copied out and taken to the main queue, where
        // the state is changed. A failed query has no partner and so ends as None, without an
        // alert.
        std::optional<std::string> clip = effects ? effects->autoMessageSkill() : std::nullopt;
        std::optional<std::string> end = effects ? effects->autoMessageEndDate() : std::nullopt;
        fnd::DispatchQueue::main()->async([weak, clip, end] {
            auto me = weak.lock();
            if (!me) return;
            if (clip && !clip->empty() && !media::SoundBundle::path(*clip, "mp3").empty()) {
                me->autoReply_ = AutoReply::Playable;
                me->autoReplyClip_ = *clip;
                me->autoReplyEnd_ = end;
            } else {
                me->autoReply_ = AutoReply::None;
            }
            // A send came while the answer was still under way. The state has been settled above,
            // so this call now plays or gives up instead of waiting again.
            if (me->autoReplyWanted_) me->playSoundAndAnimationLoc();
        });
    });
}

void CDChatRoomVC::playSoundAndAnimationLoc() {
    if (!conv_ || !A::boolValue(conv_->attributes(), A::kIsNew)) return;
    const std::string key = autoReplyDefaultsKey(conv_->conversationId());
    auto defaults = fnd::UserDefaults::standard();
    if (defaults->contains(key)) return;
    // The look-up can settle at once on None or go to Looking, so the state is tested anew below
    // instead of in an else branch.
    if (autoReply_ == AutoReply::Unknown) startAutoReplyLookUp();
    if (autoReply_ == AutoReply::Looking) {
        autoReplyWanted_ = true;  // played when the answer comes
        return;
    }
    autoReplyWanted_ = false;
    if (autoReply_ != AutoReply::Playable) return;
    // Tested when the clip is about to play, not when the record was fetched, since the screen may
    // stay open past the end date.
    if (YVTimeSystem::sharedInstance()->curDateStrMoreThanDateStr(autoReplyEnd_)) return;
    std::string clip = media::SoundBundle::path(autoReplyClip_, "mp3");
    if (clip.empty()) return;
    XHAudioPlayerHelper::shareInstance()->managerAudioWithFileName(clip, true);
    showAutoMessageAnimation();
    // Written after playback was started, so a look-up still running, a passed end date or a
    // missing clip does not use up the one play this conversation has.
    defaults->set(key, fnd::Value(conv_->conversationId()));
    defaults->synchronize();
    ++autoReplyPlays_;
}

void CDChatRoomVC::showAutoMessageAnimation() {
    auto root = view();
    std::vector<ui::ImagePtr> frames;
    // Frames are numbered from 1 to 5, and a picture that cannot be found is skipped, which leaves
    // a shorter animation.
    for (int i = 1; i <= 5; ++i)
        if (auto image = ui::Image::named("autoreply_" + std::to_string(i))) frames.push_back(image);
    auto animation = std::make_shared<ui::ImageView>(root->bounds());
    animation->setCenter({root->bounds().width() / 2, root->bounds().height() / 2});
    animation->setAnimationImages(frames);
    animation->setAnimationDuration(1.0);
    animation->setAnimationRepeatCount(3);
    root->addSubview(animation);
    animation->startAnimating();
    autoReplyAnimation_ = animation;
    std::weak_ptr<ui::ImageView> weak = animation;
    // Three rounds of 1.0 second make 3.0 seconds, so the view goes when the animation ends.
    // Changing the duration or the repeat count means changing this delay too.
    fnd::DispatchQueue::main()->asyncAfter(3.0, [weak] {
        if (auto view = weak.lock()) view->removeFromSuperview();
    });
}

// ---- alerts and toasts ----

bool CDChatRoomVC::alertError(const fnd::MaybeError& error) {
    // The return value says whether there was an error, so a caller can test and report it in one
    // step, as applyPage does.
    if (!error) return false;
    // The code is compared before the domain, so code 5 gives the chat service text whichever
    // domain it comes from. Errors of other kinds show their own description.
    if (error->code == 5)
        alert("未能连接聊天服务");
    else if (error->domain == fnd::kUrlErrorDomain)
        alert("网络连接发生错误");
    else
        alert(error->localizedDescription());
    return true;
}

void CDChatRoomVC::alert(const std::string& message) {
    auto view = std::make_shared<ui::AlertView>(std::nullopt, message, std::weak_ptr<ui::AlertViewDelegate>(), "确定");
    view->show();
}

void CDChatRoomVC::toast(const std::string& text) { TQShareFunction::showHUDText(text, view()); }
