#include "platform/backend/service/push/ClientPush.h"

#include <vector>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/records/FieldOps.h"

namespace backend {

namespace {

fnd::Error refused(const std::string& text) { return fnd::Error(errc::kOperationForbidden, kBackendErrorDomain, text); }

// Characters of UTF-8 text: every byte that does not continue a sequence starts one.
size_t characters(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// A key and what it may hold: a text of at most `most` characters, or (most == 0) a whole
// number. "badge" is checked on its own.
using Key = AccessSettings::PushKey;
const Key kAlert{"alert", ClientPush::kMaxAlertCharacters};
const Key kSound{"sound", 64};

fnd::MaybeError checkValue(const Key& key, const Json& value) {
    if (key.most == 0)
        return value.is_number_integer() ? std::nullopt
                                         : std::optional(refused("a push's \"" + key.name + "\" is a whole number"));
    if (!value.is_string() || characters(value.get_ref<const std::string&>()) > key.most)
        return refused("a push's \"" + key.name + "\" is a text of at most " + std::to_string(key.most) + " characters");
    return std::nullopt;
}

fnd::MaybeError checkData(const Json& data, const std::vector<Key>& allowed) {
    if (!data.contains("alert"))
        return refused("a push's alert is a text of at most " + std::to_string(ClientPush::kMaxAlertCharacters) +
                       " characters");
    for (const auto& [name, value] : data.items()) {
        if (name == "badge") {
            if (value != "Increment") return refused("a push raises the badge by one only");
            continue;
        }
        const Key* key = name == kAlert.name ? &kAlert : name == kSound.name ? &kSound : nullptr;
        for (const auto& k : allowed)
            if (!key && k.name == name) key = &k;
        if (!key) return refused("a push carries the keys the app allows only");
        if (auto e = checkValue(*key, value)) return e;
    }
    return std::nullopt;
}

// The user a condition names by an exact pointer in `ownerKey`; empty when it names none.
std::string targetUser(const Json& where, const std::string& ownerKey) {
    if (!where.is_object() || where.size() != 1 || !where.contains(ownerKey)) return {};
    const Json* named = &where[ownerKey];
    // The pointer itself, or as the SDK writes an equality: {"$eq": pointer}.
    if (named->is_object() && named->size() == 1 && named->contains("$eq")) named = &(*named)["$eq"];
    const Json& owner = *named;
    if (!fieldops::isPointer(owner) || owner["className"] != "_User" || !owner["objectId"].is_string()) return {};
    return owner["objectId"].get<std::string>();
}

}  // namespace

std::pair<ClientPush::Checked, fnd::MaybeError> ClientPush::check(const Json& body, const ServerCode& code) {
    const std::string& ownerKey = code.schema.installationOwner();
    if (ownerKey.empty()) return {{}, refused("devices push nothing here: installations name no user")};
    auto where = body.find("where");
    std::string user = where == body.end() ? std::string() : targetUser(*where, ownerKey);
    if (user.empty())
        return {{}, refused("a push goes to the installations of one user, named by a pointer in \"" + ownerKey + "\"")};
    auto data = body.find("data");
    if (data == body.end() || !data->is_object()) return {{}, refused("a push carries its data as an object")};
    if (auto e = checkData(*data, code.access.pushKeys())) return {{}, e};
    Json pointer{{"__type", "Pointer"}, {"className", "_User"}, {"objectId", user}};
    return {{Json{{ownerKey, Json{{"$eq", std::move(pointer)}}}}, user}, std::nullopt};
}

}  // namespace backend
