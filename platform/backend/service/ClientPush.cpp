/*
 * Vets a push request and builds the condition it may go out with from the single user id found in
 * it. Target, data, alert and badge are checked in that order, and the first failure returns its
 * refusal with a null condition.
 */
#include "platform/backend/service/ClientPush.h"

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/FieldOps.h"

namespace backend {

namespace {

fnd::Error refused(const std::string& text) { return fnd::Error(errc::kOperationForbidden, kBackendErrorDomain, text); }

// Characters of UTF-8 text: every byte that does not continue a sequence starts one.
size_t characters(const std::string& text) {
    // For example "é" is the two bytes C3 A9: the second has the top bits 10 and is skipped, so it
    // counts as one. A text within the limit can therefore be longer in bytes.
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Gives the user's id, or an empty string for any other shape, which check() turns into a refusal.
// "owner" must be the only key, so a further condition beside it refuses the request instead of
// being ignored.
std::string targetUser(const Json& where) {
    if (!where.is_object() || where.size() != 1 || !where.contains("owner")) return {};
    const Json* named = &where["owner"];
    // The pointer itself, or as the SDK writes an equality: {"$eq": pointer}.
    if (named->is_object() && named->size() == 1 && named->contains("$eq")) named = &(*named)["$eq"];
    const Json& owner = *named;
    if (!fieldops::isPointer(owner) || owner["className"] != "_User" || !owner["objectId"].is_string()) return {};
    return owner["objectId"].get<std::string>();
}

}  // namespace

std::pair<Json, fnd::MaybeError> ClientPush::check(const Json& body) {
    auto where = body.find("where");
    std::string user = where == body.end() ? std::string() : targetUser(*where);
    if (user.empty()) return {Json(), refused("a push goes to the installations of one user, named by a pointer in \"owner\"")};
    auto data = body.find("data");
    if (data == body.end() || !data->is_object()) return {Json(), refused("a push carries its data as an object")};
    auto alert = data->find("alert");
    // The type is tested before get_ref, which throws when the value is not a string.
    if (alert == data->end() || !alert->is_string() || characters(alert->get_ref<const std::string&>()) > kMaxAlertCharacters)
        return {Json(), refused("a push's alert is a text of at most " + std::to_string(kMaxAlertCharacters) + " characters")};
    auto badge = data->find("badge");
    // A missing badge passes; a number such as 5 is refused, since only the exact text "Increment"
    // is accepted.
    if (badge != data->end() && *badge != "Increment") return {Json(), refused("a push raises the badge by one only")};
    Json pointer{{"__type", "Pointer"}, {"className", "_User"}, {"objectId", user}};
    return {Json{{"owner", Json{{"$eq", std::move(pointer)}}}}, std::nullopt};
}

}  // namespace backend
