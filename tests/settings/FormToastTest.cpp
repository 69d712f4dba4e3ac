// A form's toasts leave its controls in sight: in the middle of the screen they covered the
// buttons that follow the fields (half of 绑定, the login's links, the quick start's Next).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/entry/TQEntryLoginViewController.h"
#include "app/entry/TQEntryQuickViewController.h"
#include "app/entry/TQEntryResetPWDViewController.h"
#include "app/settings/TQSettingPhoneViewController.h"
#include "app/settings/TQSettingStoryboard.h"
#include "app/shell/TQAccountPassword.h"
#include "platform/backend/service/Service.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/entry/EntryFixture.h"

namespace entrytest {
namespace {

// Two finders look at the live view tree, so they have to be called after a case has run and while
// its toast is still up.
class FormToastTest : public EntryTest {
protected:
    void SetUp() override {
        EntryTest::SetUp();
        registerSettingStoryboard();
    }

    // Every control on show under `view`, in window coordinates.
    std::vector<ui::Rect> controlsIn(const std::shared_ptr<ui::View>& view) {
        std::vector<ui::Rect> found;
        // The walk is held in a std::function because it calls itself by name, which a plain auto
        // lambda cannot do.
        std::function<void(const std::shared_ptr<ui::View>&)> walk = [&](const std::shared_ptr<ui::View>& v) {
            // A hidden or fully transparent view ends the walk there, so a control inside a hidden
            // container is left out even if it is not hidden itself.
            if (v->isHidden() || v->alpha() <= 0) return;
            if (v->isControl()) found.push_back(v->convertRectToView(v->bounds(), delegate->window()));
            for (const auto& sub : v->subviews()) walk(sub);
        };
        walk(view);
        return found;
    }

    // The newest toast on `view` and its bezel in window coordinates.
    std::shared_ptr<kinds::ProgressHud> newestToast(const std::shared_ptr<ui::View>& view) {
        // Stays null when no toast has text. Otherwise the last one with text in list order wins,
        // so a progress display without a label is passed over.
        std::shared_ptr<kinds::ProgressHud> newest;
        for (const auto& hud : kinds::ProgressHud::all(view))
            if (!hud->labelText().empty()) newest = hud;
        return newest;
    }
};

TEST_F(FormToastTest, ToastsLeaveTheFormsControlsAndKeyboardInSight) {
    // The account exists only to occupy its nickname for the quick start case; signing out at once
    // keeps it from being the current user when the cases begin.
    signUp("taken");  // its nickname is "taken的昵称"
    backend::BackendUser::logOut();
    struct Case {
        const char* name;
        const char* toast;
        // Opens the form, fills it and taps its button; answers the screen's view and its button.
        std::function<std::pair<std::shared_ptr<ui::View>, std::shared_ptr<ui::Button>>()> run;
    };
    // The lambdas run one by one in the loop below, not while the table is built, so each case
    // meets the state the one before it left.
    const Case cases[] = {
        {"phone binding", "密码至少6位",
         [&] {
             auto user = signUp("me");
             // The start-up signs the current user in again with the stored password, so it has to
             // be the one the account was made with.
             TQAccountPassword::setPassword(user->username(), "secret-me");
             auto phone = showOnStack<TQSettingPhoneViewController>("TQSetting");
             typeInto(phone->phoneTextField(), "13812345678");
             EXPECT_TRUE(ui::TouchSimulator::tap(phone->fetchCodeButton()));
             // The request needs time to finish before the sent code can be read from the service.
             runFor(0.5);
             typeInto(phone->codeTextField(), service->latestSmsCode("13812345678").value_or(""));
             // Five characters, one short of the six required, so the form refuses the password
             // and the toast appears with the form still showing.
             typeInto(phone->passwordTextField(), "12345");
             // The loop checks the keyboard only if it is visible; this line makes sure that at
             // least this case really gets there.
             EXPECT_TRUE(ui::Keyboard::shared()->isVisible()) << "typed on the keyboard";
             EXPECT_TRUE(ui::TouchSimulator::tap(phone->submitButton()));
             return std::pair{phone->view(), phone->submitButton()};
         }},
        {"password reset", "密码至少6位",
         [&] {
             auto reset = showOnStack<TQEntryResetPWDViewController>();
             typeInto(reset->phoneTextField(), "13812345678");
             // No code was asked for, so this one is made up; the expected toast is about the
             // password's length, not the code.
             typeInto(reset->codeTextField(), "123456");
             typeInto(reset->passwordTextField(), "12345");
             EXPECT_TRUE(ui::TouchSimulator::tap(reset->submitButton()));
             return std::pair{reset->view(), reset->submitButton()};
         }},
        {"login by number", "手机号未注册",
         [&] {
             auto login = showOnStack<TQEntryLoginViewController>();
             // No account in this test has this number, which is what brings up the expected
             // toast.
             typeInto(login->mobilephoneTextField(), "13900000000");
             typeInto(login->passwordTextField(), "secret");
             EXPECT_TRUE(ui::TouchSimulator::tap(login->loginButton()));
             return std::pair{login->view(), login->loginButton()};
         }},
        {"quick start", "昵称已被占用",
         [&] {
             auto quick = showOnStack<TQEntryQuickViewController>();
             typeInto(quick->nameField(), "taken的昵称");
             EXPECT_TRUE(ui::TouchSimulator::tap(quick->selectMaleButton()));
             EXPECT_TRUE(ui::TouchSimulator::tap(quick->nextButton()));
             return std::pair{quick->view(), quick->nextButton()};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [view, button] = c.run();
        runFor(0.5);
        auto toast = newestToast(view);
        ASSERT_TRUE(toast);
        EXPECT_EQ(toast->labelText(), c.toast);
        // The bezel is given in the toast's own coordinates, so it is converted to the window's,
        // like the frames it is compared with.
        const ui::Rect bezel = toast->convertRectToView(toast->bezelRect(), delegate->window());
        // Checked apart from the list below, which would leave the button out if it were hidden or
        // faded.
        EXPECT_FALSE(bezel.intersects(button->convertRectToView(button->bounds(), delegate->window())));
        for (const ui::Rect& frame : controlsIn(view))
            EXPECT_FALSE(bezel.intersects(frame)) << "a control from y " << frame.minY() << " to " << frame.maxY();
        auto keyboard = ui::Keyboard::shared();
        if (keyboard->isVisible()) {
            EXPECT_FALSE(bezel.intersects(keyboard->shownFrame())) << "under the keyboard from " << keyboard->shownFrame().minY() << ", toast " << bezel.minY() << " to " << bezel.maxY();
        }
        // Clipping to the window shrinks a box that sticks out: one 100 high starting at y 500 on
        // a 568 high screen would keep only 68. An equal size therefore means that it lies wholly
        // inside.
        EXPECT_TRUE(delegate->window()->bounds().intersection(bezel).size == bezel.size) << "on the screen";
        // Toast, keyboard and signed-in user are cleared in turn, so that the next case does not
        // measure leftovers.
        runFor(3);
        view->endEditing(true);
        runFor(0.5);
        backend::BackendUser::logOut();
    }
}

}  // namespace
}  // namespace entrytest
