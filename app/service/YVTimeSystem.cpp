/*
 * Keeps a running copy of the server's time and turns dates into text and back. One request
 * supplies a starting point, which is stored beside a monotonic reading; a one-second timer then
 * recomputes the current date and its text from that pair. A failed request or an unusable answer
 * leads to an alert, whose button 0 sends the request again. The object must be owned by a
 * shared_ptr, because the request, the timer and the alert all reach it through weak pointers.
 */
#include "app/service/YVTimeSystem.h"

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Singletons.h"
#include "platform/foundation/TimeZone.h"

namespace {

const char* patternForStyle(int64_t style) {
    switch (style) {
        case YVTimeSystem::kStyleTime: return "HH:mm:ss";
        case YVTimeSystem::kStyleMinutes: return "mm:ss";
        case YVTimeSystem::kStyleDay: return "yyyy-MM-dd";
        default: return "yyyy-MM-dd HH:mm:ss";
    }
}

}  // namespace

// The first request is sent only after the registry has returned, because weak_from_this() is
// empty while the constructor runs. The flag limits installation and request to the call that
// created the clock.
std::shared_ptr<YVTimeSystem> YVTimeSystem::sharedInstance() {
    bool made = false;
    auto clock = fnd::Singletons::shared<YVTimeSystem>([&made] {
        made = true;
        return std::make_shared<YVTimeSystem>();
    });
    if (made) {
        TQServerTime::install(clock);
        clock->getRealTime();
    }
    return clock;
}

YVTimeSystem::YVTimeSystem() = default;

YVTimeSystem::~YVTimeSystem() {
    if (curTimer_) curTimer_->invalidate();
}

void YVTimeSystem::getRealTime() {
    if (curTimer_ && curTimer_->isValid()) return;
    fnd::UrlRequest request;
    request.method = "GET";
    request.url = fnd::Settings::shared()->get("backend_base_url");
    std::weak_ptr<YVTimeSystem> weak = weak_from_this();
    fnd::UrlSession::shared()->send(request, [weak](std::optional<fnd::UrlResponse> response, fnd::MaybeError error) {
        auto self = weak.lock();
        if (!self) return;
        if (response) {
            self->didReceiveResponse(*response);
        } else {
            // An answer with neither response nor error still needs an error to report, so a
            // bad-response one is put in.
            self->didFailWithError(error.value_or(fnd::Error(fnd::url_error::kBadResponse, fnd::kUrlErrorDomain)));
        }
    });
}

void YVTimeSystem::didReceiveResponse(const fnd::UrlResponse& response) {
    auto header = response.header("Date");
    std::optional<fnd::Date> serverNow;
    if (header) serverNow = fnd::DateFormatter(fnd::DateFormatter::kHttpPattern, fnd::TimeZone::utc()).date(*header);
    if (!serverNow) {
        // Without a server date there is no time to take: the same as a failed request.
        didFailWithError(fnd::Error(fnd::url_error::kBadResponse, fnd::kUrlErrorDomain, "no usable Date header"));
        return;
    }
    setTime(*serverNow);
    fnd::NotificationCenter::defaultCenter()->post(kTimeArrivedNotification);
    // A later answer while the timer runs only moves the synchronisation point, which the next
    // tick picks up; no second timer is needed.
    if (!curTimer_ || !curTimer_->isValid()) startRunCurDate();
}

// The date goes through its text form and back, so curDate_ and curDateStr_ name the same whole
// second: 12:00:00.7 becomes 12:00:00. The monotonic reading belongs to that date, and the two
// must be replaced together.
void YVTimeSystem::setTime(fnd::Date serverNow) {
    curDateStr_ = getDateString(serverNow, kStyleDateTime);
    curDate_ = getDate(*curDateStr_, kStyleDateTime);
    syncDate_ = curDate_;
    syncMonotonic_ = fnd::Clock::shared().monotonic();
}

