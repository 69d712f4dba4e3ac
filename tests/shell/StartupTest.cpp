/*
 * Runs the app's start-up against the embedded backend and checks what it leaves behind: the root
 * screen, the signed-in user, stored data, badges, sounds and banners. A test first prepares
 * accounts, keychain and faults, then calls launch(), because the sign-in decision is taken there.
 * Later work such as messaging, retries and badge updates moves on only as runFor() advances the
 * manual clock, so checks on it come after such a call. Where a test must prove that something was
 * re-read or saved, it changes the record through a separate copy or fetches it again from the
 * backend instead of trusting the object in memory.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/chat/ChatStoryboards.h"
#include "app/chat/list/TQChatListCell.h"
#include "app/chat/list/TQMainChatViewController.h"
#include "app/model/TQActivity.h"
#include "app/shell/TQChat.h"
#include "platform/backend/embedded/EmbeddedBackend.h"

#include "app/service/chat/CDIM.h"
#include "app/service/chat/CDNotify.h"
#include "app/shell/TQChatListScreen.h"
#include "platform/backend/messaging/TextMessage.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/sdk/PushInstallation.h"
#include "platform/backend/sdk/PushSender.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kinds/banner/BannerNotification.h"
#include "platform/media/sounds/SystemSounds.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/TabBarController.h"
#include "tests/shell/StartupFixture.h"

namespace shelltest {
namespace {

// The sign-in decision: who is signed in, what the keychain holds, whether the log-in works,
// whether the device's account exists and carries a skill-property record.
struct SignInCase {
    // Suffix of the generated test's name, so it must be unique in the table.
    const char* name;
    // Whether a user is still signed in at the moment launch() runs.
    bool currentUser;
    bool storedPassword;
    // Read only when storedPassword is true; a mismatch is made by overwriting the keychain item,
    // not by changing the account.
    bool passwordMatches;
    // When false, a row with a current user signs up a mobile number instead, and a row without
    // one creates no account.
    bool deviceAccount;
    // Needs deviceAccount, since only that branch of the set-up creates the record and notes its
    // id for the later comparison.
    bool skillProperty;
    // Name of the storyboard that must own the window's root: "Main" or "TQEntry".
    const char* expected;
};

void PrintTo(const SignInCase& c, std::ostream* os) { *os << c.name; }

// StartupTest already brings gtest's Test base, so only the parameter interface is added;
// TestWithParam would bring in a second Test.
class SignInDecision : public StartupTest, public ::testing::WithParamInterface<SignInCase> {};

// Builds the state a row describes, launches, and compares the root. The order matters: accounts
// first, then the keychain, then the log-out, then launch(). For DeviceAccountPasswordOk the
// account is signed up and logged out, so reaching "Main" means that launch() logged in by itself
// with the device identifier and the stored password.
TEST_P(SignInDecision, ShowsMainOrEntryAndSaves) {
    const auto& c = GetParam();
    std::string propertyId;
    if (c.deviceAccount) {
        auto user = deviceAccount(c.skillProperty);
        if (c.skillProperty) {
            // The id is taken while the user is still signed in and is used after launch to tell a
            // re-read record from a newly made one.
            propertyId = TQCustomUser(user).skillProperty()->objectId();
            // The record changed elsewhere since this device last read it.
            auto copy = std::dynamic_pointer_cast<TQSkillProperty>(
                backend::BackendQuery::forSubclass<TQSkillProperty>().getObjectWithId(propertyId).value);
            ASSERT_TRUE(copy);
            // The fixture saved the title "甲". Only a fetch during launch can bring "乙" to the
            // signed-in user's record.
            copy->setUserTitle("乙");
            ASSERT_TRUE(copy->save().ok());
        }
    } else if (c.currentUser) {
        // Signed in with an account that is not the device identifier's (a mobile login).
        signUp("13800000000");
        TQAccountPassword::setPassword("13800000000", "secret-13800000000");
    }
    // The item of the account being signed in with.
    std::string account = c.deviceAccount ? *TQDeviceIdentifier::value() : std::string("13800000000");
    // Edited after the sign-up because deviceAccount() itself writes a matching item, which would
    // undo an earlier removal or change.
    if (!c.storedPassword) TQAccountPassword::remove(account);
    else if (!c.passwordMatches) TQAccountPassword::setPassword(account, "changed-on-another-device");
    // Signing up leaves the account signed in, so rows without a current user have to log out, and
    // only once the steps that need the session are done.
    if (!c.currentUser) backend::BackendUser::logOut();

    launch();
    EXPECT_EQ(rootStoryboard(), c.expected);
    auto current = backend::BackendUser::currentUser();
    // On the entry screen there is no tab bar and so no chat stack. The checks further down need a
    // signed-in user on the main screens, so these rows stop here.
    if (std::string(c.expected) == "TQEntry") {
        EXPECT_FALSE(delegate->thirdTabBarVC());
        return;
    }
    ASSERT_TRUE(current);
    ASSERT_TRUE(delegate->thirdTabBarVC()) << "the chat tab's stack is kept";
    auto property = TQCustomUser(current).skillProperty();
    // Both paths read the skill property the profile shows: re-read when the user has one,
    // made and saved with the user when not.
    ASSERT_TRUE(property);
    if (c.skillProperty) {
        EXPECT_EQ(property->objectId(), propertyId);
        EXPECT_EQ(property->userTitle(), "乙") << "re-read at start-up";
    } else {
        // No longer new means that the record made at start-up was itself saved. Whether the user
        // points to it is a separate question, answered by the fetch that follows.
        EXPECT_FALSE(property->isNew());
        // The user is fetched again by id, because the object in memory would hold the new
        // property even if the user had not been saved.
        auto stored = backend::BackendQuery::userQuery().getObjectWithId(current->objectId());
        ASSERT_TRUE(stored.value);
        auto storedUser = std::dynamic_pointer_cast<backend::BackendUser>(stored.value);
        ASSERT_TRUE(storedUser);
        ASSERT_TRUE(TQCustomUser(storedUser).skillProperty());
        EXPECT_EQ(TQCustomUser(storedUser).skillProperty()->objectId(), property->objectId()) << "and the user was saved";
    }
}

// Many rows differ from another by a single flag. UserPasswordOkProperty and UserPasswordChanged
// differ only in passwordMatches, yet the second ends on "TQEntry": a signed-in user alone is not
// enough, the stored password must work too. Clearing only currentUser instead, as in
// DeviceAccountPasswordOk, still gives "Main".
INSTANTIATE_TEST_SUITE_P(
    Table, SignInDecision,
    ::testing::Values(
        SignInCase{"UserPasswordOkProperty", true, true, true, true, true, "Main"},
        SignInCase{"UserPasswordOkNoProperty", true, true, true, true, false, "Main"},
        SignInCase{"MobileUserPasswordOk", true, true, true, false, false, "Main"},
        SignInCase{"UserNoStoredPassword", true, false, false, true, true, "TQEntry"},
        SignInCase{"UserPasswordChanged", true, true, false, true, true, "TQEntry"},
        SignInCase{"DeviceAccountPasswordOk", false, true, true, true, true, "Main"},
        SignInCase{"DeviceAccountNoProperty", false, true, true, true, false, "Main"},
        SignInCase{"DeviceAccountNoPassword", false, false, false, true, true, "TQEntry"},
        SignInCase{"DeviceAccountBadPassword", false, true, false, true, false, "TQEntry"},
        SignInCase{"NoUserNoAccount", false, true, true, false, false, "TQEntry"},
        SignInCase{"NothingAtAll", false, false, false, false, false, "TQEntry"}),
    [](const auto& info) { return std::string(info.param.name); });

// Follows one device through a first launch, two entries to the main screens and a restart. The
// user's conversation list must hold exactly one entry from the first entry on, so a second
// preparation would show as a size of 2.
TEST_F(StartupTest, FirstRunPreparesTheWelcomeConversationOnceSecondRunNot) {
    std::string welcome = fnd::Settings::shared()->get("welcome_account_id");
    ASSERT_FALSE(welcome.empty()) << "the embedded backend names its seeded welcome account";
    // Nobody has an account yet, so launch() stops at the entry screen, and the first-chat flag
    // must still be unset.
    launch();
    EXPECT_EQ(rootStoryboard(), "TQEntry");
    EXPECT_FALSE(fnd::UserDefaults::standard()->boolValue(AppDelegate::kUserFirstChat));

    deviceAccount(false);
    // The entry storyboard is a plain scene here, so the test itself signs the user in and then
    // makes the switch to the main screens.
    delegate->toMain();
    runFor(2);
    EXPECT_EQ(rootStoryboard(), "Main");
    EXPECT_TRUE(fnd::UserDefaults::standard()->boolValue(AppDelegate::kUserFirstChat));
    auto convs = TQCustomUser(backend::BackendUser::currentUser()).convArray();
    ASSERT_EQ(convs.size(), 1u) << "the welcome conversation joins the user's list";
    EXPECT_TRUE(delegate->window()->rootViewController()->presentedViewController() == nullptr) << "nothing shown";

    // Again in the same run (a log-in after a log-out): nothing more.
    delegate->toMain();
    runFor(2);
    EXPECT_EQ(TQCustomUser(backend::BackendUser::currentUser()).convArray().size(), 1u);

    // A restart keeps the device's folders, so the account, its keychain item and the first-chat
    // flag are read back. That allows the silent sign-in and must hold back a second welcome chat.
    relaunch();
    EXPECT_EQ(rootStoryboard(), "Main") << "signed in silently";
    runFor(2);
    // Read from the backend, which shows that the single conversation was saved with the user and
    // not just kept in memory.
    auto stored = backend::BackendQuery::userQuery().getObjectWithId(backend::BackendUser::currentUser()->objectId());
    auto user = std::dynamic_pointer_cast<backend::BackendUser>(stored.value);
    ASSERT_TRUE(user);
    EXPECT_EQ(TQCustomUser(user).convArray().size(), 1u);
}

// The welcome chat is prepared at the first start without being shown. When the new user's
// first chat then starts from a post, before the chat tab was ever opened, that chat stores
// its room first; the chat tab still lists the welcome chat, as a room without messages.
TEST_F(StartupTest, TheWelcomeChatIsListedAfterAFirstChatFromAPost) {
    std::string welcome = fnd::Settings::shared()->get("welcome_account_id");
    ASSERT_FALSE(welcome.empty());
    // The author signs up on a client of its own, which keeps this session apart from the default
    // client that the app under test signs in on.
    auto author = signUp("author", backend::makeEmbeddedClient("author.json"));
    // Has to come before launch(), which registers a chat storyboard itself when it finds none.
    registerChatStoryboards();  // the real chat tab, chat room and notifications
    launch();
    deviceAccount(false);
    delegate->toMain();
    runFor(2);
    auto convs = TQCustomUser(backend::BackendUser::currentUser()).convArray();
    ASSERT_EQ(convs.size(), 1u);
    // Noted while the list has one entry, so this is surely the welcome conversation; the chat
    // from the post is then expected at index 1.
    const std::string welcomeConv = convs[0].asString();

    // Step one: a chat from a post of another user, shown over the main screens and closed.
    auto post = std::make_shared<TQActivity>();
    // The test does not save the post, so it gives it an id by hand.
    post->setObjectId("post1");
    post->setCreator(author);
    post->setActivityContent(std::string("有人一起看星星吗"));
    auto chat = TQChat::initWithActivity(post);
    auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(delegate->window()->rootViewController());
    ASSERT_TRUE(tabs);
    chat->goToChatView(tabs);
    runFor(3);
    // Proves that the post's chat really opened, and so had its chance to store a room before the
    // chat tab was first selected.
    ASSERT_TRUE(tabs->presentedViewController()) << "the chat from the post is shown";
    auto after = TQCustomUser(backend::BackendUser::currentUser()).convArray();
    ASSERT_EQ(after.size(), 2u);
    const std::string postConv = after[1].asString();
    tabs->dismissViewControllerAnimated(false);
    runFor(1);

    // Step two: the chat tab (the simulator script of the chat screens touches its button).
    tabs->setSelectedIndex(2);
    runFor(2);
    ASSERT_EQ(tabs->selectedIndex(), 2);
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController());
    auto list = nav ? std::dynamic_pointer_cast<TQMainChatViewController>(nav->topViewController()) : nullptr;
    ASSERT_TRUE(list);
    std::vector<std::string> listed;
    for (const auto& room : list->rooms()) listed.push_back(room->convid);
    // The order is left open, but the match is exact: a missing, extra or repeated room fails. It
    // also guarantees that the loop below meets the welcome room and cannot pass without checking
    // a cell.
    EXPECT_THAT(listed, ::testing::UnorderedElementsAre(postConv, welcomeConv));
    for (size_t row = 0; row < list->rooms().size(); ++row) {
        if (list->rooms()[row]->convid != welcomeConv) continue;
        // The cell is asked for directly, so it need not be visible on screen. The rooms are in
        // section 1, with rows in the order of rooms().
        auto cell = std::dynamic_pointer_cast<TQChatListCell>(list->cellForRowAtIndexPath(
            *list->chatViewTableView(), ui::IndexPath::forRow(static_cast<long>(row), 1)));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->cellHeadView()->userNameLabel()->text(), "小助手");
        EXPECT_EQ(cell->cellFootLabel()->text(), "") << "no message yet";
        EXPECT_EQ(cell->cellTimeLabel()->text(), "") << "no time";
    }
}

// The account exists before launch(), so the start-up goes straight to the main screens and tries
// the welcome chat there. Both obstacles, an unknown account id and one failed messaging call, are
// therefore set up beforehand. The flag records that the first run took place, not that the chat
// succeeded.
TEST_F(StartupTest, FirstRunFlagIsSetEvenWhenTheWelcomeChatFails) {
    deviceAccount(false);
    fnd::Settings::shared()->set("welcome_account_id", "no-such-account");
    service->faults().failNext(backend::errc::kConnectionFailed, "messaging");
    launch();
    runFor(5);
    EXPECT_EQ(rootStoryboard(), "Main");
    EXPECT_TRUE(fnd::UserDefaults::standard()->boolValue(AppDelegate::kUserFirstChat));
}

// Watches the retries through nextReopenDelay(), which holds the wait that will follow the one now
// running. With a wait of 1 running it reads 2; when that retry fails, a wait of 2 begins and it
// reads 4.
TEST_F(StartupTest, AFailedMessagingOpenIsRetriedWithBackOffUntilSignedOut) {
    deviceAccount(false);
    launch();
    ASSERT_EQ(rootStoryboard(), "Main");
    EXPECT_EQ(delegate->nextReopenDelay(), AppDelegate::kReopenFirstDelay);

    service->faults().setUnreachable(true);
    delegate->chatSocketInit();
    // Long enough for the first open to fail and its wait to begin. The small offset also puts the
    // later checks just past the due times: about 0.91 is before a retry due at 1, and 1.01 is
    // after it.
    runFor(0.01);
    // Each failure doubles the wait before the next open, up to a minute.
    const double waits[] = {1, 2, 4, 8, 16, 32, 60, 60};
    for (double wait : waits) {
        SCOPED_TRACE(wait);
        // The cap applies after doubling: a wait of 32 would give 64 and is cut to 60, and from
        // then on the value stays at 60.
        double next = std::min(wait * 2, AppDelegate::kReopenMaxDelay);
        EXPECT_EQ(delegate->nextReopenDelay(), next);
        runFor(wait - 0.1);
        EXPECT_EQ(delegate->nextReopenDelay(), next) << "not yet";
        runFor(0.1);
        EXPECT_EQ(delegate->nextReopenDelay(), std::min(next * 2, AppDelegate::kReopenMaxDelay)) << "tried again";
    }
    // The service comes back: the next open succeeds and the pace starts over.
    service->faults().setUnreachable(false);
    // The wait now running is at most 60 seconds, so 61 is sure to include the next attempt.
    runFor(61);
    EXPECT_EQ(delegate->nextReopenDelay(), AppDelegate::kReopenFirstDelay);
    EXPECT_TRUE(CDIM::sharedInstance()->imClient());

    // Signed out: no more attempts.
    service->faults().setUnreachable(true);
    delegate->chatSocketInit();
    runFor(0.01);
    // The successful open reset the pace, so one new failure gives 2 and not the earlier 60.
    EXPECT_EQ(delegate->nextReopenDelay(), 2);
    delegate->toLogin();
    // Ten times the longest wait. A retry that outlived toLogin() would have failed in this time
    // and doubled the value.
    runFor(600);
    EXPECT_EQ(delegate->nextReopenDelay(), 2) << "nothing was tried after toLogin";
    EXPECT_EQ(rootStoryboard(), "TQEntry");
}

// A chat tab root that counts the reloads the start-up asks for.
class CountingList : public ui::ViewController, public TQChatListScreen {
public:
    // Counts calls made through the TQChatListScreen interface, so the reload can be checked
    // without the real chat list.
    void refreshData() override { ++reloads; }
    int reloads = 0;
};

// Puts a small "Main" of its own in place before launch(), so that the chat tab's root is the
// counting list. A first push must show the banner at once, then set the badge and reload the
// list; a second one must clear the badge without a reload.
TEST_F(StartupTest, RemoteNotificationShowsBannerBadgesTabAndReloadsTheList) {
    auto list = std::make_shared<CountingList>();
    auto main = ui::Storyboard::define("Main");
    // The scene captures the shared pointer, so the controller in the tab bar is the very object
    // whose counter the test reads.
    main->addScene("Tabs", [list] {
        auto tabs = std::make_shared<ui::TabBarController>();
        // The navigation stack has to be the third of the four controllers, because that is the
        // place the delegate takes the chat tab from.
        tabs->setViewControllers({std::make_shared<ui::ViewController>(), std::make_shared<ui::ViewController>(),
                                  ui::NavigationController::withRoot(list), std::make_shared<ui::ViewController>()});
        return tabs;
    });
    main->setInitialScene("Tabs");
    deviceAccount(false);
    launch();
    ASSERT_EQ(rootStoryboard(), "Main");
    auto chatTab = delegate->thirdTabBarVC();
    ASSERT_TRUE(chatTab);
    EXPECT_FALSE(chatTab->tabBarItem()->badgeValue());

    auto installation = backend::PushInstallation::currentInstallation();
    installation->setBadge(3);
    ASSERT_TRUE(installation->save().ok());
    // The backend now holds 3 and the device's copy 0, so a tab badge of "3" can only come from a
    // fetch.
    installation->setBadge(0);  // the device's copy is stale; the push makes it read again

    ui::Application::shared()->receiveRemoteNotification(
        fnd::Dictionary{{"aps", fnd::Value(fnd::Dictionary{{"alert", fnd::Value("有人回复了你")}})}});
    std::shared_ptr<kinds::BannerNotification> banner;
    // The banner is looked for among the window's direct subviews, not inside the root
    // controller's view.
    for (const auto& v : delegate->window()->subviews())
        if (auto b = std::dynamic_pointer_cast<kinds::BannerNotification>(v)) banner = b;
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->title(), "新提醒");
    EXPECT_EQ(banner->subtitle(), "有人回复了你");
    EXPECT_EQ(banner->style(), kinds::BannerNotification::RemoteNotice);
    EXPECT_FALSE(chatTab->tabBarItem()->badgeValue()) << "the badge is set on a later turn, never inline";
    runFor(0.1);
    EXPECT_EQ(chatTab->tabBarItem()->badgeValue(), std::optional<std::string>("3"));
    EXPECT_EQ(list->reloads, 1);

    // Badge 0 removes the tab's badge; with another screen on top the list is not reloaded.
    installation->setBadge(0);
    ASSERT_TRUE(installation->save().ok());
    // The list is still in the stack but no longer on top, and this is what must keep the reload
    // count at 1.
    chatTab->pushViewController(std::make_shared<ui::ViewController>(), false);
    // A payload without any alert text must still lead to the badge being read again.
    ui::Application::shared()->receiveRemoteNotification(fnd::Dictionary{});
    runFor(0.1);
    EXPECT_FALSE(chatTab->tabBarItem()->badgeValue());
    EXPECT_EQ(list->reloads, 1);
}

// A push another device sends reaches the running app through the backend's delivery (as the
// simulator wires it: the device's push line into the platform's remote notifications), and
// the banner shows the push's alert text under "新提醒".
TEST_F(StartupTest, APushFromAnotherDeviceShowsItsAlertInTheBanner) {
    auto main = ui::Storyboard::define("Main");
    main->addScene("Tabs", [] {
        auto tabs = std::make_shared<ui::TabBarController>();
        tabs->setViewControllers({std::make_shared<ui::ViewController>(), std::make_shared<ui::ViewController>(),
                                  ui::NavigationController::withRoot(std::make_shared<ui::ViewController>()),
                                  std::make_shared<ui::ViewController>()});
        return tabs;
    });
    main->setInitialScene("Tabs");
    auto me = deviceAccount(true);
    launch();
    ASSERT_EQ(rootStoryboard(), "Main");
    // Connects the default client's push delivery to the application. Without it the push would
    // not get from the backend to the delegate, and no banner could appear.
    backend::Client::defaultClient()->setRemoteNotificationHandler(
        [](const fnd::Dictionary& payload) { ui::Application::shared()->receiveRemoteNotification(payload); });
    auto installation = backend::PushInstallation::currentInstallation();
    // The sender's query selects installations by owner, so this pointer has to be saved before
    // the push is sent, or the query would match nothing.
    installation->set("owner", fnd::Value(std::static_pointer_cast<backend::BackendObject>(backend::BackendUser::currentUser())));
    ASSERT_TRUE(installation->save().ok());

    // The sender has a separate client with its own session, so signing up "liker" does not
    // replace the user of the app.
    auto peer = backend::makeEmbeddedClient("liker.json");
    signUp("liker", peer);
    auto target = backend::BackendQuery::installationQuery(peer);
    // A pointer made from the class name and the id is enough to compare owners; the user's data
    // is not needed.
    target.whereKeyEqualTo("owner", fnd::Value(backend::BackendObject::withoutData("_User", me->objectId(), peer)));
    // "Increment" raises the installation's badge by one instead of naming a value, which takes it
    // from 0 to the "1" checked at the end. The alert is at the top level here, while the previous
    // test passes it inside "aps"; the banner must show it either way.
    fnd::Dictionary like{{"alert", fnd::Value("青蛙王子#8192赞了你的动态")}, {"badge", fnd::Value("Increment")},
                         {"sound", fnd::Value("cheering.caf")}, {"activityId", fnd::Value("a1")},
                         {"userGender", fnd::Value(0)}, {"notificationType", fnd::Value(0)}};
    // Set by the completion callback, which runs during the following runFor(), while this local
    // is still alive.
    bool sent = false;
    backend::PushSender::sendPushDataToQueryInBackground(target, like, [&](bool ok, fnd::MaybeError) { sent = ok; });
    runFor(1);
    ASSERT_TRUE(sent);
    std::shared_ptr<kinds::BannerNotification> banner;
    for (const auto& v : delegate->window()->subviews())
        if (auto b = std::dynamic_pointer_cast<kinds::BannerNotification>(v)) banner = b;
    ASSERT_TRUE(banner) << "the push reached the app";
    EXPECT_EQ(banner->title(), "新提醒");
    EXPECT_EQ(banner->subtitle(), "青蛙王子#8192赞了你的动态");
    EXPECT_EQ(delegate->thirdTabBarVC()->tabBarItem()->badgeValue(), std::optional<std::string>("1"));
}

// Posts messages straight to the notification hub and compares a plain one with a skill message.
// Both sound and badge, but only the skill message may fetch the user's effects again.
TEST_F(StartupTest, ReceivedMessagesSoundBadgeOnlySkillMessagesReReadEffects) {
    auto user = deviceAccount(true);
    launch();
    ASSERT_EQ(rootStoryboard(), "Main");
    auto current = backend::BackendUser::currentUser();
    std::string propertyId = TQCustomUser(current).skillProperty()->objectId();
    auto copy = std::dynamic_pointer_cast<TQSkillProperty>(
        backend::BackendQuery::forSubclass<TQSkillProperty>().getObjectWithId(propertyId).value);
    ASSERT_TRUE(copy);
    // Saved through a separately fetched copy, so the signed-in user's own record keeps its old
    // title until something re-reads it.
    copy->setUserTitle("丙");
    ASSERT_TRUE(copy->save().ok());
    auto installation = backend::PushInstallation::currentInstallation();
    // Not saved, so the badge of "2" must come from the device's copy. A remote push, by contrast,
    // reads the installation from the backend first.
    installation->setBadge(2);

    auto text = std::make_shared<backend::TextMessage>();
    CDNotify::sharedInstance()->postMsgReceiveNotify(fnd::Value(text));
    runFor(0.1);
    // played() adds up over the whole test: one sound here, two after the skill message, and still
    // two at the end.
    EXPECT_EQ(media::SystemSounds::played(), std::vector<uint32_t>{1007});
    EXPECT_EQ(delegate->thirdTabBarVC()->tabBarItem()->badgeValue(), std::optional<std::string>("2"));
    EXPECT_NE(TQCustomUser(backend::BackendUser::currentUser()).skillProperty()->userTitle(), "丙");

    auto skill = std::make_shared<backend::TextMessage>();
    skill->setAttributes(fnd::Dictionary{{"isSkillMessage", fnd::Value(true)}});
    CDNotify::sharedInstance()->postMsgReceiveNotify(fnd::Value(skill));
    runFor(0.1);
    EXPECT_EQ(TQCustomUser(backend::BackendUser::currentUser()).skillProperty()->userTitle(), "丙");
    EXPECT_EQ(media::SystemSounds::played().size(), 2u);

    // Once the conversation list has taken over, the start-up hears nothing more.
    delegate->removeChatObserver();
    // A skill message would cause a sound and a re-read if the observer were still there, so an
    // unchanged count shows that it is gone.
    CDNotify::sharedInstance()->postMsgReceiveNotify(fnd::Value(skill));
    runFor(0.1);
    EXPECT_EQ(media::SystemSounds::played().size(), 2u);
}

// Goes through one round of resigning and becoming active, the two moments at which the delegate
// updates the icon badge and the location.
TEST_F(StartupTest, ResigningSetsTheIconBadgeBecomingActiveTakesALocationFix) {
    deviceAccount(false);
    launch();
    EXPECT_TRUE(delegate->locationManager()) << "launching makes the app active";
    // Holding the first manager keeps it alive, so a new one cannot get the same address and the
    // comparison below is reliable.
    auto first = delegate->locationManager();
    // Set only on the device's copy; the icon must take its number from there when the app
    // resigns.
    backend::PushInstallation::currentInstallation()->setBadge(5);
    ui::Application::shared()->resignActive();
    EXPECT_EQ(ui::Application::shared()->applicationIconBadgeNumber(), 5);
    ui::Application::shared()->becomeActive();
    EXPECT_NE(delegate->locationManager(), first) << "a new fix replaces the previous one";
}

// No account is created, so the token must reach the installation even while the app is on the
// entry screen.
TEST_F(StartupTest, DeviceTokenGoesToTheInstallation) {
    launch();
    runFor(1);
    auto token = backend::PushInstallation::currentInstallation()->getString("deviceToken");
    // Two hex digits stand for one byte, so 32 bytes give 64 characters; an absent token would not
    // have this length.
    EXPECT_EQ(token.size(), 64u) << "32 bytes as hex";
}

}  // namespace
}  // namespace shelltest
