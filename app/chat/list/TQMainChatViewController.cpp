#include "app/chat/list/TQMainChatViewController.h"

#include <algorithm>

#include "app/chat/CDEmotionUtils.h"
#include "app/chat/TQChatAttributes.h"
#include "app/model/TQCustomUser.h"
#include "app/service/TQShareFunction.h"
#include "app/service/YVTimeSystem.h"
#include "app/service/chat/CDIM.h"
#include "app/service/chat/CDIMConfig.h"
#include "app/service/chat/CDNotify.h"
#include "app/service/chat/CDStorage.h"
#include "app/service/chat/CDUser.h"
#include "app/service/chat/ConversationCustom.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/TQChat.h"
#include "app/shell/TQConversationScreen.h"
#include "app/shell/TQCustom.h"
#include "app/viewmodel/TQUserInfoViewModel.h"
#include "app/viewmodel/TQGenderLook.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/backend/sdk/PushInstallation.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/kinds/image/RemoteImageView.h"
#include "platform/kinds/refresh/PullToRefresh.h"
#include "platform/kinds/time/TimeAgo.h"
#include "platform/ui/alert/AlertView.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/Storyboard.h"

namespace A = TQChatAttributes;

namespace {

constexpr const char* kInteractionName = "互动提醒";

int64_t installationBadge() { return backend::PushInstallation::currentInstallation()->badge(); }

std::string signedInUserId() {
    auto user = backend::BackendUser::currentUser();
    return user ? user->objectId() : std::string();
}

// The partner as the chat's user source answers it; an empty user when there is none.
std::shared_ptr<CDUser> partnerOf(const std::shared_ptr<CDIMConfig>& config, const std::string& otherId) {
    std::shared_ptr<CDUserModel> model;
    if (config && config->userDelegate() && !otherId.empty()) model = config->userDelegate()->getUserById(otherId);
    if (auto user = std::dynamic_pointer_cast<CDUser>(model)) return user;
    auto empty = std::make_shared<CDUser>();
    empty->setUserId(otherId);
    return empty;
}

std::optional<std::string> optionalText(const std::string& s) {
    if (s.empty()) return std::nullopt;
    return s;
}

}  // namespace

TQMainChatViewController::~TQMainChatViewController() {
    if (observing_ && notify_) notify_->removeMsgObserver(this);
}

std::shared_ptr<TQMainChatViewController> TQMainChatViewController::self() {
    return std::static_pointer_cast<TQMainChatViewController>(shared_from_this());
}

// ---- loading and appearing ----

void TQMainChatViewController::viewDidLoad() {
    auto root = view();
    root->setBackgroundColor(ui::Color::whiteColor());
    navigationItem()->setTitle("消息");

    rooms_.clear();
    im_ = CDIM::sharedInstance();
    storage_ = CDStorage::sharedInstance();
    notify_ = CDNotify::sharedInstance();
    imConfig_ = CDIMConfig::config();

    std::weak_ptr<TQMainChatViewController> weak = self();
    notify_->addMsgDeliveredObserver(this, [weak](const fnd::Notification&) {
        if (auto s = weak.lock()) s->deliveredNotificationRefreshAction();
    });
    notify_->addMsgReceiveObserver(this, [weak](const fnd::Notification& n) {
        if (auto s = weak.lock()) s->receiveNotificationRefreshAction(n);
    });
    observing_ = true;

    // Between the navigation bar and the tab bar.
    const ui::Rect b = root->bounds();
    chatViewTableView_ = std::make_shared<ui::TableView>(ui::Rect(0, 64, b.width(), std::max(0.0, b.height() - 64 - 49)));
    chatViewTableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    chatViewTableView_->setRowHeight(TQChatListCell::kRowHeight);
    chatViewTableView_->setSeparatorInset(ui::EdgeInsets{0, 67, 0, 0});
    chatViewTableView_->registerCellFactory(TQChatListCell::kReuseIdentifier,
                                            [] { return TQChatListCell::make(); });
    chatViewTableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    chatViewTableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    // The footer keeps empty rows from drawing separators.
    chatViewTableView_->setTableFooterView(std::make_shared<ui::View>(ui::Rect(0, 0, root->bounds().width(), 0)));
    root->addSubview(chatViewTableView_);
    kinds::PullToRefresh::addPullToRefresh(chatViewTableView_, self(), &TQMainChatViewController::refreshRoomData);
}

void TQMainChatViewController::viewWillAppear(bool) { cflvc_.reset(); }

