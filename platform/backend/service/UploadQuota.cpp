/*
 * Holds an account's uploads to a number of files and of bytes within one window. The check before
 * decoding and the later admission build the same two caps and the same refusal, and leave the
 * counting to WindowCounts. A master context returns before any count is looked at.
 */
#include "platform/backend/service/UploadQuota.h"

#include <vector>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/Context.h"
#include "platform/backend/service/LimitSetting.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/WindowCounts.h"

namespace backend {

UploadLimits UploadLimits::fromSettings(const fnd::Settings& settings) {
    UploadLimits l;
    l.bytesPerAccount = limitSetting(settings, "upload_bytes_per_account", l.bytesPerAccount);
    l.filesPerAccount = limitSetting(settings, "upload_files_per_account", l.filesPerAccount);
    l.windowSeconds = limitSetting(settings, "upload_window_seconds", l.windowSeconds);
    return l;
}

namespace uploadquota {

namespace {
// One upload weighs 1 against the file cap and its size against the byte cap, both under the
// caller's user id.
std::vector<WindowCounts::Cap> caps(const UploadLimits& limits, const Context& context, int64_t bytes) {
    return {{"upload.files", context.userId, limits.filesPerAccount, 1},
            {"upload.bytes", context.userId, limits.bytesPerAccount, bytes}};
}

fnd::Error refusal(const UploadLimits& limits) {
    // Part hours round up: 5400 seconds read as 2 hours, while 86400 stay 24.
    const auto hours = int64_t((limits.windowSeconds + 3599) / 3600);
    // The shift turns bytes into whole MB, rounding down: the default 268435456 reads as 256.
    return fnd::Error(errc::kUploadQuotaExceeded, kBackendErrorDomain,
                      "an account uploads at most " + std::to_string(limits.filesPerAccount) + " files and " +
                          std::to_string(limits.bytesPerAccount >> 20) + " MB in " + std::to_string(hours) +
                          " hours; try again later");
}
}  // namespace

fnd::MaybeError check(Service& service, const Context& context, int64_t bytes) {
    if (context.master) return std::nullopt;
    const auto& limits = service.config().uploads;
    return WindowCounts(service.db()).check(caps(limits, context, bytes), limits.windowSeconds, service.now(), refusal(limits));
}

// Takes the same caps as check, since other uploads may have been counted between the two calls.
fnd::MaybeError admit(Service& service, const Context& context, int64_t bytes) {
    if (context.master) return std::nullopt;
    const auto& limits = service.config().uploads;
    return WindowCounts(service.db()).admit(caps(limits, context, bytes), limits.windowSeconds, service.now(), refusal(limits));
}

}  // namespace uploadquota
}  // namespace backend
