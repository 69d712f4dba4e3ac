/*
 * Drives the chat starter from an activity, or from a bare partner id, to an open conversation on
 * the embedded backend. SetUp signs up an author, a commenter and the device's own user, then
 * opens the messaging connection under that last user's id, which the look-ups depend on. Tests
 * start a chat through the start helper, which records the callback, or through goToChatView,
 * which also handles the overlay and the presenting. What happened is then read back from the
 * returned navigation controller, the stored conversation and the user's list of conversation ids.
 */
#include <gtest/gtest.h>

#include "app/chat/room/ChatRoomStoryboard.h"
#include "app/model/TQActivity.h"
#include "app/service/chat/CDIM.h"
#include "app/service/chat/CDIMConfig.h"
#include "app/service/chat/CDIMService.h"
#include "app/shell/ShellStoryboards.h"
#include "app/shell/TQChat.h"
#include "app/shell/TQConversationScreen.h"
#include "app/viewmodel/TQActivityViewModel.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/ui/view/Window.h"
#include "tests/app/AppTest.h"

namespace {

class ChatStarterTest : public apptest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        registerShellStoryboards();
        registerChatRoomStoryboard();
        authorClient = backend::makeEmbeddedClient("author.json");
        commenterClient = backend::makeEmbeddedClient("commenter.json");
        author = signUp("author", authorClient);
        commenter = signUp("commenter", commenterClient);
        me = signUp("me");
        CDIMConfig::config()->setUserDelegate(CDIMService::shareInstance());
        // Must follow the sign-up of me, whose object id names the connection, and the setting of
        // the user delegate.
        open();
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        screen = std::make_shared<ui::ViewController>();
        window->setRootViewController(screen);
        runFor(0.5);
    }

    // Blocks until the callback has come, since it writes to locals of this function. The error is
    // returned rather than checked, so a caller sees an empty value on success.
    fnd::MaybeError open() {
        bool done = false;
        fnd::MaybeError error;
        CDIM::sharedInstance()->openWithClientId(me->objectId(), [&](bool, fnd::MaybeError e) {
            error = e;
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return error;
    }

    // Builds the activity in memory without saving it. The made-up ids count up within a test
    // (act1, act2 and so on), so two calls give two different activities; a test that wants the
    // same one must reuse the object.
    std::shared_ptr<TQActivity> activity(int64_t special, int64_t imageType, std::optional<std::string> text) {
        auto a = std::make_shared<TQActivity>();
        a->setObjectId("act" + std::to_string(++made));
        a->setCreator(author);
        a->setIsSpecial(special);
        a->setImageType(imageType);
        a->setActivityContent(text);
        a->setCreatorCardNo(3);
        a->setCreatorCardNumber("0042");
        a->setCreatorTitle("夜行者");
        a->setCreatorLocation("");
        a->setCreatorNickname("作者");
        return a;
    }

    // calls is counted because the completion block must come exactly once, on success as well as
    // on failure.
    struct Outcome {
        std::shared_ptr<ui::NavigationController> nav;
        fnd::MaybeError error;
        int calls = 0;
    };
    Outcome start(const std::shared_ptr<TQChat>& chat) {
        Outcome out;
        chat->chatVCInitWithBlock([&](std::shared_ptr<ui::NavigationController> nav, fnd::MaybeError e) {
            out.nav = nav;
            out.error = e;
            ++out.calls;
        });
        // Runs a fixed time instead of stopping at the first callback, so that a second one would
        // still be counted.
        runFor(3);
        return out;
    }
    // Returns null when the conversation can't be fetched, which callers assert on before reading
    // attributes.
    backend::ImConversationPtr fetchConv(const std::string& id) {
        backend::ImConversationPtr conv;
        bool done = false;
        CDIM::sharedInstance()->fecthConvWithId(id, [&](backend::ImConversationPtr c, fnd::MaybeError) {
            conv = c;
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return conv;
    }
    // Read from the current user at each call, so it shows what the chat code has recorded there
    // so far.
    fnd::Array convArray() { return TQCustomUser(backend::BackendUser::currentUser()).convArray(); }

    std::shared_ptr<backend::Client> authorClient, commenterClient;
    std::shared_ptr<backend::BackendUser> author, commenter, me;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> screen;
    int made = 0;
};

TEST_F(ChatStarterTest, AttributesFollowTheActivity) {
    struct Case {
        const char* name;
        int64_t special;
        int64_t imageType;
        std::optional<std::string> text;
        bool toCommenter;
        std::vector<std::string> keys;
    };
    // Missing and empty text both leave out aContent, rather than storing an empty one. A special
    // activity adds five further keys, the same ones whether the partner is the author or a
    // commenter.
    const Case cases[] = {
        {"normal with text", 0, 2, "今天天气不错", false, {"type", "special", "aId", "aImage", "aContent"}},
        {"theme image, no text", 0, 4, std::nullopt, false, {"type", "special", "aId", "aImage"}},
        {"empty text", 0, 4, "", false, {"type", "special", "aId", "aImage"}},
        {"shapeshifted", 1, 1, "嘘", false,
         {"type", "special", "aId", "aImage", "aContent", "aName", "avatarStr", "creatorId", "specialConvId", "aTitle"}},
        {"shapeshifted with a commenter", 1, 1, "嘘", true,
         {"type", "special", "aId", "aImage", "aContent", "aName", "avatarStr", "creatorId", "specialConvId", "aTitle"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = activity(c.special, c.imageType, c.text);
        auto chat = c.toCommenter ? TQChat::initWithActivity(a, commenter) : TQChat::initWithActivity(a);
        EXPECT_EQ(chat->toChatUser(), c.toCommenter ? commenter : author);
        ASSERT_TRUE(chat->convDic());
        const auto& dic = *chat->convDic();
        std::vector<std::string> keys;
        for (const auto& [k, v] : dic) keys.push_back(k);
        // Comparing vectors makes the order count as well as the set of keys, so a reordered
        // insertion fails here.
        EXPECT_EQ(keys, c.keys) << "in this order";
        EXPECT_EQ(dic["type"].asInt(), 0);
        EXPECT_EQ(dic["special"].asInt(), c.special);
        EXPECT_EQ(dic["aId"].asString(), a->objectId());
        EXPECT_EQ(dic["aImage"].asString(), "theme_dynamic_" + std::to_string(c.imageType) + ".jpg");
        if (c.special) {
            EXPECT_EQ(dic["creatorId"].asString(), author->objectId());
            // The "-" stands for a missing url, so that two absent values can't pass as equal
            // unnoticed; the prefix check below would reject it too.
            EXPECT_EQ(dic["avatarStr"].asString(), TQActivityViewModel::initWithModel(a).avatarImageUrl().value_or("-"));
            EXPECT_EQ(dic["avatarStr"].asString().rfind("card_figure_", 0), 0u);
            EXPECT_NE(dic["aName"].asString().find("#0042"), std::string::npos);
            // The id list is ordered: activity, own user, partner. For the fourth case that is
            // act4, me and the author; for the fifth act5, me and the commenter.
            auto ids = dic["specialConvId"].asArray();
            ASSERT_EQ(ids.size(), 3u);
            EXPECT_EQ(ids[0].asString(), a->objectId());
            EXPECT_EQ(ids[1].asString(), me->objectId());
            EXPECT_EQ(ids[2].asString(), (c.toCommenter ? commenter : author)->objectId());
            EXPECT_EQ(dic["aTitle"].asString(), "夜行者");
        }
    }
}

TEST_F(ChatStarterTest, SameActivityTwiceFindsOneConversationAndRecordsItOnce) {
    auto a = activity(0, 2, "在吗");
    auto first = start(TQChat::initWithActivity(a));
    // The message is evaluated only if the assertion fails, so the empty error isn't dereferenced
    // on success.
    ASSERT_FALSE(first.error) << first.error->description;
    ASSERT_TRUE(first.nav);
    EXPECT_EQ(first.calls, 1);
    // A new TQChat over the same activity shares no state with the first, so the conversation has
    // to be found again on the service. The list staying at one entry shows that the same id came
    // back and wasn't added twice.
    auto second = start(TQChat::initWithActivity(a));
    ASSERT_TRUE(second.nav);
    ASSERT_EQ(convArray().size(), 1u);
    auto conv = fetchConv(convArray()[0].asString());
    ASSERT_TRUE(conv);
    EXPECT_EQ(conv->attributes()["aContent"].asString(), "在吗");
    // The chat screen on top was given the conversation.
    auto top = std::dynamic_pointer_cast<ui::ViewController>(second.nav->topViewController());
    ASSERT_TRUE(dynamic_cast<TQConversationScreen*>(top.get()));
}

TEST_F(ChatStarterTest, WelcomeChatCreatesAPlainConversationAndShowsNothing) {
    auto chat = std::make_shared<TQChat>();
    chat->setToChatUserId(author->objectId());
    // With no screen to present on there is no callback to watch either; the outcome shows in the
    // user's list and in chatNaviController.
    chat->goToChatView(nullptr, false);
    runFor(3);
    ASSERT_EQ(convArray().size(), 1u);
    auto conv = fetchConv(convArray()[0].asString());
    ASSERT_TRUE(conv);
    // No activity attributes: only the chat service's own "isNew" and the look-up's zero
    // "type" and "special", which let the conversation be found again.
    const auto& attrs = conv->attributes();
    EXPECT_TRUE(attrs["isNew"].asBool());
    for (const auto& [k, v] : attrs) {
        EXPECT_TRUE(k == "isNew" || k == "type" || k == "special") << k;
        if (k != "isNew") {
            EXPECT_EQ(v.asInt(), 0) << k;
        }
    }
    EXPECT_TRUE(chat->chatNaviController());
    EXPECT_FALSE(screen->presentedViewController());
}

TEST_F(ChatStarterTest, GoToChatViewPresentsOnSuccessAndAlwaysHidesTheOverlay) {
    auto chat = TQChat::initWithActivity(activity(0, 1, "你好"));
    chat->goToChatView(screen);
    // Checked before the loop runs, so the overlay has to be up by the time goToChatView returns.
    EXPECT_TRUE(kinds::ProgressHud::top(screen->view())) << "an overlay while looking";
    runFor(3);
    EXPECT_EQ(screen->presentedViewController(), chat->chatNaviController());
    // Either no hud is left or the remaining one is no longer showing; both count as hidden.
    EXPECT_FALSE(kinds::ProgressHud::top(screen->view()) && kinds::ProgressHud::top(screen->view())->isShowing());
    // Clears the first chat off the screen, so that the null check after the failing attempt
    // speaks of that attempt alone.
    screen->dismissViewControllerAnimated(false);
    runFor(1);

    // Set after the first chat has succeeded, so the connection was already open when the service
    // becomes unreachable.
    service->faults().setUnreachable(true);
    auto failing = TQChat::initWithActivity(activity(0, 1, "还在吗"));
    failing->goToChatView(screen);
    runFor(5);
    EXPECT_FALSE(screen->presentedViewController()) << "nothing presented";
    auto hud = kinds::ProgressHud::top(screen->view());
    EXPECT_FALSE(hud && hud->isShowing()) << "the overlay went away";
    EXPECT_FALSE(failing->chatNaviController());
}

TEST_F(ChatStarterTest, ALostConnectionIsReopenedAndTheLookUpRepeated) {
    bool closed = false;
    CDIM::sharedInstance()->closeWithCallback([&](bool, fnd::MaybeError) { closed = true; });
    // The connection must be known to be closed before the chat starts, or the look-up could still
    // go through on the old one.
    ASSERT_TRUE(runUntil([&] { return closed; }));
    auto result = start(TQChat::initWithActivity(activity(0, 1, "重连")));
    EXPECT_FALSE(result.error) << result.error->description;
    EXPECT_TRUE(result.nav);
    // The failed first try stays hidden from the caller, who gets one callback with the final
    // result.
    EXPECT_EQ(result.calls, 1);
}

// A chat with neither an activity nor a partner id must still report back, once and with an error,
// so that a waiting caller isn't left hanging.
TEST_F(ChatStarterTest, NoPartnerIsAnErrorNotACrash) {
    auto chat = std::make_shared<TQChat>();
    auto result = start(chat);
    EXPECT_TRUE(result.error);
    EXPECT_FALSE(result.nav);
    EXPECT_EQ(result.calls, 1);
}

TEST_F(ChatStarterTest, DeleteUserConvRemovesEveryCopy) {
    auto user = backend::BackendUser::currentUser();
    // From a, b, a the delete must take out both copies of a and leave b. Saving b again then adds
    // nothing and saving c appends, which gives two entries.
    TQCustomUser(user).setConvArray(fnd::Array{fnd::Value("a"), fnd::Value("b"), fnd::Value("a")});
    TQChat::deleteUserConv("a");
    ASSERT_EQ(convArray().size(), 1u);
    EXPECT_EQ(convArray()[0].asString(), "b");
    TQChat::saveUserConv("b");
    TQChat::saveUserConv("c");
    EXPECT_EQ(convArray().size(), 2u);
}

}  // namespace
