/*
 * Brings the application up and keeps its chat connection, badges and push handling going.
 * Start-up creates the window, sets up the backend and its services, registers for pushes and
 * messages, then tries a silent sign-in that ends in toMain() or toLogin(), which swap the
 * window's root controller. toMain() also opens the messaging connection, which retries itself
 * with growing waits until it succeeds or a newer attempt or toLogin() replaces it. The chat tab's
 * navigation controller is shared state: toMain() finds it, toLogin() drops it, and the badge code
 * does nothing without it. Asynchronous callbacks hold the delegate weakly and check that it still
 * exists.
 */
#include "app/shell/AppDelegate.h"

#include <algorithm>

#include "app/model/TQCustomUser.h"
#include "app/model/TQRecordClasses.h"
#include "app/model/TQSkillProperty.h"
#include "app/service/TQSkillPropertyLoad.h"
#include "app/service/TQDeviceIdentifier.h"
#include "app/service/TQInstallationOwner.h"
#include "app/service/TQLocationManager.h"
#include "app/service/TQShareFunction.h"
#include "app/service/TQShareParam.h"
#include "app/service/YVTimeSystem.h"
#include "app/service/chat/CDFileUrls.h"
#include "app/service/chat/CDIM.h"
#include "app/service/chat/CDIMConfig.h"
#include "app/service/chat/CDIMService.h"
#include "app/service/chat/CDNotify.h"
#include "app/shell/ShellStoryboards.h"
#include "app/shell/TQAccountPassword.h"
#include "app/shell/TQChat.h"
#include "app/shell/TQChatListScreen.h"
#include "app/shell/TQShareView.h"
#include "platform/backend/messaging/TypedMessage.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/backend/sdk/Client.h"
#include "platform/backend/sdk/OnlineParameters.h"
#include "platform/backend/sdk/PushInstallation.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/sounds/SystemSounds.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/controller/Storyboard.h"
#include "platform/ui/controller/TabBarController.h"

AppDelegate::AppDelegate() = default;

// The message observer is registered under this object's raw address, so it has to be removed
// before that address becomes invalid. The flag skips the removal when removeChatObserver() has
// already done it.
AppDelegate::~AppDelegate() {
    cancelReopen();
    if (observingMessages_) CDNotify::sharedInstance()->removeMsgObserver(this);
}

std::shared_ptr<AppDelegate> AppDelegate::shared() {
    return std::dynamic_pointer_cast<AppDelegate>(ui::Application::shared()->delegate());
}

// The window and the storyboards must be ready before the silent sign-in at the end, because
// either outcome loads a storyboard and sets it as the window's root.
bool AppDelegate::didFinishLaunchingWithOptions(ui::Application& app, const fnd::Dictionary&) {
    window_ = std::make_shared<ui::Window>();
    window_->setBackgroundColor(ui::Color::whiteColor());
    window_->makeKeyAndVisible();
    registerShellStoryboards();

    // 1. The SDK's client takes the application id and client key from the settings.
    backend::Client::defaultClient();
    // Pictures come from the backend's file store only: an avatar or photo URL that names any
    // other host (anyone can set one) is never fetched. This puts the filter on the one fetcher.
    CDFileUrls::fetcher();
    // 2. The server clock starts asking for the time.
    YVTimeSystem::sharedInstance();
    // 3. The catalogue version the last fetch of the online parameters left on the device.
    TQShareParam::shareInstance()->setVersionOfCardConfig(backend::OnlineParameters::parameterForKey("VersionOfCardConfig"));
    // 4. - 5.
    getOnlineParam();
    lumoRegisterSubclass();
    // 6.
    app.registerForRemoteNotificationTypes(ui::RemoteNotificationTypeBadge | ui::RemoteNotificationTypeSound |
                                           ui::RemoteNotificationTypeAlert);
    // 7.
    im_ = CDIM::sharedInstance();
    // weak_from_this() yields a usable pointer only when a shared_ptr owns the delegate; otherwise
    // lock() fails and messages are dropped silently.
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    CDNotify::sharedInstance()->addMsgReceiveObserver(this, [weak](const fnd::Notification& n) {
        if (auto self = weak.lock()) self->receiveMessage(n);
    });
    observingMessages_ = true;
    // 8.
    silentSignIn();
    return true;
}