void YVTimeSystem::didFailWithError(const fnd::Error& error) {
    fnd::Log::line("YVTimeSystem: server time request failed: " + error.localizedDescription());
    std::weak_ptr<ui::AlertViewDelegate> delegate;
    // When no shared_ptr owns the clock the delegate stays empty: the alert still shows, but its
    // button is not reported back here.
    if (auto self = weak_from_this().lock()) delegate = std::static_pointer_cast<ui::AlertViewDelegate>(self);
    auto alert = std::make_shared<ui::AlertView>(std::string(kAlertTitle), kAlertMessage, delegate, std::string(kAlertButton));
    alert->show();
}

void YVTimeSystem::didDismissWithButtonIndex(ui::AlertView&, long buttonIndex) {
    if (buttonIndex == 0) getRealTime();
}

void YVTimeSystem::startRunCurDate() {
    if (curTimer_) curTimer_->invalidate();
    std::weak_ptr<YVTimeSystem> weak = weak_from_this();
    curTimer_ = fnd::Timer::scheduled(1.0, true, [weak] {
        if (auto self = weak.lock()) self->tick();
    });
}

// Date and text keep their last values after this. Dropping the timer also lets getRealTime() send
// a request again.
void YVTimeSystem::cancleRunCurDate() {
    if (curTimer_) curTimer_->invalidate();
    curTimer_.reset();
}

void YVTimeSystem::tick() {
    if (!syncDate_) return;
    // Whole seconds since the synchronisation; the small allowance keeps a tick that fires on
    // the exact beat from reading one second short.
    double elapsed = std::floor(fnd::Clock::shared().monotonic() - syncMonotonic_ + 1e-6);
    if (elapsed < 0) elapsed = 0;
    // Counted from the synchronisation point rather than from the previous tick: with ticks at
    // 1.0, 2.0 and then 5.2 seconds, the last one adds 5 to syncDate_, not 1 to curDate_.
    curDate_ = fnd::Date{syncDate_->seconds + elapsed};
    curDateStr_ = getDateString(*curDate_, kStyleDateTime);
}

std::optional<std::string> YVTimeSystem::getOneDayAfterTime() const {
    if (!curDate_) return std::nullopt;
    return getDateString(fnd::Date{curDate_->seconds + 86400}, kStyleDateTime);
}

// Tries the configured name, then the default name, then a fixed offset of 8 * 3600 = 28800
// seconds, so callers get a zone even if the setting names an unknown one.
std::shared_ptr<const fnd::TimeZone> YVTimeSystem::storedTimeZone() {
    std::string name = fnd::Settings::shared()->get(kStoredZoneSetting);
    if (name.empty()) name = kDefaultStoredZone;
    if (auto zone = fnd::TimeZone::named(name)) return zone;
    if (auto zone = fnd::TimeZone::named(kDefaultStoredZone)) return zone;
    // Without a zone database: the service's zone has kept one offset since 1991.
    return fnd::TimeZone::fixed(8 * 3600, kDefaultStoredZone);
}

// Unlisted styles count as stored ones, matching the default pattern in patternForStyle(). A new
// display style has to be added in both places, or its pattern and zone will disagree.
std::shared_ptr<const fnd::TimeZone> YVTimeSystem::zoneForStyle(int64_t style) {
    bool stored = style != kStyleTime && style != kStyleMinutes && style != kStyleDay;
    return stored ? storedTimeZone() : fnd::TimeZone::device();
}

std::string YVTimeSystem::getDateString(fnd::Date date, int64_t style) const {
    return fnd::DateFormatter(patternForStyle(style), zoneForStyle(style)).string(date);
}

std::optional<fnd::Date> YVTimeSystem::getDate(const std::string& text, int64_t style) const {
    return fnd::DateFormatter(patternForStyle(style), zoneForStyle(style)).date(text);
}

bool YVTimeSystem::curDateStrMoreThanDateStr(const std::optional<std::string>& time) const {
    if (!time) return true;
    if (!curDateStr_) return true;
    // Text order equals time order only because the fields are zero-padded and run from year to
    // second: "09:05:00" sorts before "10:00:00", while "9:05:00" would sort after it.
    return curDateStr_->compare(*time) >= 0;
}
