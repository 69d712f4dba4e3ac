#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/chat/room/ChatRoomStoryboard.h"
#include "app/chat/room/TQChatFromListViewController.h"
#include "app/service/chat/CDStorage.h"
#include "platform/backend/messaging/ImClientDelegate.h"
#include "platform/backend/sdk/PushInstallation.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/ui/alert/AlertView.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/Storyboard.h"
#include "platform/ui/view/Window.h"
#include "tests/app/chatcore/ChatCoreFixture.h"

namespace chatroom {

// What the partner's bare messaging client receives.
struct PeerInbox : backend::ImClientDelegate {
    std::vector<backend::TypedMessagePtr> received;
    void didReceiveTypedMessage(const backend::ImConversationPtr&, const backend::TypedMessagePtr& m) override {
        received.push_back(m);
    }
};

// "me" with the chat service open and the chat storyboard registered; "other" on a bare
// messaging client of its own. The chat is presented over a plain root screen in a window,
// as the chat entry and the conversation list present it. The first-use guide counts as seen
// unless a test wants it.
class ChatRoomTest : public chatcore::ChatCoreTest {
protected:
    void SetUp() override {
        ChatCoreTest::SetUp();
        fnd::UserDefaults::standard()->set(TQChatFromListViewController::kGuideDefaultsKey, fnd::Value(true));
        registerChatRoomStoryboard();
        inbox = std::make_shared<PeerInbox>();
        other.im->setDelegate(inbox);
        root = std::make_shared<ui::ViewController>();
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        window->setRootViewController(root);
        runFor(0.5);
    }

    // "me"'s object of a conversation "other" made with both members.
    backend::ImConversationPtr conversation(fnd::Dictionary attrs) {
        auto made = createBy(other, {other.id(), me->objectId()}, std::move(attrs));
        peerConv = made;
        backend::ImConversationPtr mine;
        bool done = false;
        im->fecthConvWithId(made->conversationId(), [&](backend::ImConversationPtr c, fnd::MaybeError) {
            mine = c;
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return mine;
    }

    // Presents the chat on the conversation and waits for its first page.
    std::shared_ptr<TQChatFromListViewController> open(const backend::ImConversationPtr& conv) {
        auto board = ui::Storyboard::named("TQChat").value;
        EXPECT_TRUE(board);
        nav = std::dynamic_pointer_cast<ui::NavigationController>(board->instantiateInitialViewController().value);
        EXPECT_TRUE(nav);
        auto screen = std::dynamic_pointer_cast<TQChatFromListViewController>(nav->topViewController());
        EXPECT_TRUE(screen);
        screen->setConv(conv);
        root->presentViewController(nav, false);
        settle(screen);
        return screen;
    }

    // Runs the loop until no page load is pending.
    void settle(const std::shared_ptr<CDChatRoomVC>& screen, double atLeast = 0.3) {
        runFor(atLeast);
        EXPECT_TRUE(runUntil([&] { return screen->pendingLoads() == 0 && screen->pendingUpdateCount() == 0; }));
    }

    std::vector<std::string> shownTexts(const std::shared_ptr<CDChatRoomVC>& screen) const {
        std::vector<std::string> out;
        for (const auto& m : screen->messages()) out.push_back(m->text());
        return out;
    }

    std::string toastText(const std::shared_ptr<ui::ViewController>& screen) const {
        auto hud = kinds::ProgressHud::top(screen->view());
        return hud ? hud->labelText() : std::string();
    }

    static int64_t badge() { return backend::PushInstallation::currentInstallation()->badge(); }

    // A message stored on the device as if it had been sent or received.
    backend::TypedMessagePtr stored(const backend::ImConversationPtr& conv, std::shared_ptr<backend::TypedMessage> msg,
                                    const std::string& id, int64_t timeMs, const std::string& from) {
        msg->setConversationId(conv->conversationId());
        msg->setMessageId(id);
        msg->setSendTimestamp(timeMs);
        msg->setClientId(from);
        msg->setStatus(backend::MessageStatus::Delivered);
        EXPECT_GT(CDStorage::sharedInstance()->insertMsg(*msg), 0);
        return msg;
    }

    std::shared_ptr<PeerInbox> inbox;
    backend::ImConversationPtr peerConv;
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<ui::Window> window;
};

}  // namespace chatroom
