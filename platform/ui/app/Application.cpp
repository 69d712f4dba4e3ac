/*
 * Keeps the app's windows, key window and life-cycle state, and tells the delegate when that state
 * changes. windows_ holds the order in which windows were added; windows() sorts a copy by level,
 * and hit testing and the choice of a new key window walk that copy from the front. A new state is
 * stored before the matching delegate callback runs, so the callback reads the new value. The
 * background task table is the one part guarded by a mutex.
 */
#include "platform/ui/app/Application.h"

#include <algorithm>

#include "platform/foundation/Crypto.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Singletons.h"
#include "platform/ui/view/Window.h"

namespace ui {

std::shared_ptr<Application> Application::shared() { return fnd::Singletons::shared<Application>(); }

Application::Application() {
    // Stands in for the token the push service would hand this device.
    deviceToken_ = fnd::crypto::randomBytes(32).value_or(fnd::Data(32, 0));
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
    auto out = windows_;
    // The sort must be stable: windows on the same level keep their order in windows_, so the one
    // added last stays in front.
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->windowLevel() < b->windowLevel(); });
    return out;
}

void Application::addWindow(const std::shared_ptr<Window>& window) {
    if (!window) return;
    // Erasing first keeps a window in the list once and moves one that is added again to the end,
    // in front of others on its level.
    std::erase(windows_, window);
    windows_.push_back(window);
}

void Application::removeWindow(const std::shared_ptr<Window>& window) {
    std::erase(windows_, window);
    if (keyWindow() != window) return;
    // Cleared before the callbacks, so setKeyWindow below finds no old key window and does not
    // make this one resign a second time.
    keyWindow_.reset();
    if (window) window->resignKeyWindow();
    auto ordered = windows();
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
        if (!(*it)->isHidden() && (*it)->windowLevel() <= WindowLevelNormal) {
            setKeyWindow(*it);
            return;
        }
    }
    // With no visible window at or below the normal level, the frontmost one left takes over, even
    // if it is hidden or on a higher level.
    if (!ordered.empty()) setKeyWindow(ordered.back());
}

void Application::setKeyWindow(const std::shared_ptr<Window>& window) {
    auto old = keyWindow();
    if (old == window) return;
    // Stored before either callback, so a window that asks for keyWindow() while resigning or
    // becoming key gets the new answer. A null window just clears the key status.
    keyWindow_ = window;
    if (old) old->resignKeyWindow();
    if (window) {
        addWindow(window);
        window->becomeKeyWindow();
    }
}

std::shared_ptr<Window> Application::windowForPoint(double x, double y) const {
    auto ordered = windows();
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
        auto& w = *it;
        if (w->isHidden()) continue;
        // Moves the screen point into the window's own coordinates: for a window at (0, 20), the
        // point (10, 50) becomes (10, 30).
        Point local{x - w->frame().x(), y - w->frame().y()};
        if (w->hitTest(local, nullptr)) return w;
    }
    return nullptr;
}

bool Application::launch(const fnd::Dictionary& options) {
    auto d = delegate_;
    bool ok = d ? d->didFinishLaunchingWithOptions(*this, options) : true;
    // Activation follows the launch callback whatever it returned; the result only goes back to
    // the caller.
    becomeActive();
    return ok;
}

void Application::resignActive() {
    if (state_ != ApplicationState::Active) return;
    state_ = ApplicationState::Inactive;
    if (auto d = delegate_) d->willResignActive(*this);
}

void Application::becomeActive() {
    if (state_ == ApplicationState::Active) return;
    state_ = ApplicationState::Active;
    if (auto d = delegate_) d->didBecomeActive(*this);
}

void Application::enterBackground() {
    if (state_ == ApplicationState::Background) return;
    // An active app first becomes inactive, so the delegate hears willResignActive before
    // didEnterBackground. From Inactive this call does nothing.
    resignActive();
    state_ = ApplicationState::Background;
    if (auto d = delegate_) d->didEnterBackground(*this);
}

void Application::enterForeground() {
    if (state_ != ApplicationState::Background) return;
    state_ = ApplicationState::Inactive;
    if (auto d = delegate_) d->willEnterForeground(*this);
    becomeActive();
}

void Application::terminate() {
    if (auto d = delegate_) d->willTerminate(*this);
}

bool Application::openURL(const std::string& url) {
    if (!canOpenURL(url)) return false;
    openedURLs_.push_back(url);
    return true;
}

void Application::registerForRemoteNotificationTypes(uint32_t types) {
    std::weak_ptr<Application> weak = shared();
    // Posting lets this call return before the delegate hears the outcome. The delegate, the error
    // and the token are read when the task runs, so values set before then still count.
    fnd::RunLoop::main().post([weak, types] {
        auto self = weak.lock();
        if (!self) return;
        auto d = self->delegate_;
        if (self->registrationError_) {
            if (d) d->didFailToRegisterForRemoteNotificationsWithError(*self, *self->registrationError_);
            return;
        }
        self->remoteTypes_ = types;
        if (d) d->didRegisterForRemoteNotificationsWithDeviceToken(*self, self->deviceToken_);
    });
}

void Application::receiveRemoteNotification(const fnd::Dictionary& userInfo) {
    if (auto d = delegate_) d->didReceiveRemoteNotification(*this, userInfo);
}

}  // namespace ui

namespace ui {

Application::BackgroundTaskIdentifier Application::beginBackgroundTask(std::function<void()> expirationHandler) {
    std::lock_guard lock(tasksMutex_);
    // Counts up from kBackgroundTaskInvalid, so the first identifier is 1 and 0 stays free to mean
    // no task.
    BackgroundTaskIdentifier id = ++lastTask_;
    backgroundTasks_[id] = std::move(expirationHandler);
    return id;
}

void Application::endBackgroundTask(BackgroundTaskIdentifier identifier) {
    std::lock_guard lock(tasksMutex_);
    backgroundTasks_.erase(identifier);
}

size_t Application::openBackgroundTaskCount() const {
    std::lock_guard lock(tasksMutex_);
    return backgroundTasks_.size();
}

void Application::expireBackgroundTasks() {
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(tasksMutex_);
        for (const auto& [id, handler] : backgroundTasks_)
            if (handler) handlers.push_back(handler);
    }
    // The handlers run after the lock is released, because one that calls endBackgroundTask takes
    // the same non-recursive mutex and would deadlock. Running a handler does not remove its task;
    // only endBackgroundTask does.
    for (const auto& handler : handlers) handler();
}

}  // namespace ui
