#pragma once

#include "platform/foundation/Error.h"
#include <memory>

#include "platform/foundation/Value.h"

namespace ui {

class Application;
class Window;

// The application's life-cycle and remote-notification callbacks; each does nothing unless
// the delegate overrides it.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    // The application's main window, when the delegate keeps one.
    virtual std::shared_ptr<Window> window() const { return nullptr; }

    virtual bool didFinishLaunchingWithOptions(Application&, const fnd::Dictionary& /*options*/) { return true; }
    virtual void willResignActive(Application&) {}
    virtual void didBecomeActive(Application&) {}
    virtual void didEnterBackground(Application&) {}
    virtual void willEnterForeground(Application&) {}
    virtual void willTerminate(Application&) {}
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(Application&, const fnd::Data& /*token*/) {}
    virtual void didFailToRegisterForRemoteNotificationsWithError(Application&, const fnd::Error& /*error*/) {}
    virtual void didReceiveRemoteNotification(Application&, const fnd::Dictionary& /*userInfo*/) {}
};

}  // namespace ui