// Runs after start-up has moved on. A failed fetch changes nothing here, so the catalogue version
// taken from the stored parameters stays in force.
void AppDelegate::getOnlineParam() {
    backend::OnlineParameters::fetchAllInBackground([](fnd::Dictionary params, fnd::MaybeError error) {
        if (error) return;
        tq::registerCardClass();
        TQShareParam::shareInstance()->setOnlineParamDict(std::move(params));
        TQShareFunction::defaultFunc()->carConfigInit();
    });
}

void AppDelegate::lumoRegisterSubclass() { tq::registerRecordClasses(); }

// ---- silent sign-in ----

void AppDelegate::silentSignIn() {
    if (backend::BackendUser::currentUser()) signInCurrentUser();
    else signInDeviceAccount();
}

// A remembered session alone does not open the main screens: it is dropped and rebuilt from the
// keychain password. The user name and password are read before logOut() because both are needed
// afterwards. With no stored password the user is already logged out when the entry screens
// appear.
void AppDelegate::signInCurrentUser() {
    auto user = backend::BackendUser::currentUser();
    std::string username = user->username();
    auto password = TQAccountPassword::password(username);
    backend::BackendUser::logOut();
    if (!password) return toLogin();
    auto login = backend::BackendUser::logIn(username, *password);
    if (!login.ok()) return toLogin();

    // The user is read again because the earlier pointer was taken before the log-out and does not
    // stand for the new session.
    auto current = backend::BackendUser::currentUser();
    if (!current) return toLogin();
    TQSkillPropertyLoad::forSignedInUser(current);
    toMain();
}

// Looks for an account whose user name equals the device identifier, then logs in to it with the
// keychain password. Every failure on the way, from a missing identifier to a refused log-in,
// leads to the entry screens.
void AppDelegate::signInDeviceAccount() {
    auto identifier = TQDeviceIdentifier::value();
    if (!identifier) return toLogin();
    auto found = backend::BackendQuery::userQuery()
                     .whereKeyEqualTo("username", fnd::Value(*identifier))
                     .includeKey("skillProperty")
                     .getFirstObject();
    // An empty result, or a record that is not a user, becomes null here and is handled by the
    // next check.
    auto user = std::dynamic_pointer_cast<backend::BackendUser>(found.value);
    if (!user || !logInWithKeychainPassword(user->username())) return toLogin();
    // The log-in's user is not the one looked up: its effects record is read as on every sign-in.
    TQSkillPropertyLoad::forSignedInUser(backend::BackendUser::currentUser());
    toMain();
}

bool AppDelegate::logInWithKeychainPassword(const std::string& username) {
    auto password = TQAccountPassword::password(username);
    if (!password) return false;
    return backend::BackendUser::logIn(username, *password).ok();
}

// ---- the two roots ----

