/*
 * Sets, on a new record, the fields that repeat data of the user who made it, and strips those
 * fields from later changes. The tables pair a copied field with its source for three classes, and
 * fill, keep and copiesMaker reach them through copiesOf. fill reads the user and, where a title
 * or headwear is wanted, the effects record he points to, then writes or erases the copies.
 * fillReplyName does the like for the user a comment answers, and can refuse the save.
 */
#include "servercode/MakerCopies.h"

#include <cstdlib>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/records/FieldOps.h"
#include "platform/backend/service/records/QueryCompiler.h"
#include "platform/backend/service/files/StoredFiles.h"

namespace servercode::makercopies {

namespace errc = backend::errc;
namespace fieldops = backend::fieldops;
namespace storedfiles = backend::storedfiles;
using backend::kBackendErrorDomain;
using backend::QuerySpec;

namespace {

// Where a copy comes from.
enum class Source { nickname, cardNo, cardNumber, gender, location, avatarUrl, validTitle, validHeadwear };

// One copied field: its key in the record and the source fill takes it from. A row added to a
// table is both filled on creation and protected by keep.
struct Copy {
    const char* key;
    Source from;
};

constexpr Copy kActivity[] = {
    {"creatorNickname", Source::nickname},    {"creatorCardNo", Source::cardNo},
    {"creatorCardNumber", Source::cardNumber}, {"creatorTitle", Source::validTitle},
    {"creatorAvatarTag", Source::validHeadwear}, {"creatorGender", Source::gender},
    {"creatorLocation", Source::location},
};
constexpr Copy kComment[] = {
    {"commentCreatorName", Source::nickname},  {"commentCardNo", Source::cardNo},
    {"commentCardNumber", Source::cardNumber}, {"commentAvatarUrl", Source::avatarUrl},
    {"commentTitle", Source::validTitle},      {"commentLocation", Source::location},
    {"commentGender", Source::gender},
};
constexpr Copy kChannel[] = {
    {"creatorNickname", Source::nickname},
    {"creatorCardNo", Source::cardNo},
    {"creatorCardNumber", Source::cardNumber},
};

template <size_t N>
std::pair<const Copy*, size_t> span(const Copy (&copies)[N]) {
    return {copies, N};
}

// A null pointer with length 0 stands for a class without copies: copiesMaker and fill test the
// pointer, and keep's loop runs zero times.
std::pair<const Copy*, size_t> copiesOf(const std::string& className) {
    if (fieldops::sameClass(className, "TQActivity")) return span(kActivity);
    if (fieldops::sameClass(className, "TQComment")) return span(kComment);
    if (fieldops::sameClass(className, "TQChannel")) return span(kChannel);
    return {nullptr, 0};
}

// Null for a missing field or one that is not text; fill and fillReplyName answer null by erasing
// the copy.
Json textOf(const Json& fields, const char* key) {
    auto it = fields.find(key);
    return it != fields.end() && it->is_string() ? *it : Json();
}

// Gives 0 rather than null, so a number copy is written even when the user has no such field; a
// fraction such as 2.5 also reads as 0.
Json numberOf(const Json& fields, const char* key) {
    auto it = fields.find(key);
    return it != fields.end() && it->is_number_integer() ? *it : Json(0);
}

// A title or headwear the maker holds now: the text while its end date has not passed.
Json validEffect(const Json& effects, const char* key, const char* endKey, const std::string& nowText) {
    return EffectTimes::running(effects, endKey, nowText) ? textOf(effects, key) : Json();
}

bool isAbsent(const Json& change) {
    return change.is_null() || (change.is_object() && change.value("__op", "") == "Delete");
}

bool isSet(const Json& fields, const char* key) {
    auto it = fields.find(key);
    return it != fields.end() && it->is_number() && it->get<double>() != 0;
}

// The catalogue devices read card names from: the review one while "ReviewSwitch" is 0 (or
// absent), as they choose it; a number, or a text holding one.
std::string catalogueClass(Database& parameters) {
    auto stmt = parameters.prepare("SELECT value FROM params WHERE name = 'ReviewSwitch'");
    int64_t review = 0;
    if (stmt.step()) {
        // Parsed without exceptions: text that is not JSON gives a discarded value, neither number
        // nor string, so review stays 0. A stored 1 and a stored "1" both give 1, while "on" gives
        // 0 through strtoll.
        const Json value = Json::parse(stmt.columnText(0), nullptr, false);
        if (value.is_number()) review = value.get<int64_t>();
        else if (value.is_string()) review = std::strtoll(value.get_ref<const std::string&>().c_str(), nullptr, 10);
    }
    return review != 0 ? "TQConfig_Card" : "TQConfig_Card_Review";
}

Json cardName(RecordStore& store, Database& parameters, const Json& cardNo) {
    QuerySpec query;
    query.className = catalogueClass(parameters);
    query.where = Json{{"cardNo", cardNo}};
    query.limit = 1;
    auto found = store.find(query);
    // A failed search and a missing card both end in null, so the name gets an empty piece and the
    // save goes on.
    if (found.error || found.value.empty()) return Json();
    return textOf(found.value.front().fields, "cardName");
}

// The name a shapeshifted user goes by: the card's name and his serial, as devices join them
// (a missing piece is empty).
Json shapeshiftedName(RecordStore& store, Database& parameters, const Json& user) {
    const Json name = cardName(store, parameters, numberOf(user, "cardNo"));
    const Json serial = textOf(user, "cardNumber");
    return (name.is_string() ? name.get<std::string>() : std::string()) + "#" +
           (serial.is_string() ? serial.get<std::string>() : std::string());
}

// Judged from a new comment's changes: its own isSpecial comes first, and the post is read when
// that is not set. A comment that points to no stored post counts as not shapeshifted.
bool inShapeshiftedPost(const Json& changes, RecordStore& store) {
    if (isSet(changes, "isSpecial")) return true;
    auto activity = changes.find("activity");
    const std::string id = activity == changes.end() ? std::string() : fieldops::pointedId(*activity, "TQActivity");
    auto post = id.empty() ? std::nullopt : store.getWithoutLists("TQActivity", id);
    return post && isSet(post->fields, "isSpecial");
}

}  // namespace

fnd::MaybeError fillReplyName(const std::string& className, Json& changes, RecordStore& store, const Sources& sources) {
    if (!fieldops::sameClass(className, "TQComment")) return std::nullopt;
    auto to = changes.find("toUser");
    const std::string toId = to == changes.end() ? std::string() : fieldops::pointedId(*to, "_User");
    if (toId.empty()) {
        auto name = changes.find("toUserName");
        if (name != changes.end() && !isAbsent(*name))
            return fnd::Error(errc::kOperationForbidden, kBackendErrorDomain, "a reply's name comes only with the user it answers");
        changes.erase("toUserName");
        return std::nullopt;
    }
    auto user = store.getWithoutLists("_User", toId);
    const Json fields = user ? std::move(user->fields) : Json::object();
    // If the user is not stored, fields is empty: in a plain post the name is then left out, while
    // in a shapeshifted one it is still a text, at least "#".
    Json name = inShapeshiftedPost(changes, store) ? shapeshiftedName(store, *sources.parameters, fields)
                                                   : textOf(fields, "nickname");
    if (name.is_null()) changes.erase("toUserName");
    else changes["toUserName"] = std::move(name);
    return std::nullopt;
}

bool copiesMaker(const std::string& className) { return copiesOf(className).first != nullptr; }

void fill(const std::string& className, Json& changes, const std::string& makerId, RecordStore& store,
          const Sources& sources) {
    const std::string& nowText = sources.nowText;
    auto [copies, count] = copiesOf(className);
    if (!copies) return;
    auto maker = store.getWithoutLists("_User", makerId);
    const Json user = maker ? std::move(maker->fields) : Json::object();
    // The lambda below holds this by reference, so it must be filled before value is called for a
    // title or headwear; left empty, both come out null.
    Json effects = Json::object();
    auto value = [&](Source from) -> Json {
        switch (from) {
            case Source::nickname: return textOf(user, "nickname");
            case Source::cardNo: return numberOf(user, "cardNo");
            case Source::cardNumber: return textOf(user, "cardNumber");
            case Source::gender: return numberOf(user, "gender");
            case Source::location: return textOf(user, "locationStr");
            case Source::avatarUrl: {
                // The url of the file the avatar names, as this service serves it.
                auto avatar = user.find("avatar");
                if (avatar == user.end()) return Json();
                auto file = storedfiles::value(*sources.files, sources.filesBaseUrl, storedfiles::idOf(*avatar));
                return file ? (*file)["url"] : Json();
            }
            case Source::validTitle: return validEffect(effects, "userTitle", "userTitleEndDate", nowText);
            case Source::validHeadwear: return validEffect(effects, "avatarTag", "avatarTagEndDate", nowText);
        }
        return Json();
    };
    // The first row that needs the effects triggers one read that serves title and headwear alike,
    // then the loop ends. kChannel has no such row, so a channel needs no second record.
    for (size_t i = 0; i < count; ++i)
        if (copies[i].from == Source::validTitle || copies[i].from == Source::validHeadwear) {
            auto pointer = user.find("skillProperty");
            std::string id = pointer == user.end() ? std::string() : fieldops::pointedId(*pointer, "TQSkillProperty");
            if (auto record = id.empty() ? std::nullopt : store.getWithoutLists("TQSkillProperty", id))
                effects = std::move(record->fields);
            break;
        }
    for (size_t i = 0; i < count; ++i) {
        Json copy = value(copies[i].from);
        // Erasing matters as much as writing: a creatorTitle sent by a client whose user has no
        // valid title would otherwise be saved.
        if (copy.is_null()) changes.erase(copies[i].key);
        else changes[copies[i].key] = std::move(copy);
    }
}

// With the keys gone from the changes, the save has nothing to write over the stored copies.
// toUser goes together with toUserName, because the name was worked out from that user.
void keep(const std::string& className, Json& changes) {
    auto [copies, count] = copiesOf(className);
    for (size_t i = 0; i < count; ++i) changes.erase(copies[i].key);
    if (fieldops::sameClass(className, "TQComment")) {
        changes.erase("toUser");
        changes.erase("toUserName");
    }
}

}  // namespace servercode::makercopies
