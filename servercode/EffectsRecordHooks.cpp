/*
 * Lets new records and a user's changes to his own effects record pass, and has
 * skilleffects::check judge the other saves.
 */
#include "servercode/EffectsRecordHooks.h"

#include "servercode/SkillEffects.h"

namespace servercode {

fnd::MaybeError EffectsRecordHooks::beforeSave(backend::SaveEvent& save) const {
    if (!save.before) return std::nullopt;
    auto& scope = save.scope;
    if (skilleffects::isOwnRecord(scope.records, *save.before, scope.context.userId)) return std::nullopt;
    return skilleffects::check(save.changes, scope.db, scope.now, *times_);
}

}  // namespace servercode
