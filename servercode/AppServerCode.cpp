
/*
 * Assembles the server code object: the schema and access settings are filled in place, then the
 * hooks, counters and store are attached. The record hooks share one EffectTimes, so they work in
 * the same zone.
 */
#include "servercode/AppAccess.h"
#include "servercode/AppSchema.h"
#include "servercode/AppServerCode.h"
#include "servercode/AppStore.h"
#include "servercode/EffectTimes.h"
#include "servercode/EffectsRecordHooks.h"
#include "servercode/OwnedRecordHooks.h"
#include "servercode/PostCounters.h"

namespace servercode {

std::shared_ptr<const backend::ServerCode> appServerCode() {
    auto code = std::make_shared<backend::ServerCode>();
    declareSchema(code->schema);
    declareAccess(code->access);
    auto times = std::make_shared<const EffectTimes>(EffectTimes::storedZone());
    auto owned = std::make_shared<const OwnedRecordHooks>(times);
    for (const char* cls : {"TQActivity", "TQChannel", "TQComment"}) code->setHooks(cls, owned);
    code->setHooks("TQSkillProperty", std::make_shared<const EffectsRecordHooks>(times));
    code->counters = std::make_shared<const PostCounters>();
    code->store = std::make_shared<const AppStore>();
    return code;
}

std::shared_ptr<const backend::Schema> appSchema() {
    auto code = appServerCode();
    // Points at the schema but shares ownership of the whole object, which stays alive as long as
    // the schema is held.
    return {code, &code->schema};
}

}  // namespace servercode
