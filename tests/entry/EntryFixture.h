#pragma once

#include <memory>
#include <string>

#include "app/entry/TQEntryStoryboard.h"
#include "app/shell/AppDelegate.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/ui/alert/AlertView.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/Storyboard.h"
#include "platform/ui/input/KeyboardTester.h"
#include "tests/app/AppTest.h"

namespace entrytest {

// The backend stand-in, the app's window with a screen on a navigation stack, and readers for
// what the person sees: the newest toast on a view and the front alert.
class EntryTest : public apptest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        registerEntryStoryboard();
    }

    // The app started by its delegate (the window, the storyboards, the silent sign-in).
    void launchApp() {
        delegate = std::make_shared<AppDelegate>();
        ui::Application::shared()->setDelegate(delegate);
        ui::Application::shared()->launch();
        runFor(1);
    }

    template <class T>
    std::shared_ptr<T> showOnStack(const std::string& storyboard = "TQEntry") {
        auto vc = ui::Storyboard::named(storyboard).value->template instantiate<T>();
        EXPECT_TRUE(vc);
        if (!delegate) launchApp();
        nav = ui::NavigationController::withRoot(vc);
        delegate->window()->setRootViewController(nav);
        runFor(1);
        return vc;
    }

    // The text of the newest toast on the view (or the window's), empty when none.
    static std::string toast(const std::shared_ptr<ui::View>& view) {
        std::string text;
        for (const auto& hud : kinds::ProgressHud::all(view))
            if (!hud->labelText().empty()) text = hud->labelText();
        return text;
    }
    std::string windowToast() const { return toast(delegate->window()); }

    static std::shared_ptr<ui::AlertView> frontAlert() {
        auto alerts = ui::AlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }
    static void dismissAlerts() {
        for (auto& a : ui::AlertView::visibleAlerts()) a->dismissWithClickedButtonIndex(0, false);
    }

    static void typeInto(const std::shared_ptr<ui::TextField>& field, const std::string& text) {
        field->becomeFirstResponder();
        field->setText("");
        if (!text.empty()) ui::KeyboardTester::type(text);
    }

    std::string rootStoryboard() const {
        auto root = delegate && delegate->window() ? delegate->window()->rootViewController() : nullptr;
        return root && root->storyboard() ? root->storyboard()->name() : std::string();
    }

    std::shared_ptr<AppDelegate> delegate;
    std::shared_ptr<ui::NavigationController> nav;
};

}  // namespace entrytest
