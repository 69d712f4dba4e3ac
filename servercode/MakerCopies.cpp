#include "servercode/MakerCopies.h"

#include "platform/backend/service/FieldOps.h"
#include "platform/backend/service/StoredFiles.h"

namespace servercode::makercopies {

namespace fieldops = backend::fieldops;
namespace storedfiles = backend::storedfiles;

namespace {

// Where a copy comes from.
enum class Source { nickname, cardNo, cardNumber, gender, location, avatarUrl, validTitle, validHeadwear };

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

std::pair<const Copy*, size_t> copiesOf(const std::string& className) {
    if (fieldops::sameClass(className, "TQActivity")) return span(kActivity);
    if (fieldops::sameClass(className, "TQComment")) return span(kComment);
    if (fieldops::sameClass(className, "TQChannel")) return span(kChannel);
    return {nullptr, 0};
}

Json textOf(const Json& fields, const char* key) {
    auto it = fields.find(key);
    return it != fields.end() && it->is_string() ? *it : Json();
}

Json numberOf(const Json& fields, const char* key) {
    auto it = fields.find(key);
    return it != fields.end() && it->is_number_integer() ? *it : Json(0);
}

// A title or headwear the maker holds now: the text while its end date has not passed.
Json validEffect(const Json& effects, const char* key, const char* endKey, const std::string& nowText) {
    return EffectTimes::running(effects, endKey, nowText) ? textOf(effects, key) : Json();
}

}  // namespace

bool copiesMaker(const std::string& className) { return copiesOf(className).first != nullptr; }

void fill(const std::string& className, Json& changes, const std::string& makerId, RecordStore& store,
          const Sources& sources) {
    const std::string& nowText = sources.nowText;
    auto [copies, count] = copiesOf(className);
    if (!copies) return;
    auto maker = store.getWithoutLists("_User", makerId);
    const Json user = maker ? std::move(maker->fields) : Json::object();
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
        if (copy.is_null()) changes.erase(copies[i].key);
        else changes[copies[i].key] = std::move(copy);
    }
}

void keep(const std::string& className, Json& changes) {
    auto [copies, count] = copiesOf(className);
    for (size_t i = 0; i < count; ++i) changes.erase(copies[i].key);
}

}  // namespace servercode::makercopies
