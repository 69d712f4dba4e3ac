#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/chat/list/TQChatListCell.h"
#include "app/service/chat/CDRoom.h"
#include "app/shell/TQChatListScreen.h"
#include "platform/backend/messaging/ImConversation.h"
#include "platform/backend/messaging/TypedMessage.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controller/ViewController.h"
#include "platform/ui/scroll/TableView.h"

class CDIM;
class CDIMConfig;
class CDNotify;
class CDStorage;

// The chat tab's root: the interaction row, then one row per stored conversation, newest
// first. Keeps the chat tab's badge, lowers the installation badge when a room is entered,
// deletes rooms, and from its first appearance on handles received chat messages: the sound,
// a refresh, the re-read of the own skill effects and the auto-reply voice that someone gave
// the signed-in user.
class TQMainChatViewController : public ui::ViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public TQChatListScreen {
public:
    static constexpr const char* kClassName = "TQMainChatViewController";
    std::string className() const override { return kClassName; }
    static constexpr const char* kStoryboard = "Main";
    static constexpr const char* kNotificationScene = "TQMainNotificationViewController";
    static constexpr const char* kShowNotificationSegue = "showNotificationView";
    static constexpr const char* kShowChatSegue = "showChatView";
    static constexpr const char* kChatStoryboard = "TQChat";
    static constexpr const char* kChatSelfText = "无法与自己私聊";
    static constexpr uint32_t kReceivedMessageSound = 1007;

    ~TQMainChatViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void prepareForSegue(const ui::StoryboardSegue& segue, const fnd::Value& sender) override;

    // TQChatListScreen: the same fetch as a pull.
    void refreshData() override;
    void refreshRoomData();
    void pullRefreshChatList();
    void receiveNotificationRefreshAction(const fnd::Notification& notification);
    void deliveredNotificationRefreshAction();
    void setBadgeWithTotalUnreadCount(int64_t count);
    static std::string getMessageTitle(const backend::TypedMessage& message);
    static void saveUserConv(const std::string& convid);
    static void deleteUserConv(const std::string& convid);
    // True for no error; otherwise the error is shown.
    bool filterError(const fnd::MaybeError& error);

    // The interaction row's count: the installation badge less the rooms' unread, never
    // below 0.
    int64_t interactionCount() const;

    // ---- table ----
    long numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    long numberOfRowsInSection(ui::TableView&, long section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    bool canEditRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) override { return indexPath.section == 1; }
    void commitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle style, ui::IndexPath indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override {
        return TQChatListCell::kRowHeight;
    }
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    std::optional<std::string> titleForDeleteConfirmationButtonForRowAtIndexPath(ui::TableView&,
                                                                                ui::IndexPath) override {
        return "删除";
    }

    const std::shared_ptr<ui::TableView>& chatViewTableView() const { return chatViewTableView_; }
    const std::vector<CDRoomPtr>& rooms() const { return rooms_; }
    int64_t chatUnreadNum() const { return chatUnreadNum_; }
    const std::shared_ptr<ui::ViewController>& cflvc() const { return cflvc_; }

private:
    std::shared_ptr<TQMainChatViewController> self();
    // Shows the rooms of the ask numbered `ask`, unless a later ask's are shown already.
    bool applyRooms(uint64_t ask, std::vector<CDRoomPtr> rooms);
    void fillInteractionCell(TQChatListCell& cell);
    void fillRoomCell(TQChatListCell& cell, const CDRoom& room);
    void openRoom(const CDRoomPtr& room);
    void reloadSkillProperty();
    void sendAutoReplyIfDue(const backend::TypedMessagePtr& message);
    void sendAutoReply(const CDRoomPtr& room);
    void clearAutoReplyFlag(const backend::ImConversationPtr& conv);

    std::shared_ptr<ui::TableView> chatViewTableView_;
    int64_t chatUnreadNum_ = 0;
    std::vector<CDRoomPtr> rooms_;
    // The rooms are asked for at every received message, and the answers can come back out
    // of order: one waits for a partner's record while a later one is answered from the cache.
    uint64_t roomsAsked_ = 0;
    uint64_t roomsShown_ = 0;
    std::shared_ptr<CDNotify> notify_;
    std::shared_ptr<CDIM> im_;
    std::shared_ptr<CDStorage> storage_;
    std::shared_ptr<CDIMConfig> imConfig_;
    std::shared_ptr<ui::ViewController> cflvc_;
    // Conversations whose auto-reply is on its way, so a second message does not send another.
    std::set<std::string> autoReplying_;
    bool observing_ = false;
};
