/*
 * Plays out a restart: the device's own user gets a saved post, a second embedded client likes it,
 * and the application is terminated and launched again. SetUp makes both accounts and the
 * activity, likeWhileTheAuthorIsAway raises the server's badge one step at a time, and
 * restartOnTheChatTab returns the list of the new run. The test then looks for the same count in
 * the installation, the tab item, the list's first row and the stored notification records.
 */
#include <gtest/gtest.h>

#include "app/chat/ChatStoryboards.h"
#include "app/chat/list/TQChatListCell.h"
#include "app/chat/list/TQMainChatViewController.h"
#include "app/model/TQActivity.h"
#include "app/model/TQCodes.h"
#include "app/service/TQPushActivityNotification.h"
#include "platform/backend/embedded/EmbeddedBackend.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/sdk/PushInstallation.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/TabBarController.h"
#include "platform/ui/widgets/Label.h"
#include "tests/shell/StartupFixture.h"

namespace shelltest {
namespace {

// Likes that arrive while the app is not running raise the installation's badge on the
// server only; the next start must show them, and nothing stale.
class BadgeAfterRestartTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        registerChatStoryboards();
        author = deviceAccount(false);
        auto installation = backend::PushInstallation::currentInstallation();
        // Saved before any like is sent, so the server's installation record already names the
        // author as owner when the pushes are made.
        installation->set("owner", fnd::Value(std::static_pointer_cast<backend::BackendObject>(author)));
        ASSERT_TRUE(installation->save().ok());
        activity = std::make_shared<TQActivity>();
        activity->setCreator(author);
        activity->setActivityContent("今天天气不错");
        ASSERT_TRUE(activity->save().ok());
        likerClient = backend::makeEmbeddedClient("liker.json");
        liker = signUp("liker", likerClient, 1);
    }

    // The liker's device likes the author's activity once.
    void likeWhileTheAuthorIsAway() {
        TQPushActivityNotification push(activity, likerClient);
        push.pushNotificationByType(tq::kPushTypeLike, 0);
        // Waits for exactly one more than the last count: the first like must bring 1, the second
        // 2. Waiting here also keeps two likes from overlapping.
        ASSERT_TRUE(runUntil([&] { return serverBadge() == badgeSeen + 1; }));
        ++badgeSeen;
    }

    // Queries the record afresh, because the local installation object need not know of the
    // server's count. A failed read gives -1, which can't equal badgeSeen + 1, so the wait above
    // just goes on.
    int64_t serverBadge() {
        auto id = backend::PushInstallation::currentInstallation()->objectId();
        auto copy = backend::BackendQuery::installationQuery().getObjectWithId(id);
        return copy.value ? copy.value->getInt("badge") : -1;
    }

    // Starts the app again and shows the chat tab.
    std::shared_ptr<TQMainChatViewController> restartOnTheChatTab() {
        // The old run ends while its delegate is still set; then the application and the fixture
        // let go of it before a new one is started.
        ui::Application::shared()->terminate();
        ui::Application::shared()->setDelegate(nullptr);
        delegate.reset();
        restartApp();
        registerChatStoryboards();
        launch();
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_EQ(rootStoryboard(), "Main");
        auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(delegate->window()->rootViewController());
        if (!tabs) return nullptr;
        // The index counts from zero, so 2 is the tab that thirdTabBarVC stands for.
        tabs->setSelectedIndex(2);
        runFor(2);
        auto chatTab = delegate->thirdTabBarVC();
        return chatTab ? std::dynamic_pointer_cast<TQMainChatViewController>(chatTab->topViewController()) : nullptr;
    }

    std::string interactionFoot(const std::shared_ptr<TQMainChatViewController>& list) {
        auto cell = std::dynamic_pointer_cast<TQChatListCell>(
            list->cellForRowAtIndexPath(*list->chatViewTableView(), ui::IndexPath::forRow(0, 0)));
        return cell && cell->cellFootLabel() ? cell->cellFootLabel()->text() : "(no cell)";
    }

    std::shared_ptr<backend::BackendUser> author, liker;
    std::shared_ptr<backend::Client> likerClient;
    std::shared_ptr<TQActivity> activity;
    int64_t badgeSeen = 0;
};

TEST_F(BadgeAfterRestartTest, LikesWhileTheAppWasOffShowAfterTheNextStart) {
    launch();
    ASSERT_EQ(rootStoryboard(), "Main");
    likeWhileTheAuthorIsAway();
    likeWhileTheAuthorIsAway();

    auto list = restartOnTheChatTab();
    ASSERT_TRUE(list);
    EXPECT_EQ(backend::PushInstallation::currentInstallation()->badge(), 2) << "the server's count";
    EXPECT_EQ(delegate->thirdTabBarVC()->tabBarItem()->badgeValue(), std::optional<std::string>("2"));
    EXPECT_EQ(list->interactionCount(), 2);
    EXPECT_EQ(interactionFoot(list), "你有2条提醒");
    EXPECT_EQ(backend::BackendQuery("_Notification").countObjects().value, 2) << "as many as the unread push log";
}

}  // namespace
}  // namespace shelltest