void TQMainChatViewController::viewDidAppear(bool) {
    auto root = view();
    kinds::ProgressHud::show(root, true);
    std::weak_ptr<TQMainChatViewController> weak = self();
    const uint64_t ask = ++roomsAsked_;
    im_->findRecentRoomsWithBlock([weak, ask](std::vector<CDRoomPtr> rooms, fnd::MaybeError error) {
        auto s = weak.lock();
        if (!s) return;
        if (!error) s->applyRooms(ask, std::move(rooms));
        fnd::DispatchQueue::main()->async([weak] {
            if (auto again = weak.lock()) kinds::ProgressHud::hideAll(again->view(), true);
        });
    });
    // From now on the list, not the start-up, handles received messages.
    if (auto app = AppDelegate::shared()) app->removeChatObserver();
}

// ---- fetching ----

bool TQMainChatViewController::applyRooms(uint64_t ask, std::vector<CDRoomPtr> rooms) {
    if (ask < roomsShown_) return false;
    roomsShown_ = ask;
    rooms_.clear();
    for (auto& room : rooms)
        if (room) rooms_.push_back(std::move(room));
    int64_t unread = 0;
    for (const auto& room : rooms_) unread += std::max<int64_t>(0, room->unreadCount);
    chatUnreadNum_ = unread;
    setBadgeWithTotalUnreadCount(unread);
    if (chatViewTableView_) chatViewTableView_->reloadData();
    return true;
}

void TQMainChatViewController::refreshData() { refreshRoomData(); }

// Before the view loads there are no services yet and no rows to refresh.
void TQMainChatViewController::refreshRoomData() {
    if (!im_) return;
    std::weak_ptr<TQMainChatViewController> weak = self();
    const uint64_t ask = ++roomsAsked_;
    im_->findRecentRoomsWithBlock([weak, ask](std::vector<CDRoomPtr> rooms, fnd::MaybeError error) {
        auto s = weak.lock();
        if (!s) return;
        if (!error) s->applyRooms(ask, std::move(rooms));
        if (s->chatViewTableView_) kinds::PullToRefresh::stopPullToRefresh(s->chatViewTableView_);
    });
}

void TQMainChatViewController::pullRefreshChatList() {
    if (!im_) return;
    std::weak_ptr<TQMainChatViewController> weak = self();
    const uint64_t ask = ++roomsAsked_;
    im_->findRecentRoomsWithBlock([weak, ask](std::vector<CDRoomPtr> rooms, fnd::MaybeError error) {
        auto s = weak.lock();
        if (!s || !s->filterError(error)) return;
        if (!s->applyRooms(ask, std::move(rooms))) return;
        for (const auto& room : s->rooms_) saveUserConv(room->convid);
    });
}

void TQMainChatViewController::deliveredNotificationRefreshAction() { pullRefreshChatList(); }

void TQMainChatViewController::setBadgeWithTotalUnreadCount(int64_t) {
    auto nav = navigationController();
    if (!nav) return;
    const int64_t badge = installationBadge();
    if (badge >= 1) nav->tabBarItem()->setBadgeValue(std::to_string(badge));
    else nav->tabBarItem()->setBadgeValue(std::nullopt);
}

int64_t TQMainChatViewController::interactionCount() const {
    return std::max<int64_t>(0, installationBadge() - chatUnreadNum_);
}

bool TQMainChatViewController::filterError(const fnd::MaybeError& error) {
    if (!error) return true;
    auto alert = std::make_shared<ui::AlertView>(std::nullopt, error->localizedDescription(),
                                                 std::weak_ptr<ui::AlertViewDelegate>(), "确定");
    alert->show();
    return false;
}

// ---- the user's conversation list ----

// The same rule as a chat opened from an activity: appended once, saved in the background.
void TQMainChatViewController::saveUserConv(const std::string& convid) { TQChat::saveUserConv(convid); }

void TQMainChatViewController::deleteUserConv(const std::string& convid) {
    auto user = backend::BackendUser::currentUser();
    if (!user) return;
    TQCustomUser fields(user);
    fnd::Array convs = fields.convArray();
    auto it = std::find_if(convs.begin(), convs.end(),
                           [&](const fnd::Value& v) { return v.isString() && v.asString() == convid; });
    if (it == convs.end()) return;
    convs.erase(it);
    fields.setConvArray(std::move(convs));
    user->save();
}

// ---- preview ----

std::string TQMainChatViewController::getMessageTitle(const backend::TypedMessage& message) {
    switch (message.mediaType()) {
        case backend::MediaType::Text: return CDEmotionUtils::emojiStringFromString(message.text());
        case backend::MediaType::Image: return "[图片]";
        case backend::MediaType::Audio: return "[语音]";
        case backend::MediaType::Location: return message.text();
        default: return {};
    }
}

