#pragma once

#include <memory>

#include "platform/backend/service/hooks/ClassHooks.h"
#include "servercode/EffectTimes.h"

namespace servercode {

// A user's effects record: another user writes on it what casting a card gives (SkillEffects).
class EffectsRecordHooks final : public backend::ClassHooks {
public:
    explicit EffectsRecordHooks(std::shared_ptr<const EffectTimes> times) : times_(std::move(times)) {}
    fnd::MaybeError beforeSave(backend::SaveEvent& save) const override;

private:
    std::shared_ptr<const EffectTimes> times_;
};

}  // namespace servercode
