#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/chat/list/ChatListScenes.h"
#include "app/chat/list/TQChatListCell.h"
#include "app/chat/list/TQMainChatViewController.h"
#include "app/shell/TQConversationScreen.h"
#include "platform/backend/sdk/PushInstallation.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/Storyboard.h"
#include "platform/ui/view/Window.h"
#include "tests/app/chatcore/ChatCoreFixture.h"

namespace chatlist {

// The chat screen as the list sees it: it records the conversation it was given.
class RecordingChatScreen : public ui::ViewController, public TQConversationScreen {
public:
    static constexpr const char* kClassName = "RecordingChatScreen";
    std::string className() const override { return kClassName; }
    void setConv(const backend::ImConversationPtr& conv) override { this->conv = conv; }
    backend::ImConversationPtr conv;
};

// "me" signed in with the chat service open and the conversation list on screen as the root
// of the chat tab's navigation controller; "other" on a client of its own. Shapeshifted,
// "other" (card 7 of the built-in catalogue, serial 0420) is "九尾猫#0420".
class ChatListTest : public chatcore::ChatCoreTest {
protected:
    void SetUp() override {
        ChatCoreTest::SetUp();
        auto chat = ui::Storyboard::define("TQChat");
        chat->addScene("ChatNavigation", [] {
            return ui::NavigationController::withRoot(std::make_shared<RecordingChatScreen>());
        });
        chat->setInitialScene("ChatNavigation");
        registerChatListScenes();

        list = ui::Storyboard::named("Main").value->instantiate<TQMainChatViewController>();
        ASSERT_TRUE(list);
        nav = ui::NavigationController::withRoot(list);
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        window->setRootViewController(nav);
        runFor(1);
    }

    static int64_t badge() { return backend::PushInstallation::currentInstallation()->badge(); }
    static void setBadge(int64_t value) {
        auto installation = backend::PushInstallation::currentInstallation();
        installation->setBadge(value);
        installation->save();
    }

    // A conversation of "other" with "me".
    backend::ImConversationPtr conversationFromOther(fnd::Dictionary attrs) {
        return createBy(other, {other.id(), me->objectId()}, std::move(attrs));
    }
    void sendAndSettle(const backend::ImConversationPtr& conv, const std::string& text) {
        sendFrom(conv, text);
        runFor(2);
    }
    void refresh() {
        list->refreshData();
        runFor(1);
    }

    // The listed room of a conversation, and its row.
    CDRoomPtr roomOf(const std::string& convid) const {
        for (const auto& r : list->rooms())
            if (r->convid == convid) return r;
        return nullptr;
    }
    long rowOf(const std::string& convid) const {
        const auto& rooms = list->rooms();
        for (size_t i = 0; i < rooms.size(); ++i)
            if (rooms[i]->convid == convid) return static_cast<long>(i);
        return -1;
    }
    std::shared_ptr<TQChatListCell> cellAt(long section, long row) {
        auto cell = list->cellForRowAtIndexPath(*list->chatViewTableView(), ui::IndexPath::forRow(row, section));
        return std::dynamic_pointer_cast<TQChatListCell>(cell);
    }
    std::shared_ptr<TQChatListCell> cellOf(const std::string& convid) {
        long row = rowOf(convid);
        return row < 0 ? nullptr : cellAt(1, row);
    }
    void tapRow(long section, long row) {
        list->didSelectRowAtIndexPath(*list->chatViewTableView(), ui::IndexPath::forRow(row, section));
        runFor(1);
    }
    // Closes what the list presented, as the chat's back action does.
    void closeChat() {
        if (list->presentedViewController() || nav->presentedViewController())
            nav->dismissViewControllerAnimated(false);
        im->setHasEnteredConversationId(std::nullopt);
        runFor(1);
    }

    std::shared_ptr<TQMainChatViewController> list;
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<ui::Window> window;
};

}  // namespace chatlist
