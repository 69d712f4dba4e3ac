#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/chat/ChatStoryboards.h"
#include "app/chat/notification/TQMainNotificationViewController.h"
#include "app/activity/ActivityStoryboards.h"
#include "app/model/TQActivity.h"
#include "platform/backend/embedded/EmbeddedBackend.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/sdk/Codec.h"
#include "platform/backend/sdk/PushInstallation.h"
#include "platform/backend/sdk/PushSender.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/kinds/refresh/PullToRefresh.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/Storyboard.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/app/AppTest.h"

namespace notificationtest {

// This device ("me", the default client) and a friend's device that likes and comments; each
// installation is owned by its user, so the friend's pushes reach mine and are logged for me.
// The list is the chat tab's scene of "Main", shown in a navigation stack in a key window.
class NotificationTest : public apptest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        friendClient = backend::makeEmbeddedClient("friend.json");
        me = signUp("me");
        pal = signUp("pal", friendClient, 1);
        own(backend::Client::defaultClient(), me);
        own(friendClient, pal);
        registerActivityStoryboards();
        registerChatStoryboards();
        window->makeKeyAndVisible();
    }

    void own(const std::shared_ptr<backend::Client>& client, const std::shared_ptr<backend::BackendUser>& user) {
        auto installation = client->currentInstallation();
        installation->set("owner", fnd::Value(std::static_pointer_cast<backend::BackendObject>(user)));
        ASSERT_TRUE(installation->save().ok());
    }

    // A push from the friend's device to `to`, logged by the service; a second passes between
    // pushes so each has its own sending time.
    void pushTo(const std::shared_ptr<backend::BackendUser>& to, const fnd::Dictionary& data) {
        auto target = backend::BackendQuery::installationQuery(friendClient);
        target.whereKeyEqualTo("owner", fnd::Value(std::static_pointer_cast<backend::BackendObject>(to)));
        bool done = false;
        backend::PushSender::sendPushDataToQueryInBackground(target, data, [&](bool ok, fnd::MaybeError error) {
            EXPECT_TRUE(ok) << (error ? error->localizedDescription() : "");
            done = true;
        });
        ASSERT_TRUE(runUntil([&] { return done; }));
        runFor(1);
    }

    // A push the operator sends to `to`: it may carry anything, as rows stored before devices
    // were held to the interaction push's keys may.
    void pushAsOperator(const std::shared_ptr<backend::BackendUser>& to, const fnd::Dictionary& data) {
        backend::Json where{{"owner", {{"__type", "Pointer"}, {"className", "_User"}, {"objectId", to->objectId()}}}};
        auto answer = service->handleAsOperator("push.send", {{"where", where}, {"data", backend::codec::encode(fnd::Value(data))}});
        ASSERT_TRUE(answer.ok()) << answer.message;
        runFor(1);
    }

    static fnd::Dictionary like(const std::string& activityId, const std::string& content = "今天天气不错") {
        return fnd::Dictionary{{"alert", "pal赞了你的动态"}, {"badge", "Increment"}, {"activityId", activityId},
                               {"username", "pal的昵称"}, {"userGender", 1}, {"notificationType", 0},
                               {"activityContent", content}, {"activityImageType", 3}};
    }

    static fnd::Dictionary comment(const std::string& activityId, const std::string& text, int64_t theme = 4) {
        auto d = like(activityId);
        d.set("notificationType", fnd::Value(int64_t{1}));
        d.set("userComment", text);
        d.set("activityImageType", fnd::Value(theme));
        return d;
    }

    // `n` likes numbered in their activity text ("第1条" oldest … "第n条" newest).
    void pushNumbered(int n) {
        for (int i = 1; i <= n; ++i) pushTo(me, like("a" + std::to_string(i), "第" + std::to_string(i) + "条"));
    }

    // The badge as the server has it, read into this device's installation (the app refreshes
    // it whenever a push arrives).
    int64_t badge() {
        auto installation = backend::PushInstallation::currentInstallation();
        EXPECT_TRUE(installation->refresh().ok());
        return installation->badge();
    }

    void setBadge(int64_t value) {
        auto installation = backend::PushInstallation::currentInstallation();
        installation->setBadge(value);
        ASSERT_TRUE(installation->save().ok());
    }

    // The rows still in my push log.
    size_t logCount() {
        auto count = backend::BackendQuery("_Notification").countObjects();
        EXPECT_TRUE(count.ok());
        return static_cast<size_t>(count.value);
    }

    // The list as the chat tab's stack shows it, its first page loaded.
    std::shared_ptr<TQMainNotificationViewController> openList() {
        auto main = ui::Storyboard::named("Main").value;
        EXPECT_TRUE(main);
        list = main ? main->instantiate<TQMainNotificationViewController>() : nullptr;
        EXPECT_TRUE(list);
        if (!list) return nullptr;
        nav = std::make_shared<ui::NavigationController>();
        nav->setViewControllers({list}, false);
        window->setRootViewController(nav);
        runFor(1);
        return list;
    }

    // What reaching the end of the list does: the load-more strip starts and asks for the next
    // page; then the answer arrives.
    void loadMore() {
        auto more = kinds::PullToRefresh::infiniteScrollingView(list->notificationTableView());
        if (more) more->startAnimating();
        runFor(1);
    }

    std::vector<std::string> shownContents() {
        std::vector<std::string> out;
        for (const auto& row : list->allNotification())
            out.push_back(row->getDictionary("data")["activityContent"].asString());
        return out;
    }

    std::string toast() {
        auto hud = kinds::ProgressHud::top(list->view());
        return hud && hud->isShowing() && hud->mode() == kinds::ProgressHud::Mode::Text ? hud->labelText() : std::string();
    }

    std::shared_ptr<backend::Client> friendClient;
    std::shared_ptr<backend::BackendUser> me, pal;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 568));
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<TQMainNotificationViewController> list;
};

}  // namespace notificationtest
