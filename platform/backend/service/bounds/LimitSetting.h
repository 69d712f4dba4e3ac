#pragma once

#include "platform/foundation/Settings.h"

namespace backend {

// A limit read from the settings: a count or size from 1 up to below `ceiling`. Anything else
// (missing, zero, negative, absurd) keeps the built-in value, so a bad setting never opens a limit.
template <class T>
T limitSetting(const fnd::Settings& settings, const char* key, T fallback, double ceiling = 1e12) {
    double v = settings.getDouble(key, double(fallback));
    return v >= 1 && v < ceiling ? T(v) : fallback;
}

}  // namespace backend
