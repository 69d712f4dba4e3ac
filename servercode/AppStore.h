#pragma once

#include "platform/backend/service/hooks/StoreHooks.h"

namespace servercode {

// The app's part of the store as a whole: its shares of posts' lists (ListShares), the passes
// that bring an older store's counters and lists up to its rules, the card catalogue's seed
// (cards.json) and the welcome account's empty effects record.
class AppStore final : public backend::StoreHooks {
public:
    fnd::MaybeError createTables(backend::Database& db) const override;
    fnd::MaybeError bringUpToDate(backend::Database& db, backend::RecordStore& store, double now) const override;
    fnd::MaybeError seed(backend::Service& service, const std::string& seedDir) const override;
    fnd::MaybeError welcomeAccount(backend::Service& service, const std::string& userId) const override;
};

}  // namespace servercode
