/*
 * Decides whether a client's changes to an effects record may be stored, and whether a record is
 * the one a user's own account points to. The check walks the changes key by key against a small
 * table of effects and stops at the first refusal. Removals pass, texts are held to a short
 * printable form, and end dates are capped by a duration read from the params table.
 */
#include "platform/backend/service/SkillEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/FieldOps.h"

namespace backend::skilleffects {

namespace {

// The two keys of one effect: what it shows, and when it ends.
struct Effect {
    const char* text;
    const char* endDate;
};

constexpr Effect kEffects[] = {
    {"avatarTag", "avatarTagEndDate"},
    {"autoMessageSkill", "autoMessageEndDate"},
    {"userTitle", "userTitleEndDate"},
};

fnd::Error refused(const std::string& text) { return fnd::Error(errc::kOperationForbidden, kBackendErrorDomain, text); }

// A null and an object whose "__op" is "Delete" both count as removal, so an effect can be dropped
// without passing the text or time checks.
bool takenAway(const Json& change) {
    return change.is_null() || (change.is_object() && change.value("__op", "") == "Delete");
}

// A card's result: a title ("健忘症患者") or a bundle name ("bunny_ears").
constexpr size_t kMaxEffectBytes = 64;
// The limit is in bytes: five Chinese characters take 15 in UTF-8. The cast keeps bytes from 0x80
// up, negative where char is signed, from being taken for control characters.
bool isEffectText(const std::string& text) {
    if (text.empty() || text.size() > kMaxEffectBytes) return false;
    return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// The online parameter, as devices read it: a number, or a text holding one.
double longestEffect(Database& db) {
    auto stmt = db.prepare("SELECT value FROM params WHERE name = 'ActiveTimeOfCard1'");
    if (!stmt.step()) return 0;
    // Parsing without exceptions gives a discarded value on bad JSON, which is neither number nor
    // string and so leaves 0.
    const Json value = Json::parse(stmt.columnText(0), nullptr, false);
    double seconds = 0;
    if (value.is_number()) seconds = value.get<double>();
    else if (value.is_string()) seconds = std::strtod(value.get_ref<const std::string&>().c_str(), nullptr);
    // Infinity, NaN and negatives become 0, which allows no end date past now.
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
            if (!isEffectText(text)) return refused(key + " is what a card gives: a short text");
            continue;
        }
        // The row is read at the first end date, then the text serves the others.
        if (latest.empty()) latest = times.textAt(now + longestEffect(db));
        // The texts are compared byte by byte, which follows time only while both share one fixed
        // layout.
        if (!EffectTimes::isTimeText(text) || text > latest)
            return refused(key + " ends no later than the longest effect from now");
    }
    return std::nullopt;
}

bool isOwnRecord(RecordStore& store, const StoredRecord& record, const std::string& userId) {
    if (userId.empty()) return false;
    auto user = store.getWithoutLists("_User", userId);
    if (!user) return false;
    auto pointer = user->fields.find("skillProperty");
    return pointer != user->fields.end() && fieldops::pointedId(*pointer, "TQSkillProperty") == record.objectId;
}

}  // namespace backend::skilleffects
