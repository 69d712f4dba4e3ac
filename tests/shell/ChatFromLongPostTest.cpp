// A chat started from a post of any length the service takes, through the app's own path on a
// served backend: the post's 20,000 characters are stored whole, the chat about it opens (the
// conversation carries the start of its text, as much as anything reads of it), and where the
// chat cannot be opened the screen says so in a toast instead of doing nothing.
#include <gtest/gtest.h>

#include "app/chat/room/ChatRoomStoryboard.h"
#include "app/model/TQActivity.h"
#include "app/service/chat/CDIM.h"
#include "app/service/chat/CDIMConfig.h"
#include "app/service/chat/CDIMService.h"
#include "app/shell/ShellStoryboards.h"
#include "app/shell/TQChat.h"
#include "app/shell/TQErrorText.h"
#include "platform/backend/server/Server.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/ui/view/Window.h"
#include "tests/app/AppTest.h"
#include "tests/support/ServedApp.h"

namespace {

constexpr size_t kCharacters = 20000;

class ChatFromLongPostTest : public apptest::AppTest {
protected:
    void SetUp() override {
        server = testenv::bindLoopback();
        ASSERT_TRUE(server);
        served = testenv::serveApp(*server, fnd::paths::join(env.root(), "served.sqlite"), server->url());
        ASSERT_TRUE(served);
        AppTest::SetUp();
        registerShellStoryboards();
        registerChatRoomStoryboard();
        authorClient = backend::makeEmbeddedClient("author.json");
        author = signUp("author", authorClient);
        me = signUp("me");
        CDIMConfig::config()->setUserDelegate(CDIMService::shareInstance());
        bool opened2 = false;
        CDIM::sharedInstance()->openWithClientId(me->objectId(), [&](bool ok, fnd::MaybeError e) {
            EXPECT_TRUE(ok) << (e ? e->description : "");
            opened2 = true;
        });
        ASSERT_TRUE(arrives([&] { return opened2; }));
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        screen = std::make_shared<ui::ViewController>();
        window->setRootViewController(screen);
        runFor(0.5);
    }
    void TearDown() override {
        server.reset();
        if (served) served->stop();
    }
    // Real sockets: runs the loop until `done`, waiting (boundedly) for what the network brings.
    static bool arrives(const std::function<bool()>& done) {
        auto& loop = fnd::RunLoop::main();
        loop.beginExternalWork();
        bool ok = loop.runUntil(done, 10);
        loop.endExternalWork();
        return ok;
    }
    // The author's post of `text`, as the composer leaves it.
    std::shared_ptr<TQActivity> post(const std::string& text) {
        auto a = std::make_shared<TQActivity>();
        a->setClient(authorClient);
        a->setCreator(author);
        a->setActivityContent(text);
        a->setIsSpecial(0);
        a->setImageType(3);
        a->setIsDel(0);
        auto saved = a->save();
        EXPECT_TRUE(saved.ok()) << (saved.error ? saved.error->description : "");
        return a;
    }

    std::unique_ptr<backend::Server> server;
    std::shared_ptr<backend::Service> served;
    std::shared_ptr<backend::Client> authorClient;
    std::shared_ptr<backend::BackendUser> author, me;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> screen;
};

TEST_F(ChatFromLongPostTest, AChatAboutAPostOf20000CharactersOpens) {
    std::string text;
    for (size_t i = 0; i < kCharacters; ++i) text += i % 50 == 49 ? "\n" : "长";
    auto activity = post(text);
    ASSERT_FALSE(activity->objectId().empty());
    auto chat = TQChat::initWithActivity(activity);
    chat->goToChatView(screen);
    ASSERT_TRUE(arrives([&] { return screen->presentedViewController() != nullptr; })) << "the chat did not open";
    EXPECT_EQ(screen->presentedViewController(), chat->chatNaviController());
    // The conversation as the service keeps it: the start of the post's text.
    auto stored = served->handleAsOperator("records.fetch", {{"className", "TQActivity"}, {"objectId", activity->objectId()}});
    EXPECT_EQ(stored.body["record"]["activityContent"].get<std::string>().size(), text.size()) << "the post is kept whole";
    ASSERT_FALSE(chat->conversationId().empty());
    backend::ImConversationPtr conv;
    CDIM::sharedInstance()->fecthConvWithId(chat->conversationId(), [&](backend::ImConversationPtr c, fnd::MaybeError) { conv = c; });
    ASSERT_TRUE(arrives([&] { return conv != nullptr; }));
    const std::string content = conv->attributes()["aContent"].asString();
    std::string expected;
    for (size_t i = 0; i < TQChat::kMaxContentCharacters; ++i) expected += i % 50 == 49 ? "\n" : "长";
    EXPECT_EQ(content, expected);
}

TEST_F(ChatFromLongPostTest, AChatThatCannotOpenSaysSo) {
    auto activity = post("你好");
    // The service stops answering: the look-ups fail, the overlay goes and a toast says why.
    server.reset();
    auto chat = TQChat::initWithActivity(activity);
    chat->goToChatView(screen);
    std::shared_ptr<kinds::ProgressHud> toast;
    ASSERT_TRUE(arrives([&] {
        auto hud = kinds::ProgressHud::top(screen->view());
        if (hud && hud->isShowing() && !hud->labelText().empty()) toast = hud;
        return toast != nullptr;
    }));
    EXPECT_EQ(toast->labelText(), tq::kNetworkErrorText);
    EXPECT_FALSE(screen->presentedViewController());
}

}  // namespace
