#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/model/TQCustomUser.h"
#include "app/service/chat/CDIM.h"
#include "app/entry/TQEntryLoginViewController.h"
#include "app/entry/TQEntryResetPWDViewController.h"
#include "app/settings/TQSettingBlacklistViewController.h"
#include "app/settings/TQSettingFeedbackViewController.h"
#include "app/settings/TQSettingNicknameViewController.h"
#include "app/settings/TQSettingPhoneViewController.h"
#include "app/settings/TQSettingStoryboard.h"
#include "app/settings/TQSettingViewController.h"
#include "app/shell/TQAccountPassword.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/embedded/EmbeddedBackend.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/sdk/PushInstallation.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/input/Keyboard.h"
#include "tests/entry/EntryFixture.h"

namespace entrytest {
namespace {

constexpr const char* kNumber = "13812345678";

class SettingsTest : public EntryTest {
protected:
    void SetUp() override {
        EntryTest::SetUp();
        registerSettingStoryboard();
    }
    template <class T>
    std::shared_ptr<T> open() {
        // The start-up signs the current user in again with the account's keychain password.
        if (auto user = backend::BackendUser::currentUser())
            TQAccountPassword::setPassword(user->username(), "secret-" + user->username());
        return showOnStack<T>("TQSetting");
    }
    // The user as the backend has it.
    std::shared_ptr<backend::BackendUser> stored(const std::string& id) {
        return std::dynamic_pointer_cast<backend::BackendUser>(backend::BackendQuery::userQuery().getObjectWithId(id).value);
    }
};

TEST_F(SettingsTest, TheTableShowsGenderAndBinding) {
    for (int64_t gender : {0, 1}) {
        signUp("gender-" + std::to_string(gender), nullptr, gender);
        auto table = open<TQSettingViewController>();
        EXPECT_EQ(table->genderLabel()->text(), gender ? "女" : "男");
        EXPECT_EQ(table->nicknameLabel()->text(), "gender-" + std::to_string(gender) + "的昵称");
        EXPECT_FALSE(table->noticeImageView()->isHidden());
        EXPECT_FALSE(table->hasBinded());
        EXPECT_EQ(table->phoneBindLabel()->text(), "未绑定");
    }
}

// The nickname change: what is shown and what the user holds, locally and on the backend.
TEST_F(SettingsTest, NicknameChangeTable) {
    auto user = signUp("me");
    auto other = signUp("other", backend::makeEmbeddedClient("Other.json"));
    struct Case {
        const char* typed;
        const char* fault;  // kind prefix of an injected failure, or empty
        const char* toast;
        const char* nickname;  // the user's nickname afterwards, here and on the backend
    };
    for (const Case& c : {Case{"   ", "", "请输入昵称", "me的昵称"}, Case{"other的昵称", "", "昵称已被占用", "me的昵称"},
                          Case{"me的昵称", "", "昵称已被占用", "me的昵称"},
                          Case{"查询会失败", "records.find", "网络连接失败，请稍后再试", "me的昵称"},
                          Case{"保存会失败", "records.save", "修改失败", "me的昵称"},
                          Case{"新的名字", "", "修改成功", "新的名字"}}) {
        auto screen = open<TQSettingNicknameViewController>();
        typeInto(screen->nameTextField(), c.typed);
        if (*c.fault) service->faults().failNext(backend::errc::kConnectionFailed, c.fault);
        screen->submitButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        runFor(0.5);
        EXPECT_EQ(toast(screen->view()), c.toast) << c.typed;
        ASSERT_TRUE(TQCustomUser::current());
        EXPECT_EQ(TQCustomUser::current()->nickname(), c.nickname) << c.typed << ": the local user";
        EXPECT_EQ(TQCustomUser(stored(user->objectId())).nickname(), c.nickname) << c.typed;
    }
    // After the failed save the next save of the user carries no stale nickname.
    TQCustomUser(user).setGender(1);
    EXPECT_TRUE(user->save().ok());
    EXPECT_EQ(TQCustomUser(stored(user->objectId())).nickname(), "新的名字");
    (void)other;
}

// Names that would show blank are refused before anything is asked; a name is saved without
// its blank ends and control characters.
TEST_F(SettingsTest, BlankLookingNicknamesAreRefusedAndNamesAreCleaned) {
    auto user = signUp("me");
    struct Case {
        const char* what;
        std::string typed;
        const char* toast;
        const char* nickname;
    };
    const Case cases[] = {
        {"tabs", "\t\t", "请输入昵称", "me的昵称"},
        {"zero-width spaces", "\u200B\u200B\u200B", "请输入昵称", "me的昵称"},
        {"control characters", "\x01\x02\x7F\u0085", "请输入昵称", "me的昵称"},
        {"full-width space and mark", "\u3000\u200E\uFEFF", "请输入昵称", "me的昵称"},
        {"blank ends and a control", "\u200B 小\x07明\t", "修改成功", "小明"},
    };
    for (const Case& c : cases) {
        auto screen = open<TQSettingNicknameViewController>();
        typeInto(screen->nameTextField(), c.typed);
        screen->submitButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        runFor(0.5);
        EXPECT_EQ(toast(screen->view()), c.toast) << c.what;
        EXPECT_EQ(TQCustomUser::current()->nickname(), c.nickname) << c.what;
        EXPECT_EQ(TQCustomUser(stored(user->objectId())).nickname(), c.nickname) << c.what;
    }
}

TEST_F(SettingsTest, RandomNameEnablesSubmit) {
    signUp("me");
    auto screen = open<TQSettingNicknameViewController>();
    EXPECT_FALSE(screen->submitButton()->isEnabled());
    screen->randomNameButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    EXPECT_TRUE(screen->submitButton()->isEnabled());
}

// The binding: number checks, a number another account has (the local user restored), the
// SMS request refused, the code verified or not.
TEST_F(SettingsTest, PhoneBindingTable) {
    auto taken = signUp("owner");  // signed in on this device first, then replaced by "me"
    taken->setMobilePhoneNumber("13700000000");
    { auto r = taken->save(); ASSERT_TRUE(r.ok()) << (r.error ? r.error->description : std::string()); }
    auto user = signUp("me");

    struct Case {
        const char* number;
        const char* smsFault;
        const char* toast;
        bool coolDown;
    };
    for (const Case& c : {Case{"", "", "请输入手机号", false}, Case{"1381234567", "", "手机号码位数错误", false},
                          Case{"13700000000", "", "手机号已被使用", false},
                          // The refusal's own (English) text never shows: the network's Chinese one does.
                          Case{kNumber, "users.requestPhoneVerify", "网络连接失败，请稍后再试", false}}) {
        auto phone = open<TQSettingPhoneViewController>();
        EXPECT_TRUE(phone->passwordTextField()->isSecureTextEntry());
        const size_t sent = service->smsOutbox().size();
        typeInto(phone->phoneTextField(), c.number);
        if (*c.smsFault) service->faults().failNext(backend::errc::kConnectionFailed, c.smsFault);
        phone->fetchCodeButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        runFor(0.5);
        EXPECT_EQ(toast(phone->view()), c.toast) << c.number;
        EXPECT_EQ(phone->coolDown()->isRunning(), c.coolDown);
        EXPECT_EQ(service->smsOutbox().size(), sent) << c.number << ": no code sent";
    }
    EXPECT_TRUE(user->mobilePhoneNumber().empty() || user->mobilePhoneNumber() == kNumber)
        << "the refused number is not left on the local user";
    EXPECT_NE(user->mobilePhoneNumber(), "13700000000");
    TQCustomUser(user).setGender(1);
    EXPECT_TRUE(user->save().ok()) << "later saves of the user work after a 214";

    // A good number: the code arrives, a wrong code fails, the right one binds.
    auto phone = open<TQSettingPhoneViewController>();
    typeInto(phone->phoneTextField(), kNumber);
    phone->fetchCodeButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    runFor(0.5);
    EXPECT_TRUE(phone->coolDown()->isRunning());
    EXPECT_EQ(stored(user->objectId())->mobilePhoneNumber(), kNumber) << "saved before the code is asked for";
    typeInto(phone->codeTextField(), "000000");
    EXPECT_FALSE(phone->submitButton()->isEnabled()) << "the third field is required too";
    typeInto(phone->passwordTextField(), "whatever");
    ASSERT_TRUE(phone->submitButton()->isEnabled());
    phone->submitButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    runFor(0.5);
    EXPECT_EQ(toast(phone->view()), "绑定失败");
    EXPECT_TRUE(phone->bindView()->isHidden());
    typeInto(phone->codeTextField(), *service->latestSmsCode(kNumber));
    phone->submitButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    runFor(0.5);
    EXPECT_EQ(toast(phone->view()), "绑定成功");
    EXPECT_FALSE(phone->bindView()->isHidden());
    EXPECT_EQ(phone->bindPhoneLabel()->text(), std::string("已绑定手机号：") + kNumber);
    runFor(61);
    EXPECT_FALSE(phone->coolDown()->isRunning());
    EXPECT_TRUE(phone->fetchCodeButton()->isEnabled());

    auto table = open<TQSettingViewController>();
    EXPECT_TRUE(table->hasBinded());
    EXPECT_EQ(table->phoneBindLabel()->text(), "已绑定");
    EXPECT_TRUE(table->noticeImageView()->isHidden());
}

// The binding's password field: on a verified binding the typed password becomes the
// account's (and this device's keychain item), so the number's login on another phone takes it.
class PhoneBindingPassword : public SettingsTest {
protected:
    // Binds kNumber with the outbox's code and `password`; answers the toast.
    std::string bind(const std::string& password, bool passwordSaveFails = false) {
        auto phone = open<TQSettingPhoneViewController>();
        typeInto(phone->phoneTextField(), kNumber);
        phone->fetchCodeButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        runFor(0.5);
        typeInto(phone->codeTextField(), service->latestSmsCode(kNumber).value_or(""));
        typeInto(phone->passwordTextField(), password);
        EXPECT_TRUE(phone->submitButton()->isEnabled());
        if (passwordSaveFails) service->faults().failNext(backend::errc::kConnectionFailed, "records.save");
        phone->submitButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        runFor(0.5);
        service->faults().clear();
        EXPECT_FALSE(phone->bindView()->isHidden()) << "bound either way";
        return toast(phone->view());
    }
};

TEST_F(PhoneBindingPassword, TheNumbersLoginOnAnotherPhoneTakesTheTypedPassword) {
    auto user = signUp("me");
    EXPECT_EQ(bind("绑定时的密码 1"), "绑定成功");
    EXPECT_EQ(TQAccountPassword::password("me"), "绑定时的密码 1") << "this device signs in with it from now on";

    // Another phone: nobody signed in, no keychain item; the login screen with number and password.
    backend::BackendUser::logOut();
    TQAccountPassword::remove("me");
    auto login = showOnStack<TQEntryLoginViewController>();
    typeInto(login->mobilephoneTextField(), kNumber);
    typeInto(login->passwordTextField(), "绑定时的密码 1");
    ASSERT_TRUE(login->loginButton()->isEnabled());
    login->loginButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    runFor(0.1);
    EXPECT_EQ(toast(login->view()), "登录成功");
    ASSERT_TRUE(backend::BackendUser::currentUser());
    EXPECT_EQ(backend::BackendUser::currentUser()->objectId(), user->objectId());
    backend::BackendUser::logOut();
    EXPECT_FALSE(backend::BackendUser::logIn("me", "secret-me").ok()) << "the old password is gone";
}

TEST_F(PhoneBindingPassword, RefusedPasswordLeavesKeychain) {
    signUp("me");
    EXPECT_EQ(bind("新的登录密码", true), "绑定成功，但密码未能设置");
    EXPECT_EQ(TQAccountPassword::password("me"), "secret-me");
    backend::BackendUser::logOut();
    EXPECT_TRUE(backend::BackendUser::logIn("me", "secret-me").ok()) << "the account keeps its password";
}

// The typed password becomes the number's login password: one shorter than six characters is
// refused on the form, before the code is checked, and the code stays good for a longer one.
// Once bound, the form's keyboard goes away with the form.
TEST_F(SettingsTest, PhoneBindingWantsSixCharactersAndPutsTheKeyboardAway) {
    auto user = signUp("me");
    auto phone = open<TQSettingPhoneViewController>();
    typeInto(phone->phoneTextField(), kNumber);
    phone->fetchCodeButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    runFor(0.5);
    typeInto(phone->codeTextField(), service->latestSmsCode(kNumber).value_or(""));
    // Characters count, not bytes: five Chinese characters are fifteen bytes.
    for (const char* tooShort : {"a", "abc", "12345", "五个字密码", "ab c "}) {
        SCOPED_TRACE(tooShort);
        typeInto(phone->passwordTextField(), tooShort);
        ASSERT_TRUE(phone->submitButton()->isEnabled());
        // Were the code sent, it would fail aloud.
        service->faults().setUnreachable(true);
        phone->submitButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        runFor(0.5);
        service->faults().setUnreachable(false);
        EXPECT_EQ(toast(phone->view()), "密码至少6位");
        EXPECT_TRUE(phone->bindView()->isHidden()) << "the form stays";
        EXPECT_FALSE(stored(user->objectId())->mobilePhoneVerified());
        runFor(3);
    }
    EXPECT_EQ(TQAccountPassword::password("me"), "secret-me");

    // Six characters do, typed through the keyboard that stays up until the number is bound.
    typeInto(phone->passwordTextField(), "六个字的密码");
    ASSERT_TRUE(phone->passwordTextField()->isFirstResponder());
    ASSERT_TRUE(ui::Keyboard::shared()->isVisible());
    phone->submitButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    runFor(0.5);
    EXPECT_EQ(toast(phone->view()), "绑定成功");
    EXPECT_TRUE(stored(user->objectId())->mobilePhoneVerified());
    EXPECT_EQ(TQAccountPassword::password("me"), "六个字的密码");
    runFor(1);
    EXPECT_FALSE(phone->passwordTextField()->isFirstResponder());
    EXPECT_FALSE(ui::Keyboard::shared()->isVisible()) << "no keyboard over the bound view";
}

// The SMS code's cool-down outlives its screen, never the other way round: once the person
// goes back, the screen and its parts are freed at once, while the wait counts on to its end.
// Then, or when the run loop drops its timers first (the end of a run), the wait is freed too.
enum class CodeScreen { PhoneBinding, PasswordReset };
enum class Leaving { BeforeAnyCode, CountEnds, RunLoopDropsTimers };
struct LeftScreenCase {
    const char* what;
    CodeScreen screen;
    Leaving leaving;
};

void PrintTo(const LeftScreenCase& c, std::ostream* os) { *os << c.what; }

class LeftCodeScreen : public SettingsTest, public ::testing::WithParamInterface<LeftScreenCase> {
protected:
    struct Pushed {
        std::shared_ptr<ui::ViewController> screen;
        std::shared_ptr<ui::Button> fetch;
        std::shared_ptr<TQCodeCoolDown> wait;
        std::vector<std::weak_ptr<ui::View>> parts;
    };
    // The screen pushed over its usual parent, with the number typed; the code is asked for
    // (and, on the binding, the number bound with code and password) unless `askCode` is false.
    Pushed push(CodeScreen which, bool askCode) {
        if (which == CodeScreen::PhoneBinding) {
            signUp("me");
            open<TQSettingViewController>();
            auto phone = ui::Storyboard::named("TQSetting").value->instantiate<TQSettingPhoneViewController>();
            nav->pushViewController(phone, true);
            runFor(1);
            typeInto(phone->phoneTextField(), kNumber);
            typeInto(phone->passwordTextField(), "绑定时的密码");
            if (askCode) {
                phone->fetchCodeButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
                runFor(0.5);
                typeInto(phone->codeTextField(), service->latestSmsCode(kNumber).value_or(""));
                phone->submitButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
                runFor(0.5);
                EXPECT_EQ(toast(phone->view()), "绑定成功");
            }
            return {phone, phone->fetchCodeButton(), phone->coolDown(),
                    {phone->view(), phone->phoneTextField(), phone->codeTextField(), phone->passwordTextField(),
                     phone->fetchCodeButton(), phone->submitButton(), phone->codeCDLabel(), phone->bindView()}};
        }
        // The number belongs to a verified account; nobody is signed in.
        auto user = signUp("me");
        user->setMobilePhoneNumber(kNumber);
        EXPECT_TRUE(user->save().ok());
        bool done = false;
        backend::BackendUser::requestMobilePhoneVerify(kNumber, [&](bool, fnd::MaybeError) { done = true; });
        runUntil([&] { return done; });
        done = false;
        backend::BackendUser::verifyMobilePhone(*service->latestSmsCode(kNumber), [&](bool, fnd::MaybeError) { done = true; });
        runUntil([&] { return done; });
        backend::BackendUser::logOut();
        showOnStack<TQEntryLoginViewController>();
        auto reset = ui::Storyboard::named("TQEntry").value->instantiate<TQEntryResetPWDViewController>();
        nav->pushViewController(reset, true);
        runFor(1);
        typeInto(reset->phoneTextField(), kNumber);
        typeInto(reset->passwordTextField(), "新的密码");
        if (askCode) {
            reset->fetchCodeButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
            runFor(0.5);
        }
        return {reset, reset->fetchCodeButton(), reset->coolDown(),
                {reset->view(), reset->phoneTextField(), reset->codeTextField(), reset->passwordTextField(),
                 reset->fetchCodeButton(), reset->submitButton(), reset->codeCDLabel()}};
    }
};

TEST_P(LeftCodeScreen, FreedAtOnceWaitCountsOn) {
    const LeftScreenCase& c = GetParam();
    const bool askCode = c.leaving != Leaving::BeforeAnyCode;
    std::weak_ptr<ui::ViewController> screen;
    std::weak_ptr<TQCodeCoolDown> wait;
    std::vector<std::weak_ptr<ui::View>> parts;
    {
        Pushed pushed = push(c.screen, askCode);
        ASSERT_FALSE(HasFailure());
        EXPECT_EQ(pushed.fetch->isEnabled(), !askCode) << "the code button waits while counting";
        screen = pushed.screen;
        wait = pushed.wait;
        parts = pushed.parts;
        EXPECT_EQ(nav->popViewControllerAnimated(true), pushed.screen);
    }
    runFor(1);
    EXPECT_TRUE(screen.expired()) << "the wait keeps the left screen";
    for (size_t i = 0; i < parts.size(); ++i) EXPECT_TRUE(parts[i].expired()) << "part " << i;
    if (askCode) {
        runFor(30);
        ASSERT_FALSE(wait.expired()) << "the wait ended with its screen";
        EXPECT_TRUE(wait.lock()->isRunning()) << "and counts on";
        EXPECT_GT(wait.lock()->sec(), 0);
        if (c.leaving == Leaving::CountEnds) runFor(30);
        else fnd::RunLoop::main().reset();
    }
    EXPECT_TRUE(wait.expired());
}

INSTANTIATE_TEST_SUITE_P(
    Table, LeftCodeScreen,
    ::testing::Values(LeftScreenCase{"binding, no code", CodeScreen::PhoneBinding, Leaving::BeforeAnyCode},
                      LeftScreenCase{"binding, count ends", CodeScreen::PhoneBinding, Leaving::CountEnds},
                      LeftScreenCase{"binding, timers dropped", CodeScreen::PhoneBinding, Leaving::RunLoopDropsTimers},
                      LeftScreenCase{"reset, no code", CodeScreen::PasswordReset, Leaving::BeforeAnyCode},
                      LeftScreenCase{"reset, count ends", CodeScreen::PasswordReset, Leaving::CountEnds},
                      LeftScreenCase{"reset, timers dropped", CodeScreen::PasswordReset, Leaving::RunLoopDropsTimers}),
    [](const auto& info) { return testenv::caseName(info.index, info.param.what); });

TEST_F(SettingsTest, BlacklistDeletionIsStored) {
    signUp("me");
    auto defaults = fnd::UserDefaults::standard();
    defaults->set("keyReportBlacklist", fnd::Value(fnd::Array{fnd::Value("坏人甲"), fnd::Value("坏人乙")}));
    auto list = open<TQSettingBlacklistViewController>();
    auto table = list->blacklistTableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    list->commitEditingStyle(*table, ui::TableViewCellEditingStyle::Delete, ui::IndexPath{0, 0});
    list->commitEditingStyle(*table, ui::TableViewCellEditingStyle::Delete, ui::IndexPath{0, 0});
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
    ASSERT_TRUE(defaults->contains("keyReportBlacklist"));
    EXPECT_TRUE(defaults->array("keyReportBlacklist").empty()) << "an empty list, stored";
    EXPECT_EQ(open<TQSettingBlacklistViewController>()->blacklistTableView()->numberOfRowsInSection(0), 0);
}

TEST_F(SettingsTest, LogOutShowsTheEntryKeepsTheKeychainAndClosesMessaging) {
    auto user = signUp("me");
    ASSERT_TRUE(TQAccountPassword::setPassword("me", "secret-me"));
    launchApp();
    delegate->toMain();
    runFor(2);
    auto im = delegate->im();
    ASSERT_TRUE(im);
    auto feedback = open<TQSettingFeedbackViewController>();
    feedback->logoutButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    runFor(1);
    EXPECT_FALSE(backend::BackendUser::currentUser());
    EXPECT_EQ(rootStoryboard(), "TQEntry");
    EXPECT_EQ(TQAccountPassword::password("me"), "secret-me");
    EXPECT_FALSE(im->connect()) << "no more messages for the signed-out user";
}

// The device's installation names the signed-in user while he is signed in, also when the
// service lost that (an older store's owners are cleared), and names nobody once he signs out.
TEST_F(SettingsTest, TheInstallationNamesTheUserUntilHeSignsOut) {
    auto user = signUp("me");
    ASSERT_TRUE(TQAccountPassword::setPassword("me", "secret-me"));
    auto installation = backend::PushInstallation::currentInstallation();
    installation->set("owner", fnd::Value(std::static_pointer_cast<backend::BackendObject>(user)));
    ASSERT_TRUE(installation->save().ok());
    auto service = backend::embeddedService();
    ASSERT_TRUE(service->handleAsOperator("records.save", {{"className", "_Installation"}, {"objectId", installation->objectId()},
                                                           {"changes", {{"owner", {{"__op", "Delete"}}}}}})
                    .ok());
    auto storedOwner = [&]() -> std::string {
        auto read = service->handleAsOperator("records.fetch", {{"className", "_Installation"}, {"objectId", installation->objectId()}});
        return read.body["record"].value("owner", backend::Json::object()).value("objectId", "");
    };
    launchApp();
    delegate->toMain();
    runFor(2);
    EXPECT_EQ(storedOwner(), user->objectId());
    auto feedback = open<TQSettingFeedbackViewController>();
    feedback->logoutButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    runFor(1);
    EXPECT_EQ(storedOwner(), "");
}

}  // namespace
}  // namespace entrytest
