/*
 * Drives the mobile login screen and the password reset screen through their own fields and
 * buttons, then checks the toast or alert, the signed-in user, the keychain and the root
 * storyboard. The accounts come from accountWithPhone, which leaves nobody signed in and returns
 * the password that logIn then types. Failures are armed on the service's faults just before the
 * press that should meet them, after the set-up calls that need a working service. Time moves by
 * runFor, so the seconds in each test are part of what it checks: they place a check before or
 * after a toast goes, a count-down ends or the main screens appear.
 */
#include <gtest/gtest.h>

#include "app/entry/TQEntryLoginViewController.h"
#include "app/entry/TQEntryResetPWDViewController.h"
#include "app/model/TQCustomUser.h"
#include "app/service/TQDeviceIdentifier.h"
#include "app/shell/TQAccountPassword.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/ui/image/Image.h"
#include "tests/entry/EntryFixture.h"

namespace entrytest {
namespace {

constexpr const char* kNumber = "13912345678";

class LoginTest : public EntryTest {
protected:
    // An account with a verified number and a known password, signed out.
    std::string accountWithPhone(const std::string& name, const std::string& number) {
        // The new user stays signed in while the number is saved and verified; the log-out at the
        // end comes last for that reason.
        auto user = signUp(name);
        user->setMobilePhoneNumber(number);
        EXPECT_TRUE(user->save().ok());
        bool done = false;
        backend::BackendUser::requestMobilePhoneVerify(number, [&](bool, fnd::MaybeError) { done = true; });
        runUntil([&] { return done; });
        // The flag is shared by both requests. Left true, it would end the second runUntil at
        // once, and the log-out could come before the verification's answer.
        done = false;
        // The code is dereferenced unchecked, so the request above must have been answered and its
        // message must be in the outbox.
        backend::BackendUser::verifyMobilePhone(*service->latestSmsCode(number), [&](bool, fnd::MaybeError) { done = true; });
        runUntil([&] { return done; });
        backend::BackendUser::logOut();
        // This relies on signUp giving the account the password "secret-" plus its name:
        // "mobile-user" has "secret-mobile-user", which the table below spells out.
        return "secret-" + name;
    }
    // Both texts must be such that the form enables its button. A failed ASSERT here leaves this
    // helper but not the calling test, which goes on to its own checks. The half second lets the
    // answer arrive but ends before the switch to Main, which the tests look for 1.1 s later.
    void logIn(const std::shared_ptr<TQEntryLoginViewController>& login, const std::string& number,
               const std::string& password) {
        typeInto(login->mobilephoneTextField(), number);
        typeInto(login->passwordTextField(), password);
        ASSERT_TRUE(login->loginButton()->isEnabled());
        login->loginButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        runFor(0.5);
    }
};

// One refused login. Setting `network` to true takes the service out of reach during the press;
// false leaves it working.
struct LoginCase {
    const char* name;
    const char* number;
    const char* password;
    bool network;
    const char* toast;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the struct's bytes.
void PrintTo(const LoginCase& c, std::ostream* os) { *os << c.name; }

class LoginCodes : public LoginTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginCodes, EveryFailureIsShownAndNobodySignsIn) {
    const auto& c = GetParam();
    accountWithPhone("mobile-user", kNumber);
    auto login = showOnStack<TQEntryLoginViewController>();
    EXPECT_TRUE(login->passwordTextField()->isSecureTextEntry());
    // Cut off this late because making the account and showing the screen come first, and the
    // account needs the service.
    if (c.network) service->faults().setUnreachable(true);
    logIn(login, c.number, c.password);
    service->faults().setUnreachable(false);
    EXPECT_EQ(toast(login->view()), c.toast);
    EXPECT_FALSE(backend::BackendUser::currentUser());
    // A refused login must not write a keychain item, or a later start would try to sign in
    // silently with a wrong password.
    EXPECT_FALSE(TQAccountPassword::password("mobile-user"));
    // Longer than the wait after which a successful login shows Main, so a switch that was wrongly
    // scheduled would be caught.
    runFor(2);
    EXPECT_NE(rootStoryboard(), "Main");
}

// UnknownNumber and NoNetwork use the right password, so the number or the connection is the one
// thing that can fail. The last argument turns `name` into the test's suffix, so names must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, LoginCodes,
    ::testing::Values(LoginCase{"WrongPassword", kNumber, "wrong", false, "密码错误"},
                      LoginCase{"UnknownNumber", "13000000000", "secret-mobile-user", false, "手机号未注册"},
                      LoginCase{"NoNetwork", kNumber, "secret-mobile-user", true, "网络连接失败，请稍后再试"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginTest, AFailureOfTheServiceIsSaidInChinese) {
    accountWithPhone("mobile-user", kNumber);
    auto login = showOnStack<TQEntryLoginViewController>();
    // The fault answers the next call of the named operation. Its English text must not reach the
    // screen: the expected toast follows from the error code.
    service->faults().failNext(backend::errc::kConnectionFailed, "users.logInMobile", "connection failed");
    logIn(login, kNumber, "secret-mobile-user");
    EXPECT_EQ(toast(login->view()), "网络连接失败，请稍后再试");
    // The first toast may still be up at the second check, which is harmless because toast()
    // returns the last labelled one.
    service->faults().failNext(backend::errc::kTooManySmsRequests, "users.logInMobile", "too many requests");
    logIn(login, kNumber, "secret-mobile-user");
    EXPECT_EQ(toast(login->view()), "操作太频繁，请稍后再试");
}

// Ten wrong passwords from this phone: the service refuses its logins for a while, the right
// password too, and the screen says to wait instead of a generic failure.
TEST_F(LoginTest, TooManyWrongPasswordsSayToWaitAndTryAgain) {
    const std::string password = accountWithPhone("mobile-user", kNumber);
    auto login = showOnStack<TQEntryLoginViewController>();
    // The ten tries, "wrong0" to "wrong9", take about 35 s together (0.5 s in logIn plus 3 s
    // each), well inside the time the refusal lasts.
    for (int i = 0; i < 10; ++i) {
        logIn(login, kNumber, "wrong" + std::to_string(i));
        ASSERT_EQ(toast(login->view()), "密码错误") << i;
        runFor(3);  // the toast goes
    }
    logIn(login, kNumber, password);
    EXPECT_EQ(toast(login->view()), "尝试次数过多，请稍后再试");
    EXPECT_FALSE(backend::BackendUser::currentUser());
    // Just over ten minutes, after which the same right password must be accepted again.
    runFor(601);
    logIn(login, kNumber, password);
    EXPECT_EQ(toast(login->view()), "登录成功");
}

// Quick start's device account, log-out, mobile login as another account, restart: both
// accounts keep their own keychain password and stay reachable.
TEST_F(LoginTest, EachAccountKeepsItsOwnKeychainPassword) {
    std::string device = *TQDeviceIdentifier::value();
    auto deviceUser = signUp(device);
    // The keychain item is written by hand because signUp makes the account without going through
    // the quick start screen.
    ASSERT_TRUE(TQAccountPassword::setPassword(device, "secret-" + device));
    backend::BackendUser::logOut();
    std::string mobilePassword = accountWithPhone("mobile-user", kNumber);

    auto login = showOnStack<TQEntryLoginViewController>();
    logIn(login, kNumber, mobilePassword);
    auto current = backend::BackendUser::currentUser();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->username(), "mobile-user");
    // The success toast may sit on the window or on the login view, so the window is read first
    // and the view is the fallback.
    EXPECT_EQ(windowToast().empty() ? toast(login->view()) : windowToast(), "登录成功");
    // signUp made this account without a skill property, so the login has to add one; isNew()
    // being false shows that it was also saved.
    ASSERT_TRUE(TQCustomUser(current).skillProperty()) << "made for a user without one";
    EXPECT_FALSE(TQCustomUser(current).skillProperty()->isNew());
    runFor(1.1);
    EXPECT_EQ(rootStoryboard(), "Main");
    // The item is filed under the username, not under the phone number that was typed.
    EXPECT_EQ(TQAccountPassword::password("mobile-user"), mobilePassword);
    EXPECT_EQ(TQAccountPassword::password(device), "secret-" + device) << "the device account's is kept";

    // The next start signs in silently with the mobile account's item.
    ui::Application::shared()->terminate();
    // The old delegate is let go before the restart, and launchApp then makes a new one. The
    // storyboards are registered again before that launch, as SetUp did for the first.
    ui::Application::shared()->setDelegate(nullptr);
    delegate.reset();
    restartApp();
    registerEntryStoryboard();
    launchApp();
    EXPECT_EQ(rootStoryboard(), "Main");
    ASSERT_TRUE(backend::BackendUser::currentUser());
    EXPECT_EQ(backend::BackendUser::currentUser()->username(), "mobile-user");
    // And the device account still opens with its own.
    backend::BackendUser::logOut();
    EXPECT_TRUE(backend::BackendUser::logIn(device, *TQAccountPassword::password(device)).ok());
}

TEST_F(LoginTest, ResetByTheOutboxCodeWithTheCoolDown) {
    accountWithPhone("mobile-user", kNumber);
    auto reset = showOnStack<TQEntryResetPWDViewController>();
    EXPECT_TRUE(reset->passwordTextField()->isSecureTextEntry());
    auto fetch = reset->fetchCodeButton();
    // The outbox already holds the message from accountWithPhone, so the test compares against
    // this count and not against zero.
    const size_t sent = service->smsOutbox().size();

    // Number checks before any request.
    for (const auto& [typed, message] : {std::pair<std::string, std::string>{"", "请输入手机号"},
                                         {"1391234567", "手机号码位数错误"},
                                         {"139123456789", "手机号码位数错误"}}) {
        // The accepted length is eleven digits; the last two entries have ten and twelve, one on
        // either side.
        typeInto(reset->phoneTextField(), typed);
        fetch->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        auto alert = frontAlert();
        ASSERT_TRUE(alert) << typed;
        EXPECT_EQ(alert->message(), message);
        EXPECT_FALSE(alert->title());
        // Without this the next pass could find the previous alert still in front.
        dismissAlerts();
    }
    EXPECT_EQ(service->smsOutbox().size(), sent) << "no request was sent";

    typeInto(reset->phoneTextField(), kNumber);
    fetch->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    // Short enough that the count-down still stands at its first value.
    runFor(0.01);
    auto label = reset->codeCDLabel();
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->text(), "60s");
    EXPECT_FALSE(fetch->isEnabled());
    // The label reads "59s" after one second and "1s" after 59; the second after the loop makes it
    // 60, when the label hides and the button returns.
    for (int shown = 59; shown >= 1; --shown) {
        runFor(1);
        ASSERT_EQ(label->text(), std::to_string(shown) + "s");
        ASSERT_FALSE(fetch->isEnabled());
    }
    runFor(1);
    EXPECT_TRUE(label->isHidden());
    EXPECT_TRUE(fetch->isEnabled());
    EXPECT_EQ(fetch->imageForState(ui::ControlState::Normal), ui::Image::named("login_button_again"));
    EXPECT_FALSE(fetch->titleForState(ui::ControlState::Normal)) << "the picture's own words, no title over them";

