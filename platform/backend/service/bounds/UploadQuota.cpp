/*
 * Judges an upload against the disk reserve, then the account's quota, then the address's, with
 * files and bytes as separate caps in WindowCounts. check and admit share one path, judge, and
 * differ only in whether the last step counts the upload. The limits come from the service's
 * configuration, which fromSettings can fill.
 */
#include "platform/backend/service/bounds/UploadQuota.h"

#include <vector>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/Context.h"
#include "platform/backend/service/bounds/LimitSetting.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/bounds/WindowCounts.h"

namespace backend {

UploadLimits UploadLimits::fromSettings(const fnd::Settings& settings) {
    UploadLimits l;
    l.bytesPerAccount = limitSetting(settings, "upload_bytes_per_account", l.bytesPerAccount);
    l.filesPerAccount = limitSetting(settings, "upload_files_per_account", l.filesPerAccount);
    l.bytesPerAddress = limitSetting(settings, "upload_bytes_per_address", l.bytesPerAddress, 9e15);
    l.filesPerAddress = limitSetting(settings, "upload_files_per_address", l.filesPerAddress);
    l.windowSeconds = limitSetting(settings, "upload_window_seconds", l.windowSeconds);
    return l;
}

namespace uploadquota {

namespace {
// An upload weighs 1 on the files cap and its size on the bytes cap, so many tiny files and a few
// huge ones are both bounded.
std::vector<WindowCounts::Cap> accountCaps(const UploadLimits& limits, const Context& context, int64_t bytes) {
    return {{"upload.files", context.userId, limits.filesPerAccount, 1},
            {"upload.bytes", context.userId, limits.bytesPerAccount, bytes}};
}

// The account's caps are in this list again because the counting call must write the account's and
// the address's counts together. WindowCounts passes over the address caps when there is no
// address.
std::vector<WindowCounts::Cap> allCaps(const UploadLimits& limits, const Context& context, int64_t bytes) {
    auto caps = accountCaps(limits, context, bytes);
    caps.push_back({"upload.files.address", context.clientAddress, limits.filesPerAddress, 1});
    caps.push_back({"upload.bytes.address", context.clientAddress, limits.bytesPerAddress, bytes});
    return caps;
}

// Whole megabytes as such, any other size in bytes.
std::string sizeText(int64_t bytes) {
    return bytes % (1 << 20) == 0 ? std::to_string(bytes >> 20) + " MB" : std::to_string(bytes) + " bytes";
}

// Rounded up to whole hours, so the text never promises too early a retry: 86400 seconds give 24,
// 3601 give 2.
std::string hoursOf(const UploadLimits& limits) { return std::to_string(int64_t((limits.windowSeconds + 3599) / 3600)); }

fnd::Error refusal(const std::string& who, int64_t files, int64_t bytes, const UploadLimits& limits) {
    return fnd::Error(errc::kUploadQuotaExceeded, kBackendErrorDomain,
                      who + " uploads at most " + std::to_string(files) + " files and " + sizeText(bytes) + " in " +
                          hoursOf(limits) + " hours; try again later");
}

fnd::Error accountRefusal(const UploadLimits& limits) {
    return refusal("an account", limits.filesPerAccount, limits.bytesPerAccount, limits);
}

fnd::Error addressRefusal(const UploadLimits& limits) {
    return refusal("an address", limits.filesPerAddress, limits.bytesPerAddress, limits);
}

// The store's reserve first, then the account's own quota, so the refusal names what was passed.
fnd::MaybeError judge(Service& service, const Context& context, int64_t bytes, bool count) {
    // The operator's uploads are neither judged nor counted.
    if (context.master) return std::nullopt;
    if (auto e = service.storeReserve().admit(context, bytes)) return e;
    const auto& limits = service.config().uploads;
    WindowCounts counts(service.db());
    const double now = service.now();
    // A separate look at the account's caps, counting nothing, so that its refusal speaks of the
    // account. Once it passes, a quota passed in the call below is the address's, which is why
    // that call carries the other text.
    if (auto e = counts.check(accountCaps(limits, context, bytes), limits.windowSeconds, now, accountRefusal(limits))) return e;
    const auto caps = allCaps(limits, context, bytes);
    return count ? counts.admit(caps, limits.windowSeconds, now, addressRefusal(limits))
                 : counts.check(caps, limits.windowSeconds, now, addressRefusal(limits));
}
}  // namespace

// A pass reserves nothing: other uploads may be counted before this one is stored, so admit judges
// again.
fnd::MaybeError check(Service& service, const Context& context, int64_t bytes) { return judge(service, context, bytes, false); }

fnd::MaybeError admit(Service& service, const Context& context, int64_t bytes) { return judge(service, context, bytes, true); }

}  // namespace uploadquota
}  // namespace backend
