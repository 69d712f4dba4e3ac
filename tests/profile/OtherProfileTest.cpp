/*
 * Tests the profile screen when it shows somebody other than the signed-in user, and the ways to
 * get there. OtherProfileTest signs up a second user through a client of its own, presents the
 * profile from a bare home screen and checks the name, posts and buttons in both appearances,
 * normal and shapeshifted. It also taps avatars in the feed and on an activity page to see which
 * profile opens. BlacklistTest builds on it with two more users and an open chat, then blacklists
 * names through the report sheet and compares the rooms, the user's conversation list and the
 * saved names.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/activity/TQActivityTableViewCell.h"
#include "app/activity/TQActivityViewController.h"
#include "app/activity/detail/TQActivityDetailsViewController.h"
#include "app/profile/TQProfileRootViewController.h"
#include "app/service/chat/CDIM.h"
#include "app/service/chat/CDIMConfig.h"
#include "app/service/chat/CDIMService.h"
#include "app/shell/StoryBoardUtilities.h"
#include "app/shell/TQProfileScreen.h"
#include "app/shell/YVSegmentViewButtonView.h"
#include "platform/backend/embedded/EmbeddedBackend.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/ui/alert/ActionSheet.h"
#include "tests/profile/ProfileFixture.h"

namespace profiletest {
namespace {

class OtherProfileTest : public ProfileTest {
protected:
    // The base fixture comes first, since it provides the signed-in user and the window. The
    // second user gets a separate client, so signing it up does not replace "me" on this device.
    void SetUp() override {
        ProfileTest::SetUp();
        startClock();
        loadCatalogue();
        otherClient = backend::makeEmbeddedClient("other.json");
        other = signUp("other", otherClient, 1);
        // A home screen to present the profile from.
        home = std::make_shared<ui::ViewController>();
        window->setRootViewController(home);
        runFor(0.5);
    }

    // The profile as the openers make it: read with its effects and activities, presented.
    std::shared_ptr<TQProfileRootViewController> open(const std::shared_ptr<backend::BackendUser>& user, bool special) {
        auto screen = std::dynamic_pointer_cast<TQProfileRootViewController>(
            TQProfileScreen::profileOfUserId(user->objectId(), special));
        EXPECT_TRUE(screen);
        // ASSERT cannot be used in a function that returns a value, so a failure is recorded above
        // and null is returned. Callers assert on the result before using it.
        if (!screen) return nullptr;
        home->presentViewController(screen, false);
        runFor(1);
        return screen;
    }

    // Chooses in the report sheet.
    void choose(const std::shared_ptr<TQProfileRootViewController>& screen, long index) {
        // Goes through the button's real action, so the sheet is the one the screen builds. In
        // these tests index 0 reports, 1 blacklists and 2 cancels. A missing sheet ends only this
        // helper; the calling test goes on.
        screen->reportButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        auto sheet = ui::ActionSheet::topSheet();
        ASSERT_TRUE(sheet);
        sheet->dismissWithClickedButtonIndex(index, false);
        runFor(0.5);
    }

    // Reads a list of names from the user defaults in its stored order. A missing key or a value
    // that is not an array gives an empty list, and entries that are not strings are skipped.
    static std::vector<std::string> listed(const char* key) {
        std::vector<std::string> names;
        auto value = fnd::UserDefaults::standard()->object(key);
        if (value.isArray())
            for (const auto& v : value.asArray())
                if (v.isString()) names.push_back(v.asString());
        return names;
    }

    // Kept so that tests can post as the other user; post() without a client posts as "me".
    std::shared_ptr<backend::Client> otherClient;
    std::shared_ptr<backend::BackendUser> other;
    // Root of the window. It can present the next profile once the last one has been dismissed.
    std::shared_ptr<ui::ViewController> home;
};

TEST_F(OtherProfileTest, ShowsTheUserInTheAppearanceItWasOpenedIn) {
    std::vector<std::shared_ptr<TQActivity>> normal, shapeshifted;
    for (int i = 0; i < 3; ++i) normal.push_back(post("平常" + std::to_string(i), 0, otherClient));
    for (int i = 0; i < 4; ++i) shapeshifted.push_back(post("变身" + std::to_string(i), 1, otherClient));
    // The middle normal post is marked deleted, so 2 of the 3 remain while the newest is still
    // normal[2].
    normal[1]->setIsDel(1);
    ASSERT_TRUE(normal[1]->save().ok());

    struct Case {
        bool special;
        size_t rows;
        std::string newest;
    };
    const std::string shapeName = TQProfileViewModel::initWithUser(other, true).profileNameStr();
    // The "#" tells the shapeshift name from the plain nickname; without it the name checks below
    // could pass for the wrong appearance.
    ASSERT_NE(shapeName.find('#'), std::string::npos);
    // Normal must list 2 posts, newest normal[2]; shapeshifted must list all 4, newest
    // shapeshifted[3]. No post may cross over, which the loop over isSpecial() checks.
    for (const Case& c : {Case{false, 2, normal[2]->objectId()}, Case{true, 4, shapeshifted[3]->objectId()}}) {
        auto screen = open(other, c.special);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->activityPages().currentActivityArr().size(), c.rows) << c.special;
        ASSERT_FALSE(screen->activityPages().currentActivityArr().empty());
        EXPECT_EQ(screen->activityPages().currentActivityArr().front()->objectId(), c.newest);
        for (const auto& a : screen->activityPages().currentActivityArr()) EXPECT_EQ(a->isSpecial(), c.special ? 1 : 0);
        EXPECT_EQ(screen->userInfoView()->userNameLabel()->text(), c.special ? shapeName : "other的昵称");
        if (c.special) {
            EXPECT_EQ(screen->avatarImageView()->image(), ui::Image::named("card_figure_7"));
        }
        EXPECT_EQ(screen->shownName(), c.special ? shapeName : "other的昵称");
        // Another user's profile: back and report, no draw, no countdown, no avatar change.
        EXPECT_FALSE(screen->backButton()->isHidden());
        EXPECT_TRUE(screen->settingButton()->isHidden());
        EXPECT_TRUE(screen->getCardButton()->isHidden());
        EXPECT_TRUE(screen->cardLimitTimeLabel()->isHidden());
        EXPECT_FALSE(screen->cardTimer());
        EXPECT_EQ(screen->bottomConstraint()->constant(), 0);
        screen->backAction(nullptr);
        runFor(1);
        // Also needed for the next round, which presents from the same home screen.
        EXPECT_FALSE(home->presentedViewController());
    }
}

TEST_F(OtherProfileTest, ReportsOnceByTheNameShown) {
    const std::string shapeName = TQProfileViewModel::initWithUser(other, true).profileNameStr();
    for (bool special : {false, true}) {
        auto screen = open(other, special);
        ASSERT_TRUE(screen);
        choose(screen, 0);
        EXPECT_EQ(toast(screen->view()), "举报成功，24小时内我们进行处理");
        // The same name a second time must be refused. The loop's next round reports the same user
        // under the other name, which counts as new.
        choose(screen, 0);
        EXPECT_EQ(toast(screen->view()), "请勿重复举报");
        choose(screen, 2);  // cancel: nothing
        screen->backAction(nullptr);
        runFor(1);
    }
    // Four reports were tried, two per appearance, but each name is stored once, in the order it
    // was first reported. Reporting must leave the blacklist alone.
    EXPECT_EQ(listed("keyReportUser"), (std::vector<std::string>{"other的昵称", shapeName}));
    EXPECT_TRUE(listed("keyReportBlacklist").empty());
}

TEST_F(OtherProfileTest, OwnProfileModeShowsTheSignedInUserWithTheCountdown) {
    // The card date lies 60 seconds ahead on the server's clock, so the countdown is running when
    // the screen opens.
    TQCustomUser(me).setCardDate(serverTimeIn(60));
    ASSERT_TRUE(me->save().ok());
    auto screen = std::dynamic_pointer_cast<TQProfileRootViewController>(
        StoryBoardUtilities::viewControllerForStoryboardName(TQProfileScreen::kStoryboard, TQProfileScreen::kClassName));
    ASSERT_TRUE(screen);
    // The user and appearance set next contradict own-profile mode on purpose. The screen must
    // drop both and show the signed-in user in the normal appearance.
    screen->setIsSelf(true);
    screen->setProfileUser(other);
    screen->setIsProfileSpecial(true);
    home->presentViewController(screen, false);
    runFor(1);
    EXPECT_EQ(screen->profileUser(), backend::BackendUser::currentUser());
    EXPECT_FALSE(screen->isProfileSpecial());
    EXPECT_TRUE(screen->backButton()->isHidden());
    EXPECT_FALSE(screen->settingButton()->isHidden());
    EXPECT_TRUE(screen->avatarSettingButton()->isHidden());
    // The own profile keeps 49 points free at the bottom, where another user's profile has 0.
    EXPECT_EQ(screen->bottomConstraint()->constant(), 49);
    // One second has run since the card date was set 60 seconds ahead, which leaves 59.
    EXPECT_EQ(screen->cardLimitTimeLabel()->text(), "00:00:59后有效");
    EXPECT_FALSE(screen->getCardButton()->isEnabled());
    // Carries the clock to 61 seconds, just past the card date, so the label must go and the
    // button must work again.
    runFor(60);
    EXPECT_TRUE(screen->cardLimitTimeLabel()->isHidden());
    EXPECT_TRUE(screen->getCardButton()->isEnabled());
}

// ---- who opens it ----

struct Presenter : TQActivityViewControllerDelegate {
    bool respondsToPresentViewController() const override { return true; }
    void presentViewController(const std::shared_ptr<ui::ViewController>& controller) override { shown = controller; }
    std::shared_ptr<ui::ViewController> shown;
};

TEST_F(OtherProfileTest, AFeedRowsAvatarOpensTheAuthorInTheActivitysAppearance) {
    auto shapeshifted = post("变身", 1, otherClient);
    auto normal = post("平常", 0, otherClient);
    // Posted by the signed-in user: the row whose avatar must open nothing.
    auto mine = post("我的", 0);
    auto presenter = std::make_shared<Presenter>();
    auto bar = std::make_shared<YVSegmentViewButtonView>(ui::Rect(0, 20, 320, 44));
    bar->setScrollViewSelectedButtonId(TQActivityViewController::kGlobalViewTag);
    auto feed = std::make_shared<TQActivityViewController>();
    // The tag, the button bar and the delegate are all set before the window takes the feed as its
    // root. The tag is the same one the bar has selected.
    feed->setViewTag(TQActivityViewController::kGlobalViewTag);
    feed->setButtonView(bar);
    feed->setDelegate(presenter);
    window->setRootViewController(feed);
    runFor(0.5);
    feed->defaultRefreshForLocation(false);
    runFor(1);
    ASSERT_EQ(feed->activityArr().size(), 3u);
    struct Case {
        std::string id;
        bool opens;
        bool special;
    };
    for (const Case& c : {Case{shapeshifted->objectId(), true, true}, Case{normal->objectId(), true, false},
                          Case{mine->objectId(), false, false}}) {
        // Cleared for each row; otherwise the profile opened by an earlier row would be taken for
        // this one's.
        presenter->shown.reset();
        const auto& rows = feed->activityArr();
        // The row is looked up by post id, so the test does not depend on the order of the feed.
        // The size check above makes sure that all three posts are there.
        long row = std::find_if(rows.begin(), rows.end(), [&](const auto& a) { return a->objectId() == c.id; }) - rows.begin();
        // The cell is asked for directly from the feed as the table's data source, so the row need
        // not be scrolled into view.
        auto cell = std::dynamic_pointer_cast<TQActivityTableViewCell>(
            feed->cellForRowAtIndexPath(*feed->activityTableView(), ui::IndexPath{0, row}));
        ASSERT_TRUE(cell && cell->headButton());
        cell->headButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        auto profile = std::dynamic_pointer_cast<TQProfileRootViewController>(presenter->shown);
        // For the own post nothing was presented, the cast gives null, and the checks on the
        // profile are skipped.
        ASSERT_EQ(profile != nullptr, c.opens) << c.id;
        if (!profile) continue;
        EXPECT_EQ(profile->profileUser()->objectId(), other->objectId());
        EXPECT_EQ(profile->isProfileSpecial(), c.special);
        EXPECT_FALSE(profile->isSelf());
    }
}

TEST_F(OtherProfileTest, TheActivityPagesAuthorOpensTheProfile) {
    registerActivityStoryboards();
    auto activity = post("变身", 1, otherClient);
    auto page = std::make_shared<TQActivityDetailsViewController>();
    page->setThisActivity(activity);
    home->presentViewController(page, false);
    runFor(1);
    page->headButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    runFor(1);
    // Here the activity page itself presents the profile, not the home screen.
    auto profile = std::dynamic_pointer_cast<TQProfileRootViewController>(page->presentedViewController());
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->profileUser()->objectId(), other->objectId());
    EXPECT_TRUE(profile->isProfileSpecial());
}

// ---- the blacklist and the conversations it removes ----

class BlacklistTest : public OtherProfileTest {
protected:
    void SetUp() override {
        OtherProfileTest::SetUp();
        hashedClient = backend::makeEmbeddedClient("hashed.json");
        hashed = signUp("hashed", hashedClient);
        // A real nickname that looks like a shapeshift name because of its "#". It tests that such
        // a name is still matched to the right conversation.
        TQCustomUser(hashed).setNickname("甲#0001");
        auto saved = hashed->save();
        ASSERT_TRUE(saved.ok()) << (saved.error ? saved.error->description : "");
        thirdClient = backend::makeEmbeddedClient("third.json");
        third = signUp("third", thirdClient);
        // "me" is still the one signed in on this device; the chat opens for it.
        CDIMConfig::config()->setUserDelegate(CDIMService::shareInstance());
        im = CDIM::sharedInstance();
        bool opened = false;
        im->openWithClientId(me->objectId(), [&](bool, fnd::MaybeError) { opened = true; });
        // The callback writes to a local variable, so SetUp waits for it before going on. The
        // tests also need the chat open before they add rooms.
        ASSERT_TRUE(runUntil([&] { return opened; }));
        otherShapeName = TQProfileViewModel::initWithUser(other, true).profileNameStr();
    }

    // A conversation with `user` in the chat list: a room in the store and its id in the
    // user's conversation list.
    std::string addRoom(const std::shared_ptr<backend::BackendUser>& user, std::optional<fnd::Dictionary> attrs) {
        // Works in two steps, because blacklisting has to clean both places: the room in the local
        // store and the id in the list on the user. Without attributes the conversation is a plain
        // one; the shapeshifted one carries "special" and the partner's name.
        std::string convid;
        bool done = false;
        im->fetchConvWithOtherId(user->objectId(), attrs, [&](backend::ImConversationPtr conv, fnd::MaybeError e) {
            EXPECT_FALSE(e);
            if (conv) convid = conv->conversationId();
            done = true;
        });
        // The callback fills in convid and done by reference, so nothing may use the id before
        // this returns.
        EXPECT_TRUE(runUntil([&] { return done; }));
        im->storage()->insertRoomWithConvid(convid);
        TQCustomUser fields(me);
        // The list is read, extended and written back whole, so ids added by earlier calls are
        // kept.
        auto list = fields.convArray();
        list.push_back(fnd::Value(convid));
        fields.setConvArray(list);
        EXPECT_TRUE(me->save().ok());
        return convid;
    }

    // Sorted, because the order of rooms is not under test; convList() does the same, so the two
    // can be compared with one expected list.
    std::vector<std::string> roomIds() {
        std::vector<std::string> ids;
        for (const auto& room : im->storage()->getRooms()) ids.push_back(room->convid);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    std::vector<std::string> convList() {
        std::vector<std::string> ids;
        for (const auto& v : stored().convArray()) ids.push_back(v.asString());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Takes a copy, so the expected list of a case can be sorted again for each comparison.
    static std::vector<std::string> sorted(std::vector<std::string> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    std::shared_ptr<backend::Client> hashedClient, thirdClient;
    std::shared_ptr<backend::BackendUser> hashed, third;
    std::shared_ptr<CDIM> im;
    // The other user's name when shapeshifted, as the view model gives it. It serves as the
    // partner name of the shapeshifted conversation and as the expected blacklist entry.
    std::string otherShapeName;
};

TEST_F(BlacklistTest, RemovesTheConversationsOfTheNameInTheAppearanceShown) {
    const std::string withOther = addRoom(other, std::nullopt);
    const std::string withOtherShapeshifted =
        addRoom(other, fnd::Dictionary{{"special", fnd::Value(int64_t{1})}, {"aName", fnd::Value(otherShapeName)}});
    const std::string withHashed = addRoom(hashed, std::nullopt);
    const std::string withThird = addRoom(third, std::nullopt);
    ASSERT_EQ(roomIds().size(), 4u);

    // The cases run on the same store, one after another, so left is what remains after this case
    // and those before it: 4 rooms become 3, then 2, then 1.
    struct Case {
        const char* what;
        std::shared_ptr<backend::BackendUser> user;
        bool special;
        std::vector<std::string> left;
    };
    for (const Case& c : {
             // A real nickname holding "#" is matched by the other member's nickname.
             Case{"a nickname with #", hashed, false, {withOther, withOtherShapeshifted, withThird}},
             // The shapeshift name matches the shapeshifted conversation's partner name only.
             Case{"a shapeshift name", other, true, {withOther, withThird}},
             // The nickname matches every conversation with the user, shapeshifted ones too.
             Case{"a plain nickname", other, false, {withThird}},
         }) {
        auto screen = open(c.user, c.special);
        ASSERT_TRUE(screen);
        choose(screen, 1);
        // Extra time on top of the 0.5 in choose(), so the removal has finished before the lists
        // are read.
        runFor(1);
        EXPECT_EQ(toast(screen->view()), "加入黑名单成功") << c.what;
        EXPECT_EQ(roomIds(), sorted(c.left)) << c.what;
        // The user's own list must shrink along with the store; an id left there could bring the
        // room back when the list is rebuilt.
        EXPECT_EQ(convList(), sorted(c.left)) << c.what;
        // A spinner is told from a toast by its empty label. The success toast has a text, so it
        // may still be showing here.
        EXPECT_FALSE(kinds::ProgressHud::top(screen->view()) && kinds::ProgressHud::top(screen->view())->labelText().empty() &&
                     kinds::ProgressHud::top(screen->view())->isShowing())
            << c.what << ": the spinner is gone";
        // Again: told so, nothing more removed.
        choose(screen, 1);
        runFor(1);
        EXPECT_EQ(toast(screen->view()), "请勿重复加入黑名单") << c.what;
        EXPECT_EQ(roomIds(), sorted(c.left)) << c.what;
        screen->backAction(nullptr);
        runFor(1);
    }
    // One entry per case, in the order they ran; the second attempts added no duplicates. Both
    // names of the same user are listed separately.
    EXPECT_EQ(listed("keyReportBlacklist"), (std::vector<std::string>{"甲#0001", otherShapeName, "other的昵称"}));
    // The messages stay in the store; only the rooms went.
    EXPECT_TRUE(TQShareFunction::isInBlacklist("other的昵称"));
}

TEST_F(BlacklistTest, WithoutConversationsTheNameIsStillListed) {
    auto screen = open(third, false);
    ASSERT_TRUE(screen);
    choose(screen, 1);
    runFor(1);
    EXPECT_EQ(toast(screen->view()), "加入黑名单成功");
    // Listing the name must not depend on finding a conversation to remove. This user has none,
    // and the toast is still the one for success.
    EXPECT_EQ(listed("keyReportBlacklist"), std::vector<std::string>{"third的昵称"});
    EXPECT_TRUE(roomIds().empty());
}

TEST_F(BlacklistTest, AFailedRoomSearchRemovesNothingButListsTheName) {
    const std::string withOther = addRoom(other, std::nullopt);
    im->storage()->deleteRoomByConvid(withOther);  // the list is rebuilt from the user's conversations
    // Set only now, because addRoom() fetches a conversation itself and could use up the failure.
    // The room is gone from the store, so blacklisting has to ask the messaging service and meets
    // the error.
    service->faults().failNext(backend::errc::kInternal, "messaging");
    auto screen = open(other, false);
    ASSERT_TRUE(screen);
    choose(screen, 1);
    runFor(1);
    EXPECT_EQ(listed("keyReportBlacklist"), std::vector<std::string>{"other的昵称"});
    // The conversation id is still in the user's list although the name was saved: a failed search
    // must not be taken for an empty result that allows removal.
    EXPECT_EQ(convList(), std::vector<std::string>{withOther});
}

}  // namespace
}  // namespace profiletest
