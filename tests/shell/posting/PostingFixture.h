#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/activity/ActivityStoryboards.h"
#include "app/service/TQShareFunction.h"
#include "app/shell/ShellStoryboards.h"
#include "app/shell/TQMainTabBarViewController.h"
#include "app/shell/TQPopupView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/controller/Storyboard.h"
#include "platform/ui/view/Window.h"
#include "tests/app/AppTest.h"
#include "tools/backend/SampleContent.h"

namespace postingtest {

// A composer delegate that records what it is handed and asked for.
class RecordingDelegate : public TQPopupViewDelegate {
public:
    std::vector<TQActivityObject> activities;
    std::vector<TQChannelObject> channels;
    int libraryRequests = 0, cameraRequests = 0;
    void textViewFinishEdited(const TQActivityObject& o) override { activities.push_back(o); }
    void textFieldFinishEdited(const TQChannelObject& o) override { channels.push_back(o); }
    bool respondsToGoPhotoLibrary() const override { return true; }
    void goPhotoLibraryByPopupView() override { ++libraryRequests; }
    bool respondsToUseCamera() const override { return true; }
    void useCameraByPopupView() override { ++cameraRequests; }
};

// The backend, a signed-in user, the main window on screen and the guide already seen (tests
// of the guide clear the flag).
class PostingTest : public apptest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        me = signUp("poster");
        window = std::make_shared<ui::Window>(ui::Screen::mainScreen()->bounds());
        window->makeKeyAndVisible();
        fnd::UserDefaults::standard()->set(TQPopupView::kGuideShownKey, true);
    }

    // The main screens on the window over a sample feed of three users' posts, settled; null
    // (with the failure reported) when the sample or the storyboard could not be made.
    std::shared_ptr<TQMainTabBarViewController> mainScreensOverSampleFeed() {
        std::ostringstream log;
        backendcli::SampleContentReport sample;
        if (auto error = backendcli::makeSampleContent(service, 3, log, &sample)) {
            ADD_FAILURE() << error->description << "\n" << log.str();
            return nullptr;
        }
        registerActivityStoryboards();
        registerShellStoryboards();
        auto tabs = std::dynamic_pointer_cast<TQMainTabBarViewController>(
            ui::Storyboard::named("Main").value->instantiateInitialViewController().value);
        EXPECT_TRUE(tabs);
        if (!tabs) return nullptr;
        window->setRootViewController(tabs);
        runFor(3);
        return tabs;
    }

    std::shared_ptr<TQPopupView> present(int64_t category, std::shared_ptr<TQChannel> channel = nullptr) {
        auto popup = TQPopupView::make(category);
        popup->setDelegate(delegate);
        if (channel) popup->setToChannel(channel);
        popup->presentPopupViewAnimation(true);
        runFor(0.5);
        return popup;
    }

    // The texts of the toasts over a view.
    static std::vector<std::string> toasts(const std::shared_ptr<ui::View>& view) {
        std::vector<std::string> out;
        if (!view) return out;
        for (auto& sub : view->subviews())
            if (auto hud = std::dynamic_pointer_cast<kinds::ProgressHud>(sub)) out.push_back(hud->labelText());
        return out;
    }

    std::shared_ptr<backend::BackendUser> me;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

}  // namespace postingtest