void AppDelegate::toMain() {
    // A missing storyboard and one without an initial controller take the same path: the window
    // keeps its present root and the chat connection is not started.
    auto board = ui::Storyboard::named("Main");
    auto initial = board.value ? board.value->instantiateInitialViewController() : ui::Loaded<ui::ViewController>{};
    if (!initial.value) {
        fnd::Log::line("start-up: the storyboard \"Main\" has no initial controller");
        return;
    }
    // Cleared first so that badge updates cannot reach a tab of an earlier main screen. It is set
    // again only when the root is a tab bar controller with at least three tabs whose third is a
    // navigation controller.
    thirdTabBarVC_.reset();
    if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(initial.value)) {
        tabs->view();
        if (tabs->viewControllers().size() > 2)
            thirdTabBarVC_ = std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers()[2]);
    }
    window_->setRootViewController(initial.value);
    // The badge known on the device is queued for display first; the background refresh then
    // corrects it from the server.
    chatSocketInit();
    setInstallationBadgeValue();
    refreshInstallationBadge();

    auto defaults = fnd::UserDefaults::standard();
    // The welcome chat is opened at most once per set of user defaults. The flag is stored even
    // when no welcome account is configured, so adding one later does not open the chat on a
    // device that has already passed here.
    if (!defaults->boolValue(kUserFirstChat)) {
        std::string welcome = fnd::Settings::shared()->get("welcome_account_id");
        if (!welcome.empty()) {
            auto chat = std::make_shared<TQChat>();
            chat->setToChatUserId(welcome);
            chat->goToChatView(nullptr, false);
        }
        defaults->set(kUserFirstChat, fnd::Value(true));
        defaults->synchronize();
    }
}

void AppDelegate::toLogin() {
    // A signed-out device stops reopening the messaging connection.
    cancelReopen();
    // Cancelling the timer is not enough, since an open still in flight could fail later and
    // schedule another one. Raising the generation makes its callback return early.
    ++socketGeneration_;
    thirdTabBarVC_.reset();
    auto board = ui::Storyboard::named("TQEntry");
    auto initial = board.value ? board.value->instantiateInitialViewController() : ui::Loaded<ui::ViewController>{};
    if (!initial.value) {
        fnd::Log::line("start-up: the storyboard \"TQEntry\" has no initial controller");
        return;
    }
    window_->setRootViewController(initial.value);
}

// ---- messaging connection ----

void AppDelegate::cancelReopen() {
    // Zero means that no reopen is pending, which makes repeated calls harmless.
    if (reopenTimer_) fnd::RunLoop::main().cancel(reopenTimer_);
    reopenTimer_ = 0;
}

// Also serves as the retry itself. Cancelling first means a direct call replaces a waiting reopen
// instead of running beside it.
void AppDelegate::chatSocketInit() {
    cancelReopen();
    CDIMConfig::config()->setUserDelegate(CDIMService::shareInstance());
    auto user = backend::BackendUser::currentUser();
    if (!user || !im_) return;
    // Each attempt remembers its own number. If attempt 4 is pending when a second call starts
    // attempt 5, the late answer to 4 no longer matches and cannot reset the delay or start a
    // timer.
    uint64_t generation = ++socketGeneration_;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    im_->openWithClientId(user->objectId(), [weak, generation](bool, fnd::MaybeError error) {
        auto self = weak.lock();
        if (!self || generation != self->socketGeneration_) return;
        if (!error) {
            self->reopenDelay_ = kReopenFirstDelay;
            return;
        }
        // Failures in a row wait 1, 2, 4, 8, 16 and 32 seconds; the next doubling gives 64, which
        // is capped to 60 and stays there. Only a successful open sets the wait back to 1 second.
        double wait = self->reopenDelay_;
        self->reopenDelay_ = std::min(wait * 2, kReopenMaxDelay);
        self->reopenTimer_ = fnd::RunLoop::main().postAfter(wait, [weak, generation] {
            auto again = weak.lock();
            if (!again || generation != again->socketGeneration_) return;
            // The timer has already fired, so its handle is forgotten before chatSocketInit()
            // calls cancelReopen().
            again->reopenTimer_ = 0;
            again->chatSocketInit();
        });
    });
}

// ---- badges, pushes, messages ----

void AppDelegate::setInstallationBadgeValue() {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    fnd::DispatchQueue::main()->async([weak] {
        // The tab and the badge are looked up when the block runs, not when it is queued, so a
        // toLogin() in between turns the update into nothing. A badge of 3 shows "3"; zero or less
        // removes the mark.
        auto self = weak.lock();
        if (!self || !self->thirdTabBarVC_) return;
        int64_t badge = backend::PushInstallation::currentInstallation()->badge();
        auto& item = self->thirdTabBarVC_->tabBarItem();
        if (badge >= 1) item->setBadgeValue(std::to_string(badge));
        else item->setBadgeValue(std::nullopt);
    });
}

