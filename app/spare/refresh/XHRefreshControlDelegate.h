#pragma once

#include <cstdint>
#include <optional>

#include "platform/foundation/Value.h"

// What the refresh control asks its owner. The optional questions answer nothing by default,
// and the control then takes its own default.
class XHRefreshControlDelegate {
public:
    virtual ~XHRefreshControlDelegate() = default;

    virtual bool isLoading() = 0;
    virtual void beginPullDownRefreshing() = 0;
    virtual void beginLoadMoreRefreshing() = 0;
    virtual std::optional<fnd::Date> lastUpdateTime() = 0;

    virtual std::optional<bool> isPullDownRefreshed() { return std::nullopt; }      // default on
    virtual std::optional<bool> isLoadMoreRefreshed() { return std::nullopt; }      // default on
    virtual std::optional<int64_t> refreshViewLayerType() { return std::nullopt; }  // default inside
    virtual std::optional<bool> keepiOS7NewApiCharacter() { return std::nullopt; }  // default no
    virtual std::optional<int64_t> autoLoadMoreRefreshedCountConverManual() { return std::nullopt; }  // default 5
};
