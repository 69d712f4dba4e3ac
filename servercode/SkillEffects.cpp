/*
 * Decides whether a write to a user's effects record is one that casting a card could make, and
 * whether such a record is the user's own. check matches each changed key against the kEffects
 * table: a clear passes at once, a text is looked up in the card tables, an end date is compared
 * with the latest moment an effect may last. That moment comes from the service's clock and a
 * stored parameter, and is worked out when the first end date turns up.
 */
#include "servercode/SkillEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/records/FieldOps.h"
#include "platform/backend/service/records/QueryCompiler.h"

namespace servercode::skilleffects {

namespace errc = backend::errc;
namespace fieldops = backend::fieldops;
using backend::kBackendErrorDomain;
using backend::QueryCompiler;

namespace {

// Ties an effect's two keys to its card category; check takes the keys it accepts from these rows
// alone.
struct Effect {
    const char* text;
    const char* endDate;
    int64_t category;  // the card category whose result the text is
};

constexpr Effect kEffects[] = {
    {"avatarTag", "avatarTagEndDate", 2},
    {"autoMessageSkill", "autoMessageEndDate", 3},
    {"userTitle", "userTitleEndDate", 4},
};

fnd::Error refused(const std::string& text) { return fnd::Error(errc::kOperationForbidden, kBackendErrorDomain, text); }

bool takenAway(const Json& change) {
    return change.is_null() || (change.is_object() && change.value("__op", "") == "Delete");
}

// A card's result: a title ("健忘症患者") or a bundle name ("bunny_ears").
constexpr size_t kMaxEffectBytes = 64;
// The limit is in bytes: the five characters of the title above take 15 in UTF-8. The cast matters
// where char is signed, since the bytes of such characters would be negative there, count as below
// 0x20 and get the title refused.
bool isEffectText(const std::string& text) {
    if (text.empty() || text.size() > kMaxEffectBytes) return false;
    return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Whether a card of the catalogue (or of the one shown while in review) gives `text` as the
// result of its `category`: a cast writes nothing else on another user's record.
bool aCardGives(Database& db, int64_t category, const std::string& text) {
    for (const std::string className : {"TQConfig_Card", "TQConfig_Card_Review"}) {
        auto table = db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
        table.bind(1, "c_" + className);
        // SQLite cannot prepare a SELECT on a table that does not exist, so a class without one is
        // passed over.
        if (!table.step()) continue;
        // A table name cannot be bound, so it is put into the text, from the two fixed names
        // above. The CAST lets a category match whether stored as 2 or "2".
        auto card = db.prepare("SELECT 1 FROM " + QueryCompiler::table(className) +
                               " WHERE json_extract(doc, '$.cardSkillResult') = ?1"
                               " AND CAST(json_extract(doc, '$.cardSkillCategory') AS INTEGER) = ?2 LIMIT 1");
        card.bind(1, text);
        card.bind(2, category);
        if (card.step()) return true;
    }
    return false;
}

// The online parameter, as devices read it: a number, or a text holding one.
double longestEffect(Database& db) {
    auto stmt = db.prepare("SELECT value FROM params WHERE name = 'ActiveTimeOfCard1'");
    if (!stmt.step()) return 0;
    // With exceptions off, broken JSON gives a discarded value, neither number nor text, and the
    // length stays 0.
    const Json value = Json::parse(stmt.columnText(0), nullptr, false);
    double seconds = 0;
    if (value.is_number()) seconds = value.get<double>();
    else if (value.is_string()) seconds = std::strtod(value.get_ref<const std::string&>().c_str(), nullptr);
    // strtod also reads "inf" and "nan", which would spoil the sum with the clock; they become 0,
    // as does a negative length.
    return std::isfinite(seconds) ? std::max(seconds, 0.0) : 0;
}

}  // namespace

fnd::MaybeError check(const Json& changes, Database& db, double now, const EffectTimes& times) {
    std::string latest;  // made when an end date is set
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        const std::string& key = it.key();
        const Json& change = it.value();
        const Effect* effect = nullptr;
        bool endDate = false;
        for (const auto& e : kEffects) {
            if (key == e.text) effect = &e;
            if (key == e.endDate) effect = &e, endDate = true;
        }
        if (!effect) return refused("an effects record holds effects only, not " + key);
        if (takenAway(change)) continue;
        if (!change.is_string()) return refused(key + " is set by casting a card");
        const auto& text = change.get_ref<const std::string&>();
        if (!endDate) {
            if (!isEffectText(text) || !aCardGives(db, effect->category, text))
                return refused(key + " is what a card of the catalogue gives");
            continue;
        }
        if (latest.empty()) latest = times.textAt(now + longestEffect(db));
        // Comparing texts orders times only when both are written in the same form, so the form is
        // tested first.
        if (!EffectTimes::isTimeText(text) || text > latest)
            return refused(key + " ends no later than the longest effect from now");
    }
    return std::nullopt;
}

bool isOwnRecord(RecordStore& store, const StoredRecord& record, const std::string& userId) {
    if (userId.empty()) return false;
    // The link runs from the user to the record, so the user is loaded and his pointer compared
    // with the record's id.
    auto user = store.getWithoutLists("_User", userId);
    if (!user) return false;
    auto pointer = user->fields.find("skillProperty");
    return pointer != user->fields.end() && fieldops::pointedId(*pointer, "TQSkillProperty") == record.objectId;
}

}  // namespace servercode::skilleffects
