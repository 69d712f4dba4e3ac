#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/ui/app/ApplicationDelegate.h"

namespace ui {

class Window;

enum RemoteNotificationType : uint32_t {
    RemoteNotificationTypeNone = 0,
    RemoteNotificationTypeBadge = 1u << 0,
    RemoteNotificationTypeSound = 1u << 1,
    RemoteNotificationTypeAlert = 1u << 2,
};

enum class ApplicationState { Active, Inactive, Background };

// The running application: its windows, its delegate, and the bits of system state an app
// touches (badge, status bar activity flag, URLs handed to the system, push registration).
class Application {
public:
    static std::shared_ptr<Application> shared();

    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> d) { delegate_ = std::move(d); }

    // ---- windows ----
    // Visible windows, back to front: by level, then in the order they were shown.
    std::vector<std::shared_ptr<Window>> windows() const;
    std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
    void addWindow(const std::shared_ptr<Window>& window);
    // Takes a window off the screen; the key status moves to the frontmost normal window left.
    void removeWindow(const std::shared_ptr<Window>& window);
    void setKeyWindow(const std::shared_ptr<Window>& window);
    void windowLevelChanged() {}
    // The frontmost window with a view under the point (screen coordinates).
    std::shared_ptr<Window> windowForPoint(double x, double y) const;

    // ---- life cycle (driven by the simulator and tests) ----
    ApplicationState applicationState() const { return state_; }
    bool launch(const fnd::Dictionary& options = {});
    void resignActive();
    void becomeActive();
    void enterBackground();
    void enterForeground();
    void terminate();

    // ---- system state ----
    int64_t applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(int64_t n) { badge_ = n < 0 ? 0 : n; }
    bool isNetworkActivityIndicatorVisible() const { return networkActivity_; }
    void setNetworkActivityIndicatorVisible(bool v) { networkActivity_ = v; }
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool h) { statusBarHidden_ = h; }

    // Handing a URL to the system is recorded; the simulator may show it.
    bool openURL(const std::string& url);
    bool canOpenURL(const std::string& url) const { return !url.empty(); }
    const std::vector<std::string>& openedURLs() const { return openedURLs_; }

    // ---- background tasks ----
    // Work that asks for time to finish should the application go to the background. The
    // expiry handler runs (on the main thread) when that time runs out; the task must be ended.
    using BackgroundTaskIdentifier = uint64_t;
    static constexpr BackgroundTaskIdentifier kBackgroundTaskInvalid = 0;
    BackgroundTaskIdentifier beginBackgroundTask(std::function<void()> expirationHandler);
    void endBackgroundTask(BackgroundTaskIdentifier identifier);
    size_t openBackgroundTaskCount() const;
    // The simulator or a test lets the background time run out: every open task's handler runs.
    void expireBackgroundTasks();

    // ---- remote notifications ----
    // The delegate hears of the device token (or the error) on the next run-loop turn.
    void registerForRemoteNotificationTypes(uint32_t types);
    void unregisterForRemoteNotifications() { remoteTypes_ = RemoteNotificationTypeNone; }
    uint32_t enabledRemoteNotificationTypes() const { return remoteTypes_; }
    bool isRegisteredForRemoteNotifications() const { return remoteTypes_ != RemoteNotificationTypeNone; }
    // Test and simulator controls: the token handed out, or an error instead.
    const fnd::Data& deviceToken() const { return deviceToken_; }
    void setDeviceToken(fnd::Data token) { deviceToken_ = std::move(token); }
    void setRemoteRegistrationError(std::optional<fnd::Error> error) { registrationError_ = std::move(error); }
    // A push arrives: the delegate's didReceiveRemoteNotification runs.
    void receiveRemoteNotification(const fnd::Dictionary& userInfo);

    Application();

private:
    std::shared_ptr<ApplicationDelegate> delegate_;
    std::vector<std::shared_ptr<Window>> windows_;
    std::weak_ptr<Window> keyWindow_;
    ApplicationState state_ = ApplicationState::Inactive;
    int64_t badge_ = 0;
    bool networkActivity_ = false;
    bool statusBarHidden_ = false;
    std::vector<std::string> openedURLs_;
    uint32_t remoteTypes_ = RemoteNotificationTypeNone;
    fnd::Data deviceToken_;
    std::optional<fnd::Error> registrationError_;
    mutable std::mutex tasksMutex_;
    BackgroundTaskIdentifier lastTask_ = kBackgroundTaskInvalid;
    std::map<BackgroundTaskIdentifier, std::function<void()>> backgroundTasks_;
};

}  // namespace ui
