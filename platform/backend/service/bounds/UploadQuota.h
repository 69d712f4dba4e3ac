#pragma once

#include <cstdint>

#include "platform/foundation/Error.h"

namespace fnd {
class Settings;
}

namespace backend {

class Service;
struct Context;

// What one account, and one client address, may upload over a sliding window: every stored
// file belongs to its uploader, whose bytes and files are counted, so no account fills the
// store, nor an address through the accounts it makes (it may make a hundred an hour). A user
// posting photos, an avatar and voice every day stays far below.
//
// An address is often shared (an office, a carrier's NAT): its quota is room for some two
// hundred such users each uploading fifty photos (10 MB) a day, or eight accounts at their full
// quota, and keeps one machine to 2 GB of the disk a day. In process nothing has an address.
struct UploadLimits {
    int64_t bytesPerAccount = int64_t(256) << 20;
    int64_t filesPerAccount = 1000;
    int64_t bytesPerAddress = int64_t(2) << 30;
    int64_t filesPerAddress = 10000;
    double windowSeconds = 86400;

    // "upload_bytes_per_account", "upload_files_per_account", "upload_bytes_per_address",
    // "upload_files_per_address", "upload_window_seconds".
    static UploadLimits fromSettings(const fnd::Settings& settings);
};

namespace uploadquota {

// Whether an upload of `bytes` fits the caller's quotas (223 when not) and the store's reserve
// (225, StoreReserve), counting nothing: asked before the upload is decoded. The operator has no quota.
fnd::MaybeError check(Service& service, const Context& context, int64_t bytes);
// Counts the upload (with the file's own transaction), or answers 223 past a quota (225 at the
// store's reserve).
fnd::MaybeError admit(Service& service, const Context& context, int64_t bytes);

}  // namespace uploadquota
}  // namespace backend