    auto code = service->latestSmsCode(kNumber);
    ASSERT_TRUE(code);
    // Both fields are filled, so the button is enabled and the refusal comes from the service, not
    // from the form.
    typeInto(reset->codeTextField(), "000000");
    typeInto(reset->passwordTextField(), "new-password");
    ASSERT_TRUE(reset->submitButton()->isEnabled());
    reset->submitButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    runFor(1);
    ASSERT_TRUE(frontAlert());
    EXPECT_EQ(frontAlert()->title(), std::optional<std::string>("重置密码失败"));
    dismissAlerts();

    // Just the code is replaced: the password is still in its field, and the failed try has not
    // used up the real code.
    typeInto(reset->codeTextField(), *code);
    reset->submitButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    runFor(1);
    ASSERT_TRUE(frontAlert());
    EXPECT_EQ(frontAlert()->message(), "重置密码成功");
    EXPECT_FALSE(backend::BackendUser::currentUser()) << "a reset signs nobody in";
    EXPECT_TRUE(backend::BackendUser::logInWithMobilePhoneNumber(kNumber, "new-password").ok());
}

// The new password is the account's login password: one shorter than six characters is
// refused on the form, before the code and the password go out, and the code stays good.
TEST_F(LoginTest, AResetToAPasswordShorterThanSixCharactersIsRefusedOnTheForm) {
    const std::string old = accountWithPhone("mobile-user", kNumber);
    auto reset = showOnStack<TQEntryResetPWDViewController>();
    typeInto(reset->phoneTextField(), kNumber);
    reset->fetchCodeButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    runFor(0.5);
    auto code = service->latestSmsCode(kNumber);
    ASSERT_TRUE(code);
    typeInto(reset->codeTextField(), *code);
    // Characters count, not bytes: five Chinese characters are fifteen bytes.
    for (const char* tooShort : {"a", "abc", "12345", "五个字密码", "ab c "}) {
        SCOPED_TRACE(tooShort);
        typeInto(reset->passwordTextField(), tooShort);
        // The button does not depend on the password's length; the length is checked on the press.
        ASSERT_TRUE(reset->submitButton()->isEnabled());
        // Were anything sent, it would fail aloud.
        service->faults().setUnreachable(true);
        reset->submitButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        runFor(1);
        service->faults().setUnreachable(false);
        EXPECT_EQ(toast(reset->view()), "密码至少6位");
        EXPECT_FALSE(frontAlert()) << "no request went out";
        EXPECT_FALSE(backend::BackendUser::logInWithMobilePhoneNumber(kNumber, tooShort).ok());
        backend::BackendUser::logOut();
        // Lets the toast go, so that the next entry is judged by its own.
        runFor(3);
    }
    EXPECT_TRUE(backend::BackendUser::logInWithMobilePhoneNumber(kNumber, old).ok()) << "the old one still signs in";
    backend::BackendUser::logOut();

    // Six characters, eighteen bytes in UTF-8: exactly the shortest length that is accepted.
    typeInto(reset->passwordTextField(), "六个字的密码");
    reset->submitButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    runFor(1);
    ASSERT_TRUE(frontAlert());
    EXPECT_EQ(frontAlert()->message(), "重置密码成功") << "the same code, kept for a good password";
    EXPECT_TRUE(backend::BackendUser::logInWithMobilePhoneNumber(kNumber, "六个字的密码").ok());
}

TEST_F(LoginTest, ARefusedCodeRequestSaysWhyAndKeepsTheButton) {
    auto reset = showOnStack<TQEntryResetPWDViewController>();
    typeInto(reset->phoneTextField(), "13000000000");
    service->faults().failNext(backend::errc::kUserMobilePhoneNotFound, "users.requestPasswordReset", "手机号未注册");
    reset->fetchCodeButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    runFor(1);
    ASSERT_TRUE(frontAlert());
    EXPECT_EQ(frontAlert()->title(), std::optional<std::string>("验证码获取失败"));
    // A refused request starts no count-down, so the person can correct the number and ask again
    // at once.
    EXPECT_TRUE(reset->fetchCodeButton()->isEnabled());
    EXPECT_TRUE(reset->codeCDLabel()->isHidden());
}

}  // namespace
}  // namespace entrytest
