/*
 * Refuses new data when the store's disk would fall below a reserve. folderOf builds the function
 * that measures the disk, the constructor keeps it, and admit calls it anew for each request, so a
 * cleared disk is noticed at once.
 */
#include "platform/backend/service/bounds/StoreReserve.h"

#include <sys/statvfs.h>

#include <filesystem>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/Context.h"
#include "platform/backend/service/bounds/LimitSetting.h"

namespace backend {

StoreReserveLimits StoreReserveLimits::fromSettings(const fnd::Settings& settings) {
    StoreReserveLimits l;
    l.reserveBytes = limitSetting(settings, "backend_store_reserve_bytes", l.reserveBytes, 9e15);
    return l;
}

StoreReserve::StoreReserve(StoreReserveLimits limits, FreeSpace freeSpace)
    : limits_(limits), freeSpace_(std::move(freeSpace)) {}

StoreReserve::FreeSpace StoreReserve::folderOf(const std::string& databasePath) {
    // An empty function makes admit skip the judgement.
    if (databasePath.empty() || databasePath == ":memory:" || databasePath.starts_with("file:")) return {};
    std::string folder = std::filesystem::path(databasePath).parent_path().string();
    // A bare name such as "store.db" has no parent: its folder is the current one.
    if (folder.empty()) folder = ".";
    return [folder]() -> std::optional<int64_t> {
        struct statvfs disk {};
        if (::statvfs(folder.c_str(), &disk) != 0) return std::nullopt;
        // What an unprivileged process may still write.
        return int64_t(disk.f_bavail) * int64_t(disk.f_frsize);
    };
}

fnd::MaybeError StoreReserve::admit(const Context& context, int64_t bytes) const {
    if (context.master || !freeSpace_) return std::nullopt;
    const auto free = freeSpace_();
    // With a reserve of 1024 MB and 1100 MB free, 76 MB more is admitted and 77 MB refused.
    // Nothing is set aside for the caller.
    if (!free || *free - bytes >= limits_.reserveBytes) return std::nullopt;
    return fnd::Error(errc::kStoreFull, kBackendErrorDomain,
                      "the service's storage is full: nothing new can be stored for now; try again later");
}

}  // namespace backend