// The error is not examined: a missing object is what marks failure, and the badge already shown
// then stays.
void AppDelegate::refreshInstallationBadge() {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    backend::PushInstallation::currentInstallation()->fetchInBackground(
        [weak](backend::BackendObjectPtr fetched, fnd::MaybeError) {
            auto self = weak.lock();
            if (!self || !fetched) return;
            // The stored installation may not name this user (an owner the service cleared, or
            // a claim that never landed): it is claimed again as it now reads.
            TQClaimInstallationOwner();
            self->showInstallationBadge();
        });
}

void AppDelegate::showInstallationBadge() {
    setInstallationBadgeValue();
    if (!thirdTabBarVC_) return;
    // The list is reloaded only when it is on top of the chat tab's stack; with a conversation
    // pushed over it, just the badge changes.
    if (auto list = std::dynamic_pointer_cast<TQChatListScreen>(thirdTabBarVC_->topViewController())) list->refreshData();
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(ui::Application&, const fnd::Data& token) {
    auto installation = backend::PushInstallation::currentInstallation();
    installation->setDeviceTokenFromData(token);
    installation->saveInBackground();
}

void AppDelegate::didReceiveRemoteNotification(ui::Application&, const fnd::Dictionary& userInfo) {
    // Refreshed before showInstallationBadge() below, which reads the badge from this same
    // installation.
    backend::PushInstallation::currentInstallation()->refresh();
    std::string alert;
    const fnd::Value& aps = userInfo["aps"];
    // Without an "aps" dictionary the text stays empty and the banner still appears with its
    // title.
    if (aps.isDictionary()) alert = aps.asDictionary()["alert"].asString();
    TQShareView::showNotificationViewWithTitle("新提醒", alert, kinds::BannerNotification::RemoteNotice);
    showInstallationBadge();
}

void AppDelegate::receiveMessage(const fnd::Notification& notification) {
    media::SystemSounds::play(kReceivedMessageSound);
    setInstallationBadgeValue();
    // The sound and the badge apply to any notification; the cast only decides about the reload.
    // The mere presence of the "isSkillMessage" attribute triggers it, whatever its value.
    auto message = notification.object.as<backend::TypedMessage>();
    if (message && message->attributes().contains("isSkillMessage")) reloadSkillProperty();
}

void AppDelegate::reloadSkillProperty() {
    auto user = backend::BackendUser::currentUser();
    if (!user) return;
    TQCustomUser fields(user);
    auto property = fields.skillProperty();
    // The query below needs the object id of a stored record, so a record that is still new is
    // left alone.
    if (!property || property->isNew()) return;
    auto read = backend::BackendQuery::forSubclass<TQSkillProperty>()
                    .whereKeyEqualTo("objectId", fnd::Value(property->objectId()))
                    .getFirstObject();
    // The user's record is replaced only when the query delivers one, so a failed read keeps the
    // old values.
    if (auto fresh = std::dynamic_pointer_cast<TQSkillProperty>(read.value)) fields.setSkillProperty(fresh);
}

// After this call receiveMessage() no longer runs for new messages, so its sound, badge update and
// skill reload stop too. Further calls do nothing.
void AppDelegate::removeChatObserver() {
    if (!observingMessages_) return;
    CDNotify::sharedInstance()->removeMsgObserver(this);
    observingMessages_ = false;
}

// The icon takes the installation's badge as the device knows it at this moment; no fetch is made.
void AppDelegate::willResignActive(ui::Application& app) {
    app.setApplicationIconBadgeNumber(backend::PushInstallation::currentInstallation()->badge());
}

void AppDelegate::didBecomeActive(ui::Application&) { locationManager_ = TQLocationManager::init(); }
