#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/app/ApplicationDelegate.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/view/Window.h"

class CDIM;
class TQLocationManager;

// Starts the application: backend, server clock, online parameters, record classes, push
// registration, chat service, then the silent sign-in ending in the main screens ("Main") or
// the entry screens ("TQEntry"). Reacts to pushes and, until the conversation list takes
// over, to received chat messages.
class AppDelegate : public ui::ApplicationDelegate, public std::enable_shared_from_this<AppDelegate> {
public:
    static constexpr const char* kUserFirstChat = "userFirstChat";
    static constexpr uint32_t kReceivedMessageSound = 1007;
    // Reopening a failed messaging connection: 1 s, doubling up to a minute.
    static constexpr double kReopenFirstDelay = 1;
    static constexpr double kReopenMaxDelay = 60;

    AppDelegate();
    ~AppDelegate() override;

    // The application's delegate when it is one of these (entry and settings screens call it).
    static std::shared_ptr<AppDelegate> shared();

    std::shared_ptr<ui::Window> window() const override { return window_; }
    const std::shared_ptr<CDIM>& im() const { return im_; }
    std::shared_ptr<ui::NavigationController> thirdTabBarVC() const { return thirdTabBarVC_; }
    const std::shared_ptr<TQLocationManager>& locationManager() const { return locationManager_; }

    bool didFinishLaunchingWithOptions(ui::Application& app, const fnd::Dictionary& options) override;
    void willResignActive(ui::Application& app) override;
    void didBecomeActive(ui::Application& app) override;
    void didRegisterForRemoteNotificationsWithDeviceToken(ui::Application& app, const fnd::Data& token) override;
    void didReceiveRemoteNotification(ui::Application& app, const fnd::Dictionary& userInfo) override;

    void toMain();
    void toLogin();
    // The start-up's sign-in to an account of this device: a log-in with the user name and
    // the account's keychain password. False when there is no stored password or the log-in
    // fails (no error is shown).
    static bool logInWithKeychainPassword(const std::string& username);
    void chatSocketInit();
    void getOnlineParam();
    void lumoRegisterSubclass();
    void receiveMessage(const fnd::Notification& notification);
    // Always queued on the main queue, never inline.
    void setInstallationBadgeValue();
    void removeChatObserver();
    // Reads the installation again in the background: pushes that came while the app was not
    // running raised only the server's badge. Then the tab badge and the list follow.
    void refreshInstallationBadge();
    // The installation's badge on the chat tab, and the conversation list again when it shows.
    void showInstallationBadge();

    // The wait before the next reopen of the messaging connection (for tests).
    double nextReopenDelay() const { return reopenDelay_; }

private:
    void silentSignIn();
    void signInCurrentUser();
    void signInDeviceAccount();
    void reloadSkillProperty();
    void cancelReopen();

    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<CDIM> im_;
    std::shared_ptr<ui::NavigationController> thirdTabBarVC_;
    std::shared_ptr<TQLocationManager> locationManager_;
    bool observingMessages_ = false;
    double reopenDelay_ = kReopenFirstDelay;
    uint64_t reopenTimer_ = 0;
    uint64_t socketGeneration_ = 0;
};
