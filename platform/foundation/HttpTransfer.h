#pragma once

#include <optional>
#include <utility>

#include "platform/foundation/Error.h"
#include "platform/foundation/UrlSession.h"

namespace fnd {

// One real HTTP(S) exchange through libcurl, on the calling thread. Only http and https are
// spoken, also when following redirects. Failures come back in the URL-loading domain.
class HttpTransfer {
public:
    static std::pair<std::optional<UrlResponse>, MaybeError> perform(const UrlRequest& request);
};

}  // namespace fnd
