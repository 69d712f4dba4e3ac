#pragma once

#include <cstddef>

#include "platform/kinds/fetch/RemoteKind.h"

namespace kinds {

// What one remote fetch may take, read from the settings at each fetch (a change applies to
// the next one). A setting that is no usable number stands for its default.
class FetchLimits {
public:
    static constexpr double kDefaultImageMaxBytes = 10 * 1024 * 1024;
    static constexpr double kDefaultVoiceMaxBytes = 4 * 1024 * 1024;
    static constexpr double kDefaultTimeoutSeconds = 5;
    static constexpr double kDefaultFailureSeconds = 60;

    // The longest body fetched for the kind: "remote_image_max_bytes" or
    // "remote_voice_max_bytes", a whole number of bytes from 1 up (0, a negative number or no
    // number: the default).
    static size_t maxBytes(RemoteKind kind);
    // How long one request may take in all: "remote_fetch_timeout_seconds", above 0.
    static double timeoutSeconds();
    // How long a URL that failed is not asked for again: "remote_fetch_failure_seconds"
    // (0: not at all).
    static double failureSeconds();
};

}  // namespace kinds
