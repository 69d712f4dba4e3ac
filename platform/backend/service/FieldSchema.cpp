/*
 * Decides whether a client's change suits a field that holds references, using a fixed table of
 * classes and fields. The entry point check looks the field up, lets the change pass when the
 * table has no entry, and otherwise tests it by kind: a single value, a whole list, or list
 * operations whose entries are tested one by one. It only judges; the record itself is not touched
 * here.
 */
#include "platform/backend/service/FieldSchema.h"

#include <cstring>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/FieldOps.h"

namespace backend::fieldschema {

namespace {

struct Entry {
    const char* className;
    const char* key;
    Field field;
};

// The app's record model: who each reference points at.
constexpr Entry kFields[] = {
    {"TQActivity", "creator", {Kind::pointer, "_User"}},
    {"TQActivity", "channel", {Kind::pointer, "TQChannel"}},
    {"TQActivity", "likes", {Kind::pointerList, "_User"}},
    {"TQActivity", "comments", {Kind::pointerList, "TQComment"}},
    {"TQActivity", "activityPhoto", {Kind::file, nullptr}},
    {"TQChannel", "creator", {Kind::pointer, "_User"}},
    {"TQChannel", "channelCustomImage", {Kind::file, nullptr}},
    {"TQComment", "activity", {Kind::pointer, "TQActivity"}},
    {"TQComment", "commentCreator", {Kind::pointer, "_User"}},
    {"TQComment", "toUser", {Kind::pointer, "_User"}},
    {"_User", "skillProperty", {Kind::pointer, "TQSkillProperty"}},
    {"_User", "followChannels", {Kind::pointerList, "TQChannel"}},
    {"_User", "activityArray", {Kind::pointerList, "TQActivity"}},
    {"_User", "convArray", {Kind::idList, nullptr}},
    {"_User", "avatar", {Kind::file, nullptr}},
    {"_Installation", "owner", {Kind::pointer, "_User"}},
    {"ZTQChannelRank", "channelId", {Kind::pointer, "TQChannel"}},
    {"ZTQChannelRank", "rankImage", {Kind::file, nullptr}},
    {"ZTQChannelRecommend", "channelId", {Kind::pointer, "TQChannel"}},
};

// Names what the field takes, not what was sent: a bad creator of TQActivity is refused with
// "TQActivity.creator holds a pointer to _User".
fnd::Error refused(const std::string& className, const std::string& key, const std::string& what) {
    return fnd::Error(errc::kOperationForbidden, kBackendErrorDomain, className + "." + key + " holds " + what);
}

std::string what(const Field& field) {
    switch (field.kind) {
        case Kind::pointer: return std::string("a pointer to ") + field.pointsTo;
        case Kind::pointerList: return std::string("a list of pointers to ") + field.pointsTo;
        case Kind::idList: return "a list of conversation ids";
        case Kind::file: return "a file this service stores";
        case Kind::any: break;
    }
    return "any value";
}

// Stricter than fieldops::isPointer, which also takes "Object": only the plain "Pointer" form
// passes here, and its id must satisfy isIdForm.
bool isPointerOf(const Json& value, const char* className) {
    return fieldops::isPointer(value) && value["__type"] == "Pointer" &&
           isIdForm(fieldops::pointedId(value, className));
}

bool isFile(const Json& value) {
    if (!value.is_object()) return false;
    auto type = value.find("__type");
    return type != value.end() && *type == "File";
}

// An empty list fits, while one bad entry refuses the whole list.
bool allFit(const Field& field, const Json& list) {
    if (!list.is_array()) return false;
    for (const auto& entry : list)
        if (!fitsList(field, entry)) return false;
    return true;
}

// The type test has to come first, because value() throws on JSON that is not an object.
bool isDelete(const Json& change) { return change.is_object() && change.value("__op", "") == "Delete"; }

// One operation (a Batch's element, or the change itself) on a list of the field's kind.
bool listOperationFits(const Field& field, const Json& op) {
    const std::string name = op.value("__op", "");
    if (name == "Delete") return true;
    // Batch is not among these names, so a Batch inside a Batch is refused, as is Increment on a
    // list.
    if (name != "Add" && name != "AddUnique" && name != "Remove") return false;
    auto objects = op.find("objects");
    // Entries to Remove are held to the same form as entries to Add.
    return objects != op.end() && allFit(field, *objects);
}

}  // namespace

Field fieldOf(const std::string& className, const std::string& key) {
    // The class matches in any letter case, the key only as spelled: "tqactivity" with "likes"
    // finds its entry, with "Likes" it gets the default kind, any.
    for (const auto& e : kFields)
        if (key == e.key && fieldops::sameClass(className, e.className)) return e.field;
    return {};
}

bool isIdForm(const std::string& text) {
    if (text.empty() || text.size() > 64) return false;
    for (unsigned char c : text)
        if (!(std::isalnum(c) || c == '_' || c == '-')) return false;
    return true;
}

bool fitsList(const Field& field, const Json& entry) {
    if (field.kind == Kind::pointerList) return isPointerOf(entry, field.pointsTo);
    if (field.kind == Kind::idList) return entry.is_string() && isIdForm(entry.get_ref<const std::string&>());
    // Kinds that are not lists set no rule for entries.
    return true;
}

fnd::MaybeError check(const std::string& className, const std::string& key, const Json& change) {
    const Field field = fieldOf(className, key);
    if (field.kind == Kind::any) return std::nullopt;
    const bool operation = change.is_object() && change.contains("__op");
    bool fits = false;
    switch (field.kind) {
        // Null is accepted for a pointer or a file but not for the list kinds below, where a plain
        // value has to be an array.
        case Kind::pointer: fits = isDelete(change) || change.is_null() || isPointerOf(change, field.pointsTo); break;
        case Kind::file: fits = isDelete(change) || change.is_null() || isFile(change); break;
        case Kind::pointerList:
        case Kind::idList:
            if (!operation) {
                // A plain value replaces the whole list, so all its entries are judged.
                fits = allFit(field, change);
            } else if (change["__op"] == "Batch") {
                fits = true;
                // One step that does not fit refuses the whole Batch; a Batch with no steps
                // passes.
                for (const auto& op : change["ops"]) fits = fits && listOperationFits(field, op);
            } else {
                fits = listOperationFits(field, change);
            }
            break;
        // Not reached, since the early return above has dealt with this kind.
        case Kind::any: break;
    }
    return fits ? std::nullopt : std::optional(refused(className, key, what(field)));
}

}  // namespace backend::fieldschema
