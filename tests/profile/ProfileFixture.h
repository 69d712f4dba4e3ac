#pragma once

#include <memory>
#include <string>

#include "app/activity/ActivityStoryboards.h"
#include "app/model/TQActivityObject.h"
#include "app/model/TQCustomUser.h"
#include "app/profile/ProfileStoryboards.h"
#include "app/profile/TQActivityPages.h"
#include "app/profile/TQCountdownText.h"
#include "app/profile/TQProfileMotion.h"
#include "app/profile/TQProfileViewController.h"
#include "app/service/TQNetworkAction.h"
#include "app/service/TQShareFunction.h"
#include "app/service/TQShareParam.h"
#include "app/service/YVTimeSystem.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/kinds/image/RemoteImageView.h"
#include "platform/kinds/refresh/PullToRefresh.h"
#include "platform/ui/alert/AlertView.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/view/Window.h"
#include "tests/app/AppTest.h"

namespace profiletest {

// The backend stand-in with its seeded catalogue, the signed-in user "me", the server clock
// (with its time unless asked otherwise) and a key window to show the screens in.
class ProfileTest : public apptest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        registerActivityStoryboards();
        registerProfileStoryboards();
        window = std::make_shared<ui::Window>(ui::Screen::mainScreen()->bounds());
        window->makeKeyAndVisible();
        me = signUp("me");
    }

    // The server clock; without a time it cannot reach the service's base URL.
    void startClock(bool withTime = true) {
        baseUrl = fnd::Settings::shared()->get("backend_base_url");
        if (!withTime) fnd::Settings::shared()->set("backend_base_url", "https://clock.invalid");
        clock = YVTimeSystem::sharedInstance();
        if (withTime)
            ASSERT_TRUE(runUntil([&] { return clock->curDateStr().has_value(); }, 5));
        else
            runFor(1);
    }

    // The seeded catalogue loaded as the start-up loads it; `empty` leaves it without cards.
    void loadCatalogue(bool empty = false) {
        auto functions = TQShareFunction::defaultFunc();
        runUntil([&] { return !functions->isFetchingCardConfig(); });
        if (empty) TQShareParam::shareInstance()->setCardConfigArray({});
        ASSERT_EQ(TQShareParam::shareInstance()->cardConfigArray().empty(), empty);
    }

    // A stored time `seconds` from the server's now.
    std::string serverTimeIn(double seconds) const {
        return clock->getDateString(fnd::Date{clock->curDate()->seconds + seconds}, YVTimeSystem::kStyleDateTime);
    }

    void guideSeen() {
        fnd::UserDefaults::standard()->set(TQProfileViewController::kGuideFlag, fnd::Value(true));
    }

    // The own profile as the fourth tab shows it: the root of a navigation stack.
    std::shared_ptr<TQProfileViewController> openOwn() {
        own = std::make_shared<TQProfileViewController>();
        window->setRootViewController(ui::NavigationController::withRoot(own));
        runFor(1);
        return own;
    }

    // The user as the backend has it.
    TQCustomUser stored() {
        auto found = backend::BackendQuery::userQuery().getObjectWithId(me->objectId());
        return TQCustomUser(std::dynamic_pointer_cast<backend::BackendUser>(found.value));
    }

    // The text of the newest toast on the view.
    static std::string toast(const std::shared_ptr<ui::View>& view) {
        std::string text;
        for (const auto& hud : kinds::ProgressHud::all(view))
            if (!hud->labelText().empty()) text = hud->labelText();
        return text;
    }

    static std::shared_ptr<ui::AlertView> frontAlert() {
        auto alerts = ui::AlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }

    // An activity posted by the signed-in user of `client` (the default client when none).
    std::shared_ptr<TQActivity> post(const std::string& text, int64_t special = 0,
                                     std::shared_ptr<backend::Client> client = nullptr) {
        TQActivityObject object;
        object.setActivityContent(text);
        object.setImageType(1);
        object.setSpecialType(special);
        bool done = false;
        std::shared_ptr<TQActivity> result;
        TQNetworkAction(std::move(client)).createActivityWithActivityObject(object, [&](std::shared_ptr<TQActivity> a, fnd::MaybeError) {
            result = a;
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }, 10));
        EXPECT_TRUE(result);
        runFor(1);  // distinct creation times
        return result;
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<backend::BackendUser> me;
    std::shared_ptr<YVTimeSystem> clock;
    std::string baseUrl;
    std::shared_ptr<TQProfileViewController> own;
};

}  // namespace profiletest
