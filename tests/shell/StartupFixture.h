#pragma once

#include <memory>
#include <string>

#include "app/chat/room/ChatRoomStoryboard.h"
#include "app/model/TQCustomUser.h"
#include "app/model/TQSkillProperty.h"
#include "app/service/TQDeviceIdentifier.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/TQAccountPassword.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/controller/Storyboard.h"
#include "platform/ui/controller/ViewController.h"
#include "tests/app/AppTest.h"

namespace shelltest {

// The backend stand-in, the manual clock and an application to launch with the start-up's
// delegate; restarts keep the device's folders (a second run of the same installation).
class StartupTest : public apptest::AppTest {
protected:
    std::shared_ptr<AppDelegate> launch() {
        // The entry screens live in their own area; a plain scene stands in for them here.
        if (!ui::Storyboard::named("TQEntry").value) {
            auto entry = ui::Storyboard::define("TQEntry");
            entry->addScene(ui::ViewController::kClassName, [] { return std::make_shared<ui::ViewController>(); });
            entry->setInitialScene(ui::ViewController::kClassName);
        }
        // The welcome chat is prepared on the chat's own storyboard.
        if (!ui::Storyboard::named("TQChat").value) registerChatRoomStoryboard();
        delegate = std::make_shared<AppDelegate>();
        ui::Application::shared()->setDelegate(delegate);
        ui::Application::shared()->launch();
        runFor(1);
        return delegate;
    }

    // A new run of the app on this device: the old delegate ends, everything is read again.
    std::shared_ptr<AppDelegate> relaunch() {
        ui::Application::shared()->terminate();
        ui::Application::shared()->setDelegate(nullptr);
        delegate.reset();
        restartApp();
        return launch();
    }

    // The storyboard whose scene is the window's root ("Main", "TQEntry", or empty).
    std::string rootStoryboard() const {
        auto root = delegate && delegate->window() ? delegate->window()->rootViewController() : nullptr;
        return root && root->storyboard() ? root->storyboard()->name() : std::string();
    }

    // The quick start's account: the device identifier as user name, its password in the
    // keychain; still signed in on the default client.
    std::shared_ptr<backend::BackendUser> deviceAccount(bool withSkillProperty) {
        auto name = TQDeviceIdentifier::value();
        EXPECT_TRUE(name);
        auto user = backend::BackendUser::user();
        user->setUsername(*name);
        user->setPassword("pw-" + *name);
        TQCustomUser fields(user);
        fields.setNickname("快乐的熊猫");
        EXPECT_TRUE(user->signUp().ok());
        EXPECT_TRUE(TQAccountPassword::setPassword(*name, "pw-" + *name));
        if (withSkillProperty) {
            auto property = std::make_shared<TQSkillProperty>();
            property->setUserTitle("甲");
            EXPECT_TRUE(property->save().ok());
            fields.setSkillProperty(property);
            EXPECT_TRUE(user->save().ok());
        }
        return user;
    }

    std::shared_ptr<AppDelegate> delegate;
};

}  // namespace shelltest
