/*
 * Turns one folder into a running simulated phone and shuts it down again. prepare() points the
 * process-wide settings and environment at the folder, launch() starts the backend, the
 * storyboards and then the application, and terminate() undoes this in a fixed order. Settings,
 * run loop, application and singletons are shared by the whole process, so the order of calls
 * matters: prepare() must come before anything reads those paths.
 */
#include "servercode/AppServerCode.h"
#include "tools/phone/Device.h"

#include <cstdlib>
#include <filesystem>

#include "app/activity/ActivityStoryboards.h"
#include "app/channel/ChannelStoryboards.h"
#include "app/chat/ChatStoryboards.h"
#include "app/entry/TQEntryStoryboard.h"
#include "app/profile/ProfileStoryboards.h"
#include "app/settings/TQSettingStoryboard.h"
#include "app/shell/AppDelegate.h"
#include "platform/backend/embedded/EmbeddedBackend.h"
#include "platform/backend/sdk/Client.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Singletons.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/photos/PhotoLibrary.h"
#include "platform/ui/app/Application.h"

namespace phone {

// Ask before prepare(), which repoints "data_folder" at the device's own data subfolder; asked
// later, the answer would lie inside the device.
std::string Device::defaultFolder() {
    return fnd::paths::join(fnd::Settings::shared()->path("data_folder"), "phone-1");
}

Device::Device(std::string folder) : folder_(std::move(folder)) {}

Device::~Device() { terminate(); }

std::string Device::name() const {
    auto name = std::filesystem::path(folder_).lexically_normal().filename().string();
    // A trailing slash leaves filename() empty: for "/tmp/phone-1/" the parent path is
    // "/tmp/phone-1", whose last part gives "phone-1".
    if (name.empty()) name = std::filesystem::path(folder_).lexically_normal().parent_path().filename().string();
    return name;
}

fnd::MaybeError Device::prepare() {
    std::error_code ec;
    // Made absolute so that a later change of working directory does not move the device.
    folder_ = std::filesystem::absolute(folder_, ec).lexically_normal().string();
    // Normalising keeps a trailing slash, so "/tmp/phone-1/" becomes "/tmp/phone-1"; the length
    // check leaves the root "/" alone.
    if (!folder_.empty() && folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
    if (auto e = fnd::paths::ensureDirectory(folder_, 0700)) return e;
    struct Place {
        const char* key;
        const char* env;
        const char* sub;
    };
    const Place places[] = {{"app_home", "APP_APP_HOME", "home"},
                            {"data_folder", "APP_DATA_FOLDER", "data"},
                            {"keychain_folder", "APP_KEYCHAIN_FOLDER", "keychain"}};
    auto settings = fnd::Settings::shared();
    for (const auto& p : places) {
        std::string path = fnd::paths::join(folder_, p.sub);
        if (auto e = fnd::paths::ensureDirectory(path, 0700)) return e;
        // Through the environment too, so settings made again later still point here.
        ::setenv(p.env, path.c_str(), 1);
        // The environment alone would not reach the settings object that already exists, so it is
        // updated too.
        settings->set(p.key, path);
    }
    // The device's own photo library, holding the sample photos when the device is new.
    if (settings->get("photo_library").empty()) {
        std::string photos = fnd::paths::join(folder_, "photos");
        if (auto e = media::PhotoLibrary::prepareDeviceLibrary(photos)) return e;
        ::setenv("APP_PHOTO_LIBRARY", photos.c_str(), 1);
        // Set only when nothing was configured, so a photo library chosen by the user stays in
        // use.
        settings->set("photo_library", photos);
    }
    return std::nullopt;
}

void Device::launch() {
    fnd::RunLoop::main().adoptCurrentThread();
    // The embedded service starts before the app, with the app's server side, unless the
    // device uses a served one.
    if (fnd::Settings::shared()->get("backend_url").empty()) {
        // The server code has to be in place before embeddedService() is called.
        backend::setEmbeddedServerCode(servercode::appServerCode());
        backend::embeddedService();
    }
    // The device's push channel: a push for this installation reaches the running app.
    backend::Client::defaultClient()->setRemoteNotificationHandler(
        [](const fnd::Dictionary& payload) { ui::Application::shared()->receiveRemoteNotification(payload); });
    // The app's own storyboards, before the start-up decides which one to show.
    registerEntryStoryboard();
    registerSettingStoryboard();
    registerActivityStoryboards();
    registerChannelStoryboards();
    registerProfileStoryboards();
    registerChatStoryboards();
    delegate_ = std::make_shared<AppDelegate>();
    auto app = ui::Application::shared();
    app->setDelegate(delegate_);
    // Set before the application starts, so terminate() still does its work if it is called while
    // launch() is under way.
    launched_ = true;
    app->launch();
    settle();
}

void Device::settle() { fnd::RunLoop::main().runFor(0); }

// Also called by the destructor, so it does nothing before a launch or on a second call.
// terminated_ is set first, which makes a nested call return at once.
void Device::terminate() {
    if (!launched_ || terminated_) return;
    terminated_ = true;
    auto app = ui::Application::shared();
    app->terminate();
    // Work queued by the application's termination runs here, before the preferences are written.
    settle();
    fnd::UserDefaults::standard()->synchronize();
    app->setDelegate(nullptr);
    delegate_.reset();
    // Last, because the steps above still use the shared application and preferences.
    fnd::Singletons::reset();
}

}  // namespace phone
