/*
 * Signs an account with a running title and headwear back in by several routes and checks that the
 * own profile shows both. makeAccount() builds the account and leaves it signed out; each case's
 * signIn then drives the screens by simulated touches or calls the backend, and openOwnProfile()
 * taps through to the page that is checked. Replies and screen changes arrive only while
 * runUntil() or runFor() runs the loop, so each step waits before it reads what the last one
 * caused. The cases of a test share one account and run in table order, so what one case changes
 * is there for the next.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/entry/TQEntryLoginViewController.h"
#include "app/entry/TQEntryQuickViewController.h"
#include "app/model/TQCustomUser.h"
#include "app/model/TQSkillProperty.h"
#include "app/profile/ProfileStoryboards.h"
#include "app/profile/TQProfileViewController.h"
#include "app/service/TQDeviceIdentifier.h"
#include "app/shell/TQAccountPassword.h"
#include "app/viewmodel/TQUserInfoView.h"
#include "platform/ui/controller/TabBarController.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/entry/EntryFixture.h"

namespace entrytest {
namespace {

using ui::TouchSimulator;

constexpr const char* kNumber = "13912345678";
constexpr const char* kTitle = "夜行者";
constexpr const char* kHeadwear = "crown";
// End date of both effects; it must lie after the app's current time, or neither of them would
// count as running.
constexpr const char* kLongAfter = "2030-01-01 00:00:00";

// An account with a running title and headwear, signed in again by each way there is; then
// the own profile (the tab 我的) shows both at once, without a restart.
class SignInEffectsTest : public EntryTest {
protected:
    void SetUp() override {
        EntryTest::SetUp();
        registerProfileStoryboards();
    }

    // The account, with a password the keychain holds and a verified number, signed out.
    void makeAccount(const std::string& name) {
        auto user = signUp(name);
        auto effects = TQSkillProperty::object();
        effects->setUserTitle(std::string(kTitle));
        effects->setUserTitleEndDate(std::string(kLongAfter));
        effects->setAvatarTag(std::string(kHeadwear));
        effects->setAvatarTagEndDate(std::string(kLongAfter));
        ASSERT_TRUE(effects->save().ok());
        // The effects are saved on their own first, then attached here; the user itself is saved
        // further down, together with the number.
        TQCustomUser(user).setSkillProperty(effects);
        user->setMobilePhoneNumber(kNumber);
        ASSERT_TRUE(user->save().ok());
        // The login cases spell this password out: the name "mobile-user" gives
        // "secret-mobile-user".
        ASSERT_TRUE(TQAccountPassword::setPassword(name, "secret-" + name));
        bool done = false;
        // The reply has to be in before the code is read from the service in the next step, hence
        // the wait between the two requests.
        backend::BackendUser::requestMobilePhoneVerify(kNumber, [&](bool, fnd::MaybeError) { done = true; });
        runUntil([&] { return done; });
        done = false;
        backend::BackendUser::verifyMobilePhone(*service->latestSmsCode(kNumber), [&](bool, fnd::MaybeError) { done = true; });
        runUntil([&] { return done; });
        // Signed out last, so that a case's own sign-in is what brings the account back.
        backend::BackendUser::logOut();
    }

    // The next start of the app on this device.
    void restart() {
        // The application gives up its delegate before the fixture drops its reference. Both
        // storyboards are registered again after restartApp() and before launchApp(), which brings
        // up the first screen.
        ui::Application::shared()->terminate();
        ui::Application::shared()->setDelegate(nullptr);
        delegate.reset();
        restartApp();
        registerEntryStoryboard();
        registerProfileStoryboards();
        launchApp();
    }

    // Typed and tapped as a person does.
    void logInByNumber(const std::string& password) {
        auto login = showOnStack<TQEntryLoginViewController>();
        typeInto(login->mobilephoneTextField(), kNumber);
        typeInto(login->passwordTextField(), password);
        ASSERT_TRUE(TouchSimulator::tap(login->loginButton()));
        // Time for the login and the change to the main screens; the test checks the root
        // storyboard right afterwards.
        runFor(1.5);
    }

    // Goes through the quick start in its order: name and sex, next, a card, start. The loop runs
    // after each stage because the card views tapped next are expected only then.
    void quickStart() {
        auto quick = showOnStack<TQEntryQuickViewController>();
        typeInto(quick->nameField(), "又来了");
        ASSERT_TRUE(TouchSimulator::tap(quick->selectFemaleButton()));
        ASSERT_TRUE(TouchSimulator::tap(quick->nextButton()));
        runFor(1);
        ASSERT_TRUE(quick->selectCardBGView());
        ASSERT_TRUE(TouchSimulator::tap(quick->selectCardBGView()->cardOneButton()));
        runFor(0.5);
        ASSERT_TRUE(TouchSimulator::tap(quick->selectCardView()->startButton()));
        runFor(1.5);
    }

    // Taps 我的 in the tab bar and answers the own profile.
    std::shared_ptr<TQProfileViewController> openOwnProfile() {
        // ASSERT macros need a function returning void, so this one reports through EXPECT and
        // returns null when a controller is not of the expected kind; the caller asserts on the
        // result.
        auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(delegate->window()->rootViewController());
        if (!tabs) return nullptr;
        const ui::Rect bar = tabs->tabBar()->frame();
        // The middle of the last of four equal tabs lies at 3.5/4 = 7/8 of the width: on a bar 320
        // wide starting at 0 that is x = 280, inside 240 to 320. Index 3 is expected below for the
        // same reason.
        EXPECT_TRUE(TouchSimulator::tap(delegate->window(), ui::Point{bar.x() + bar.width() * 7 / 8, bar.midY()}));
        runFor(2);
        EXPECT_EQ(tabs->selectedIndex(), 3);
        auto stack = std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController());
        return stack ? std::dynamic_pointer_cast<TQProfileViewController>(stack->topViewController()) : nullptr;
    }
};

// One way of signing in: the name labels failures, and the function has to end with the main
// screens showing.
struct SignInCase {
    const char* name;
    std::function<void()> signIn;
};

TEST_F(SignInEffectsTest, EverySignInShowsTheTitleAndHeadwearOnTheOwnProfile) {
    // The order matters. The last case replaces the password, so the cases that use
    // "secret-mobile-user" have to come before it.
    const SignInCase cases[] = {
        {"login by number", [this] { logInByNumber("secret-mobile-user"); }},
        {"silent sign-in of the last run's user",
         [this] {
             // Logging in first leaves a signed-in user behind for the restart to pick up without
             // any typing.
             logInByNumber("secret-mobile-user");
             restart();
         }},
        {"password reset by code, then login by number",
         [this] {
             bool done = false;
             backend::BackendUser::requestPasswordResetWithPhoneNumber(kNumber, [&](bool, fnd::MaybeError) { done = true; });
             runUntil([&] { return done; });
             // The flag is used for both requests; left at true, it would end the second wait at
             // once.
             done = false;
             auto code = service->latestSmsCode(kNumber);
             ASSERT_TRUE(code);
             backend::BackendUser::resetPasswordWithSmsCode(*code, "new-password", [&](bool, fnd::MaybeError) { done = true; });
             runUntil([&] { return done; });
             logInByNumber("new-password");
         }},
    };
    makeAccount("mobile-user");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        backend::BackendUser::logOut();
        // The app is launched for the first case only if it is not running yet; later cases go on
        // with the delegate they find.
        if (!delegate) launchApp();
        delegate->toLogin();
        runFor(1);
        c.signIn();
        ASSERT_EQ(rootStoryboard(), "Main");
        auto own = openOwnProfile();
        ASSERT_TRUE(own);
        auto title = own->userInfoView()->userTitleLabel();
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text(), kTitle);
        // The text alone is not enough: with a width constraint of 0 the label would hold the
        // title but take up no room.
        EXPECT_GT(own->userInfoView()->userTitleLabelWidth()->constant(), 0);
        // Headwear is drawn as an animation, so having frames is the sign that it was loaded.
        EXPECT_FALSE(own->avatarTagImageView()->animationImages().empty()) << "the headwear";
    }
}

// The device's own account: entered by the start-up without a signed-in user, and by the
// quick start after a log-out.
TEST_F(SignInEffectsTest, TheDevicesAccountShowsItsTitleAndHeadwearToo) {
    // The account is signed up under the device's identifier as its user name, which is what ties
    // it to this device.
    const std::string device = *TQDeviceIdentifier::value();
    makeAccount(device);
    const SignInCase cases[] = {
        {"silent sign-in by the device's identifier", [this] { restart(); }},
        {"quick start into the device's account",
         [this] {
             if (!delegate) launchApp();
             delegate->toLogin();
             runFor(1);
             quickStart();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a signed-in user the restart has to fall back on the device's identifier.
        backend::BackendUser::logOut();
        c.signIn();
        ASSERT_EQ(rootStoryboard(), "Main");
        // Makes sure the existing account was entered; a newly made one would have another user
        // name and no effects.
        ASSERT_EQ(backend::BackendUser::currentUser()->username(), device);
        auto own = openOwnProfile();
        ASSERT_TRUE(own);
        auto title = own->userInfoView()->userTitleLabel();
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text(), kTitle);
        EXPECT_FALSE(own->avatarTagImageView()->animationImages().empty()) << "the headwear";
    }
}

}  // namespace
}  // namespace entrytest
