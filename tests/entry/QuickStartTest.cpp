/*
 * Walks the quick start from its form (nickname, gender, agreement) over the card overlays to a
 * signed-up account and the Main storyboard, and checks where it stops when a step fails. The
 * usual path is open, next, a check of cardsShown, then drawAndStart, which needs the cards on
 * screen. The device identifier is both the account's username and the key of its keychain item,
 * so the tests compare those two to tell whether an account was made, reused or refused. Faults
 * are armed by operation name right before the step that should meet them, because earlier steps
 * may call the same operation.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "app/entry/TQEntryQuickViewController.h"
#include "app/model/TQCustomUser.h"
#include "app/service/TQDeviceIdentifier.h"
#include "app/service/TQShareFunction.h"
#include "app/service/TQShareParam.h"
#include "app/shell/TQAccountPassword.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/entry/EntryFixture.h"

namespace entrytest {
namespace {

class QuickStartTest : public EntryTest {
protected:
    // Puts a new form on a new navigation stack and points `quick` at it, so a test may call it
    // repeatedly to start from a clean form. The first call also launches the app if the test has
    // not done so.
    std::shared_ptr<TQEntryQuickViewController> open() {
        quick = showOnStack<TQEntryQuickViewController>();
        return quick;
    }
    // Catalogue loaded, a gender chosen, Next pressed with `name`; the answer arrived.
    void next(const std::string& name) {
        // An empty `name` still clears the random nickname the form starts with.
        typeInto(quick->nameField(), name);
        quick->selectFemaleButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        quick->nextButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        runFor(1);
    }
    // The hidden flag alone is not enough, since an overlay taken off the window may still be
    // unhidden.
    bool cardsShown() const {
        auto cards = quick->selectCardBGView();
        return cards && !cards->isHidden() && cards->window();
    }
    // Picking the first card brings up the second overlay, whose start button sends the sign-up.
    // The closing half second is long enough for the answer but shorter than the second that
    // passes before Main is shown, so callers can still check the state in between.
    void drawAndStart() {
        quick->selectCardBGView()->cardOneButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        runFor(0.5);
        quick->selectCardView()->startButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        runFor(0.5);
    }
    std::shared_ptr<TQEntryQuickViewController> quick;
};

// Next is enabled exactly when a name is there, a gender is chosen and the agreement accepted.
struct NextCase {
    // The first three say what the form has; `enabled` is the expected state of Next and is true
    // when all three are.
    bool name, gender, eula, enabled;
};

TEST_F(QuickStartTest, NextFollowsNameGenderAndAgreement) {
    open();
    EXPECT_FALSE(quick->nameField()->text().empty()) << "a random nickname to start with";
    EXPECT_TRUE(quick->eulaSelected());
    EXPECT_FALSE(quick->nextButton()->isEnabled()) << "no gender yet";
    // Five of the eight combinations: all three present, each one missing alone, and none present.
    for (const NextCase c : {NextCase{true, true, true, true}, NextCase{false, true, true, false},
                             NextCase{true, false, true, false}, NextCase{true, true, false, false},
                             NextCase{false, false, false, false}}) {
        auto fresh = open();
        if (c.gender) fresh->selectMaleButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        // A new form starts with the agreement accepted, so one press takes it away.
        if (!c.eula) fresh->eulaButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        typeInto(fresh->nameField(), c.name ? "小明" : "");
        // For an empty name typeInto sets the text without a keystroke, so the form is told of the
        // change by hand.
        if (!c.name) fresh->textFieldDidChangeState();
        EXPECT_EQ(fresh->nextButton()->isEnabled(), c.enabled) << c.name << c.gender << c.eula;
    }
    // The agreement back on enables Next only with a name and a gender; the random name
    // button leaves Next as it is.
    open();
    // Two presses bring the agreement back to accepted; Next stays off because no gender is chosen
    // on this new form.
    quick->eulaButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    quick->eulaButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    EXPECT_FALSE(quick->nextButton()->isEnabled());
    quick->selectMaleButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    EXPECT_TRUE(quick->nextButton()->isEnabled());
    quick->eulaButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    EXPECT_FALSE(quick->nextButton()->isEnabled());
    // The agreement is off at this point, so a new name must not switch Next on.
    quick->randomNameButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    EXPECT_FALSE(quick->nextButton()->isEnabled());
}

// The nickname check: what is shown and whether the card step starts.
struct NicknameCase {
    // `name` labels the case and `typed` goes into the field. An empty `toast` means that no
    // message is expected.
    const char* name;
    const char* typed;
    bool taken;
    bool queryFails;
    const char* toast;
    bool cards;
};
void PrintTo(const NicknameCase& c, std::ostream* os) { *os << c.name; }

class NicknameCheck : public QuickStartTest, public ::testing::WithParamInterface<NicknameCase> {};

TEST_P(NicknameCheck, StopsOrGoesOnToTheCards) {
    const auto& c = GetParam();
    // Another account must have the nickname saved on the service, since the check is a query
    // there. It is logged out again so that the form opens with nobody signed in.
    if (c.taken) {
        signUp("someone-else");
        TQCustomUser(backend::BackendUser::currentUser()).setNickname(std::string(c.typed));
        ASSERT_TRUE(backend::BackendUser::currentUser()->save().ok());
        backend::BackendUser::logOut();
    }
    open();
    // Armed after open(), because loading the catalogue also uses records.find and could take the
    // fault meant for the nickname query.
    if (c.queryFails) service->faults().failNext(backend::errc::kConnectionFailed, "records.find", "network is down");
    next(c.typed);
    EXPECT_EQ(toast(quick->view()), c.toast);
    EXPECT_EQ(cardsShown(), c.cards);
}

// A name of spaces counts as empty, while Free shows that a leading space before other characters
// is accepted.
INSTANTIATE_TEST_SUITE_P(Table, NicknameCheck,
                         ::testing::Values(NicknameCase{"Empty", "", false, false, "请输入昵称", false},
                                           NicknameCase{"Spaces", "   ", false, false, "请输入昵称", false},
                                           NicknameCase{"Taken", "重名的人", true, false, "昵称已被占用", false},
                                           NicknameCase{"Free", " 前面有空格", false, false, "", true},
                                           NicknameCase{"QueryFails", "查询失败", false, true, "网络连接失败，请稍后再试", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuickStartTest, SignUpMakesTheDeviceAccountWithItsOwnKeychainPassword) {
    open();
    next(" 小新");
    ASSERT_TRUE(cardsShown());
    drawAndStart();
    ASSERT_TRUE(quick->newCard());
    auto user = backend::BackendUser::currentUser();
    ASSERT_TRUE(user);
    std::string device = *TQShareParam::shareInstance()->deviceUDID();
    EXPECT_EQ(user->username(), device);
    TQCustomUser fields(user);
    EXPECT_EQ(fields.nickname(), " 小新") << "stored as typed";
    // next() presses the female button, which is stored as 1.
    EXPECT_EQ(fields.gender(), 1);
    EXPECT_EQ(fields.cardNo(), quick->newCard()->cardNo());
    ASSERT_TRUE(fields.cardNumber());
    EXPECT_EQ(fields.cardNumber()->size(), 4u);
    ASSERT_TRUE(fields.skillProperty());
    EXPECT_FALSE(fields.skillProperty()->isNew()) << "saved";
    auto password = TQAccountPassword::password(device);
    ASSERT_TRUE(password);
    // The password is generated, not typed by anyone, so just its least length can be checked.
    EXPECT_GE(password->size(), 32u);
    backend::BackendUser::logOut();
    // Logging out first makes this a real test of the stored password, and it leaves the account
    // signed in again.
    EXPECT_TRUE(backend::BackendUser::logIn(device, *password).ok()) << "the keychain item opens the account";

    EXPECT_EQ(windowToast(), "登录成功");
    // About half a second has passed since the start button was pressed, so the toast is up but
    // the screens have not changed; the 1.1 s below carry it past the full second.
    EXPECT_NE(rootStoryboard(), "Main");
    runFor(1.1);
    EXPECT_EQ(rootStoryboard(), "Main") << "the main screens 1 s later";
    EXPECT_FALSE(quick->selectCardView()->window()) << "the overlays do not cover the main screens";
}

// A failed sign-up is never a dead end: the card overlays leave the window, the form (and the
// navigation bar's way back to the menu) takes touches again, the message is Chinese.
struct SignUpFailure {
    // Names the step that fails: the sign-up itself, or the saving of the skill property that
    // follows once the account exists.
    const char* name;
    bool networkFails;
    bool propertyFails;
    const char* message;
};
void PrintTo(const SignUpFailure& c, std::ostream* os) { *os << c.name; }

class SignUpFails : public QuickStartTest, public ::testing::WithParamInterface<SignUpFailure> {
protected:
    // Whether a touch at the middle of `view` reaches it (or a view inside it) in the window.
    bool reachable(const std::shared_ptr<ui::View>& view) {
        // Hit-tests the window at the view's centre and climbs from the view found there through
        // its superviews. A label inside a button still leads to the button, but an overlay on top
        // leads past it to the window, which gives false.
        auto window = delegate->window();
        auto frame = view->convertRectToView(view->bounds(), window);
        for (auto hit = window->hitTest({frame.midX(), frame.midY()}, nullptr); hit; hit = hit->superview())
            if (hit == view) return true;
        return false;
    }
};

TEST_P(SignUpFails, TheOverlaysGoAndTheFormIsBack) {
    const auto& c = GetParam();
    open();
    next("失败的人");
    ASSERT_TRUE(cardsShown());
    if (c.networkFails) service->faults().failNext(backend::errc::kConnectionFailed, "users.signUp", "network is down");
    // Saving the property is tried several times, and each try uses up one fault. With one fewer
    // than kSkillPropertyAttempts the last try would succeed and no alert would come.
    if (c.propertyFails)
        for (int i = 0; i < TQShareFunction::kSkillPropertyAttempts; ++i)
            service->faults().failNext(backend::errc::kConnectionFailed, "records.save", "save failed");
    drawAndStart();
    auto alert = frontAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), c.message);
    EXPECT_FALSE(quick->selectCardView()->window()) << "the drawn card's overlay is gone";
    EXPECT_FALSE(quick->selectCardBGView()->window());
    dismissAlerts();
    // Twice the delay before Main, so a switch left pending by the failed try would show.
    runFor(2);
    EXPECT_NE(rootStoryboard(), "Main");
    EXPECT_TRUE(reachable(quick->nextButton())) << "nothing covers the form";
    EXPECT_TRUE(reachable(quick->selectMaleButton()));

    // Another try goes through the cards again; after a failed skill property only that is made.
    quick->nextButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    runFor(1);
    ASSERT_TRUE(cardsShown());
    drawAndStart();
    EXPECT_FALSE(frontAlert());
    runFor(1.1);
    EXPECT_EQ(rootStoryboard(), "Main");
    ASSERT_TRUE(TQCustomUser(backend::BackendUser::currentUser()).skillProperty());
    // One account in both cases: a failed sign-up left none behind, and after a failed property
    // the second try carries on with the account already made.
    EXPECT_EQ(backend::BackendQuery::userQuery().whereKeyEqualTo("username", fnd::Value(*TQDeviceIdentifier::value()))
                  .countObjects().value, 1);
}

// Both rows expect the same words because both faults carry the connection error code; their
// differing English texts are not shown.
INSTANTIATE_TEST_SUITE_P(Table, SignUpFails,
                         ::testing::Values(SignUpFailure{"NetworkFails", true, false, "网络连接失败，请稍后再试"},
                                           SignUpFailure{"SkillPropertyFails", false, true, "网络连接失败，请稍后再试"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The device's account exists already (made here before a log-out in the same run): the quick
// start signs in to it with the keychain's password, as the start-up does, instead of failing.
TEST_F(QuickStartTest, AfterALogOutTheQuickStartEntersTheDevicesAccount) {
    std::string device = *TQDeviceIdentifier::value();
    auto existing = signUp(device);
    ASSERT_TRUE(TQAccountPassword::setPassword(device, "secret-" + device));
    // Launched here with the account and its keychain item in place, so the start-up signs in
    // silently and reaches Main. The delegate then exists, and open() below does not launch a
    // second time.
    launchApp();
    ASSERT_EQ(rootStoryboard(), "Main");
    backend::BackendUser::logOut();
    delegate->toLogin();
    runFor(1);

    open();
    next("又来了");
    ASSERT_TRUE(cardsShown());
    drawAndStart();
    EXPECT_FALSE(frontAlert()) << "no refusal";
    ASSERT_TRUE(backend::BackendUser::currentUser());
    // The same object id proves that the old account was entered and no new one made in its place.
    EXPECT_EQ(backend::BackendUser::currentUser()->objectId(), existing->objectId());
    EXPECT_EQ(windowToast(), "这台设备已有账号，已为你登录");
    runFor(1.1);
    EXPECT_EQ(rootStoryboard(), "Main");
    // A newly generated password written over this item would no longer open the account.
    EXPECT_EQ(TQAccountPassword::password(device), "secret-" + device) << "reused, not replaced";
}

TEST_F(QuickStartTest, AnAccountItCannotEnterSaysWhatToDoAndLeavesTheFormOpen) {
    std::string device = *TQDeviceIdentifier::value();
    signUp(device);
    backend::BackendUser::logOut();
    // With the username taken and a password that does not fit, neither a sign-up nor a login can
    // succeed, and the silent sign-in at launch fails as well.
    ASSERT_TRUE(TQAccountPassword::setPassword(device, "not-the-password"));
    open();
    next("进不去的人");
    drawAndStart();
    auto alert = frontAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "这台设备已有账号，但无法自动登录，请用手机号登录");
    EXPECT_FALSE(quick->selectCardView()->window());
    EXPECT_FALSE(backend::BackendUser::currentUser());
    // The item is left as it was, even though it did not open the account.
    EXPECT_EQ(TQAccountPassword::password(device), "not-the-password");
    runFor(2);
    EXPECT_NE(rootStoryboard(), "Main");
}

// Two taps on the start button before the sign-up answers make one sign-up: the button is
// inert while it runs and after it succeeded.
TEST_F(QuickStartTest, StartTappedTwiceSignsUpOnce) {
    open();
    next("手快的人");
    ASSERT_TRUE(cardsShown());
    // Simulated taps are used here because the test is about whether a disabled button ignores the
    // person's finger.
    ASSERT_TRUE(ui::TouchSimulator::tap(quick->selectCardBGView()->cardOneButton()));
    runFor(0.5);
    auto start = quick->selectCardView()->startButton();
    ASSERT_TRUE(ui::TouchSimulator::tap(start));
    EXPECT_FALSE(start->isEnabled()) << "inert while the sign-up runs";
    // The result is not asserted: what counts is that this tap and the one 0.3 s later have no
    // effect, which the alert and the account count show at the end.
    ui::TouchSimulator::tap(start);
    runFor(0.3);
    ui::TouchSimulator::tap(start);
    // Brings the time since the first tap to 1.8 s, past the delay before Main.
    runFor(1.5);
    EXPECT_FALSE(frontAlert()) << "no second sign-up, no refusal";
    EXPECT_EQ(rootStoryboard(), "Main");
    EXPECT_EQ(backend::BackendQuery::userQuery().whereKeyEqualTo("username", fnd::Value(*TQDeviceIdentifier::value()))
                  .countObjects().value, 1);
}

TEST_F(QuickStartTest, TheDrawWaitsForTheCatalogue) {
    open();
    // Both copies of the catalogue go, the one in memory and the one on disk, so the draw has to
    // fetch it again. This must follow open(), which loads it.
    TQShareParam::shareInstance()->setCardConfigArray({});
    std::remove(TQShareFunction::cardConfigPath().c_str());
    // The nickname query finds nobody; the catalogue's fetch fails.
    service->faults().failNext(backend::errc::kObjectNotFound, "records.find", "no result");
    // The two faults are met in the order they were armed: the "no result" answer lets the
    // nickname pass as free, and the second one stops the catalogue.
    service->faults().failNext(backend::errc::kConnectionFailed, "records.find", "网络不可用");
    next("等卡片的人");
    EXPECT_FALSE(cardsShown()) << "no card to draw yet";
    auto alert = frontAlert();
    ASSERT_TRUE(alert) << "the catalogue's own failure alert";
    EXPECT_EQ(alert->message(), "配置信息获取失败");
    // No fault is left, so the reload succeeds and the waiting card step resumes without another
    // press of Next.
    ASSERT_TRUE(alert->tapButtonWithTitle("重新加载"));
    runFor(2);
    EXPECT_TRUE(cardsShown()) << "the card step goes on once the cards are there";
    EXPECT_FALSE(quick->isWaitingForCatalogue());
}

}  // namespace
}  // namespace entrytest