// ---- table ----

long TQMainChatViewController::numberOfRowsInSection(ui::TableView&, long section) {
    if (section == 0) return 1;
    if (section == 1) return static_cast<long>(rooms_.size());
    return 0;
}

std::shared_ptr<ui::TableViewCell> TQMainChatViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                   ui::IndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<TQChatListCell>(
        table.dequeueReusableCellWithIdentifier(TQChatListCell::kReuseIdentifier));
    if (!cell) cell = TQChatListCell::make(ui::TableViewCell::Style::Default, TQChatListCell::kReuseIdentifier);
    if (indexPath.section == 0) {
        fillInteractionCell(*cell);
    } else if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < rooms_.size()) {
        fillRoomCell(*cell, *rooms_[static_cast<size_t>(indexPath.row)]);
    }
    return cell;
}

void TQMainChatViewController::fillInteractionCell(TQChatListCell& cell) {
    if (auto avatar = cell.cellImageView()) {
        kinds::RemoteImageView::cancelCurrentImageLoad(avatar);
        avatar->setImage(ui::Image::named("chat_icon_message"));
    }
    if (auto tag = cell.cellAvatarTagView()) {
        tag->stopAnimating();
        tag->setAnimationImages({});
        tag->setImage(nullptr);
    }
    if (auto head = cell.cellHeadView()) {
        const double nameWidth = head->layoutUserNameLabel(kInteractionName);
        if (auto name = head->userNameLabel()) name->setTextColor(ui::Color::black());
        const double titleWidth = head->layoutTitleLabel(std::nullopt, nullptr);
        if (auto gender = head->userGenderImageView()) gender->setImage(nullptr);
        // Voice 2: no voice icon; no shapeshift icon either.
        const double width = head->getWidthForInfoViewFromNameWidth(nameWidth, titleWidth, false, 2);
        if (auto c = cell.cellHeadViewWidthConstraint()) c->setConstant(width);
        head->setNeedsLayout();
        head->layoutIfNeeded();
    }
    const int64_t n = interactionCount();
    if (auto foot = cell.cellFootLabel()) {
        char text[64];
        std::snprintf(text, sizeof text, "你有%lld条提醒", static_cast<long long>(n));
        foot->setText(text);
    }
    std::optional<std::string> time;
    if (auto updated = backend::PushInstallation::currentInstallation()->updatedAt())
        time = kinds::TimeAgo::timeAgo(updated->seconds);
    cell.layoutCellBadgeView(n, time);
}

void TQMainChatViewController::fillRoomCell(TQChatListCell& cell, const CDRoom& room) {
    const fnd::Dictionary empty;
    const fnd::Dictionary& attrs = room.conv ? room.conv->attributes() : empty;
    const bool shapeshifted = A::isShownShapeshifted(attrs);
    const std::string otherId = room.conv ? ConversationCustom::otherId(*room.conv) : std::string();
    auto partner = partnerOf(imConfig_, otherId);
    auto model = TQUserInfoViewModel::initWithCDUser(*partner, shapeshifted);

    const bool stored = A::showsActivitySnapshot(attrs, signedInUserId(), model.profileNameStr());
    std::string name = model.profileNameStr();
    std::optional<std::string> title = model.profileTitleStr();
    if (stored) {
        name = A::stringValue(attrs, A::kActivityName).value_or("");
        title = A::stringValue(attrs, A::kActivityTitle);
    }

    if (auto avatar = cell.cellImageView()) {
        kinds::RemoteImageView::cancelCurrentImageLoad(avatar);
        const ui::ImagePtr placeholder = TQGenderLook::avatarPlaceholderOrNeutral(model.profileDefaultImage());
        if (model.isSpecial()) {
            std::string figure = stored ? A::stringValue(attrs, A::kAvatarStr).value_or("") : model.profileImageStr();
            avatar->setImage(figure.empty() ? placeholder : ui::Image::named(figure));
        } else {
            std::weak_ptr<ui::ImageView> weakAvatar = avatar;
            kinds::RemoteImageView::setImageWithURL(avatar, model.profileImageStr(), placeholder,
                                                    [weakAvatar](ui::ImagePtr image, fnd::MaybeError error) {
                                                        auto a = weakAvatar.lock();
                                                        if (a && image && !error) a->setImage(image);
                                                    });
        }
    }

    if (auto tag = cell.cellAvatarTagView()) {
        auto clock = YVTimeSystem::sharedInstance();
        if (clock->curDateStrMoreThanDateStr(optionalText(partner->avatarTagEndDate()))) {
            tag->stopAnimating();
            tag->setAnimationImages({});
            tag->setImage(nullptr);
        } else {
            auto frames = TQShareFunction::avatarTagImageViewAnimationArray(optionalText(partner->avatarTag()));
            avatarTagStartAnimationWithImageArray(*tag, frames.value_or(std::vector<ui::ImagePtr>{}));
        }
    }

    if (auto head = cell.cellHeadView()) {
        const double nameWidth = head->layoutUserNameLabel(name);
        if (auto label = head->userNameLabel()) label->setTextColor(ui::Color::black());
        const double titleWidth = head->layoutTitleLabel(title, model.profileTitleImage());
        if (auto label = head->userTitleLabel()) label->setTextColor(ui::Color::whiteColor());
        if (auto gender = head->userGenderImageView()) gender->setImage(model.profileGenderImage());
        const double width =
            head->getWidthForInfoViewFromNameWidth(nameWidth, titleWidth, shapeshifted, model.voiceIconGender());
        if (auto c = cell.cellHeadViewWidthConstraint()) c->setConstant(width);
        head->setNeedsLayout();
        head->layoutIfNeeded();
    }

    std::optional<std::string> time;
    if (room.lastMsg) {
        const double seconds = static_cast<double>(room.lastMsg->sendTimestamp() / 1000);
        time = kinds::TimeAgo::timeAgo(seconds);
        if (auto foot = cell.cellFootLabel()) foot->setText(getMessageTitle(*room.lastMsg));
    } else if (auto foot = cell.cellFootLabel()) {
        foot->setText("");
    }
    cell.layoutCellBadgeView(room.unreadCount, time);
}

