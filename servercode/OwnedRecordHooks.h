#pragma once

#include <memory>

#include "platform/backend/service/hooks/ClassHooks.h"
#include "servercode/EffectTimes.h"

namespace servercode {

// Posts, comments and channels: each belongs to its maker (RecordOwnership), carries copies of
// him as he was when he made it (MakerCopies), and a post's comments are shared out per user
// (ListShares).
class OwnedRecordHooks final : public backend::ClassHooks {
public:
    explicit OwnedRecordHooks(std::shared_ptr<const EffectTimes> times) : times_(std::move(times)) {}
    fnd::MaybeError beforeSave(backend::SaveEvent& save) const override;
    fnd::MaybeError afterSave(backend::SaveEvent& save, const backend::StoredRecord& saved) const override;
    fnd::MaybeError beforeDelete(const backend::DeleteEvent& deleted) const override;
    fnd::MaybeError afterDelete(const backend::DeleteEvent& deleted) const override;

private:
    std::shared_ptr<const EffectTimes> times_;
};

}  // namespace servercode
