#pragma once

#include <cstdint>

#include "platform/foundation/Error.h"

namespace fnd {
class Settings;
}

namespace backend {

class Service;
struct Context;

// What one account may upload over a sliding window: every stored file belongs to its
// uploader, whose bytes and files are counted, so no account fills the store. A user posting
// photos, an avatar and voice every day stays far below.
struct UploadLimits {
    int64_t bytesPerAccount = int64_t(256) << 20;
    int64_t filesPerAccount = 1000;
    double windowSeconds = 86400;

    // "upload_bytes_per_account", "upload_files_per_account", "upload_window_seconds".
    static UploadLimits fromSettings(const fnd::Settings& settings);
};

namespace uploadquota {

// Whether an upload of `bytes` fits the caller's quota (223 when not), counting nothing: asked
// before the upload is decoded. The operator has no quota.
fnd::MaybeError check(Service& service, const Context& context, int64_t bytes);
// Counts the upload (with the file's own transaction), or answers 223 past the quota.
fnd::MaybeError admit(Service& service, const Context& context, int64_t bytes);

}  // namespace uploadquota
}  // namespace backend