// ---- selecting and deleting ----

void TQMainChatViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.section == 0) {
        // The notification list may not be registered (a build without it): then nothing.
        auto board = storyboard();
        if (board && board->segue(className(), kShowNotificationSegue) && board->hasScene(kNotificationScene))
            performSegueWithIdentifier(kShowNotificationSegue);
        return;
    }
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= rooms_.size()) return;
    openRoom(rooms_[static_cast<size_t>(indexPath.row)]);
}

void TQMainChatViewController::openRoom(const CDRoomPtr& room) {
    if (!room || !room->conv || !im_) return;
    const std::string me = signedInUserId();
    const auto& members = room->conv->members();
    const bool onlyMe = !members.empty() && std::all_of(members.begin(), members.end(),
                                                        [&](const std::string& m) { return m == me; });
    if (!me.empty() && (onlyMe || ConversationCustom::otherId(*room->conv, me) == me)) {
        TQShareFunction::showHUDText(kChatSelfText, view());
        return;
    }
    auto board = ui::Storyboard::named(kChatStoryboard).value;
    if (!board) return;
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(board->instantiateInitialViewController().value);
    if (!nav) return;
    auto screen = std::dynamic_pointer_cast<TQConversationScreen>(nav->topViewController());
    if (!screen) return;
    screen->setConv(room->conv);

    const int64_t n = std::max<int64_t>(0, room->unreadCount);
    im_->setHasEnteredConversationId(room->convid);
    presentViewController(nav, true, [n] {
        // The room's unread leaves the single counter; it never goes below 0.
        auto installation = backend::PushInstallation::currentInstallation();
        installation->setBadge(std::max<int64_t>(0, installation->badge() - n));
        installation->saveInBackground();
    });
}

void TQMainChatViewController::prepareForSegue(const ui::StoryboardSegue& segue, const fnd::Value&) {
    if (segue.identifier() != kShowChatSegue) return;
    cflvc_ = segue.destinationViewController();
    auto selected = chatViewTableView_ ? chatViewTableView_->indexPathForSelectedRow() : std::nullopt;
    if (!selected || selected->section != 1 || selected->row < 0 ||
        static_cast<size_t>(selected->row) >= rooms_.size())
        return;
    auto target = cflvc_;
    if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(target)) target = nav->topViewController();
    if (auto screen = std::dynamic_pointer_cast<TQConversationScreen>(target))
        screen->setConv(rooms_[static_cast<size_t>(selected->row)]->conv);
}

void TQMainChatViewController::commitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle style,
                                                  ui::IndexPath indexPath) {
    if (style != ui::TableViewCellEditingStyle::Delete || indexPath.section != 1 || indexPath.row < 0 ||
        static_cast<size_t>(indexPath.row) >= rooms_.size())
        return;
    if (!storage_) return;
    const std::string convid = rooms_[static_cast<size_t>(indexPath.row)]->convid;
    deleteUserConv(convid);
    storage_->deleteRoomByConvid(convid);
    pullRefreshChatList();
}
