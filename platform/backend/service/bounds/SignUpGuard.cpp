/*
 * Bounds the accounts made from one address by keeping a single cap per address in WindowCounts,
 * whose table it also creates; createSchema must run before admit.
 */
#include "platform/backend/service/bounds/SignUpGuard.h"

#include "platform/backend/protocol/Message.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/bounds/WindowCounts.h"

namespace backend {

fnd::MaybeError SignUpGuard::createSchema() { return WindowCounts(db_).createSchema(); }

fnd::MaybeError SignUpGuard::admit(const std::string& address, double now) {
    // Without this an empty address would reach the store for nothing.
    if (address.empty()) return std::nullopt;
    return WindowCounts(db_).admit({{"signup.address", address, limits_.perAddress}}, limits_.windowSeconds, now,
                                   fnd::Error(errc::kTooManySignUps, kBackendErrorDomain,
                                              "too many accounts made from this address; try again later"));
}

}  // namespace backend
