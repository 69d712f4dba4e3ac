#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/model/TQServerTime.h"
#include "platform/ui/alert/AlertView.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/TimeZone.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UrlSession.h"
#include "platform/foundation/Value.h"

// The server-synchronised clock. Effects, cool-downs, card draws and channel creation are timed
// against the backend's clock, never the device's, which the user can change. The time comes
// from the "Date" header of one request to the backend's base URL; from then on it is that
// server time plus the monotonic time elapsed since, so ticks the main loop missed lose nothing.
// Times are "yyyy-MM-dd HH:mm:ss" strings and compare as text; every stored one (style 0) is
// written and read in one fixed zone (setting "stored_time_zone", the service's zone by
// default), so a reader in another zone, or after a zone change, compares the same instants.
// The other styles are for display and use the device zone.
// Main thread only.
class YVTimeSystem : public TQServerTime,
                     public ui::AlertViewDelegate,
                     public std::enable_shared_from_this<YVTimeSystem> {
public:
    // Date styles of getDateString / getDate.
    static constexpr int64_t kStyleTime = 1;       // "HH:mm:ss"
    static constexpr int64_t kStyleMinutes = 2;    // "mm:ss"
    static constexpr int64_t kStyleDay = 3;        // "yyyy-MM-dd"
    static constexpr int64_t kStyleDateTime = 0;   // any other: "yyyy-MM-dd HH:mm:ss"

    static constexpr const char* kTimeArrivedNotification = "NOWGETTHECURRENTDATEANDTIME";

    // The one clock; the first call makes it and starts the server-time request.
    static std::shared_ptr<YVTimeSystem> sharedInstance();

    YVTimeSystem();
    ~YVTimeSystem() override;
    YVTimeSystem(const YVTimeSystem&) = delete;
    YVTimeSystem& operator=(const YVTimeSystem&) = delete;

    // Starts one GET of the backend base URL unless the tick already runs.
    void getRealTime();
    void doNewLoad() { getRealTime(); }

    // Server "now" in whole seconds; nothing until the first server date arrived.
    const std::optional<std::string>& curDateStr() const { return curDateStr_; }
    const std::optional<fnd::Date>& curDate() const { return curDate_; }
    const std::shared_ptr<fnd::Timer>& curTimer() const { return curTimer_; }

    // curDate plus one day as a style-0 string; nothing while the clock has no time.
    std::optional<std::string> getOneDayAfterTime() const;
    // The zone of every stored time text.
    static constexpr const char* kStoredZoneSetting = "stored_time_zone";
    static constexpr const char* kDefaultStoredZone = "Asia/Shanghai";
    static std::shared_ptr<const fnd::TimeZone> storedTimeZone();
    static std::shared_ptr<const fnd::TimeZone> zoneForStyle(int64_t style);

    std::string getDateString(fnd::Date date, int64_t style) const;
    std::optional<fnd::Date> getDate(const std::string& text, int64_t style) const;

    // YES when `time` has passed: a missing time has, an equal time has, and before the first
    // server date every time has. Compared as plain text.
    bool curDateStrMoreThanDateStr(const std::optional<std::string>& time) const override;

    void startRunCurDate();
    void cancleRunCurDate();
    void cancleAllTimer() { cancleRunCurDate(); }

    // The request's delegate: a response with a usable "Date" header sets the time; any other
    // answer counts as a failed request.
    void didReceiveResponse(const fnd::UrlResponse& response);
    void didFailWithError(const fnd::Error& error);
    // The failure alert's delegate: button 0 ("重新加载") asks again.
    void didDismissWithButtonIndex(ui::AlertView& alert, long buttonIndex) override;

    static constexpr const char* kAlertTitle = "友情提示";
    static constexpr const char* kAlertMessage = "网络连接错误";
    static constexpr const char* kAlertButton = "重新加载";

private:
    void tick();
    void setTime(fnd::Date serverNow);

    std::optional<std::string> curDateStr_;
    std::optional<fnd::Date> curDate_;
    std::shared_ptr<fnd::Timer> curTimer_;
    // The synchronisation point: server time (whole seconds) and the monotonic time it was taken.
    std::optional<fnd::Date> syncDate_;
    double syncMonotonic_ = 0;
};
