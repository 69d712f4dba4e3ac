/*
 * Judges a change by its content and returns an error when the user may not make it, or nothing
 * when he may. ownerField maps a class to its owner field, and ownerOf reads the user named there.
 * checkOwnerField guards that one field; checkSharedChanges takes the changed keys in turn, opens
 * each into operations and hands them to the check for likes, comments or counters. Nothing is
 * written here, and checkComments alone reads the store.
 */
#include "platform/backend/service/RecordOwnership.h"

#include <vector>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/FieldOps.h"

namespace backend::ownership {

namespace {

fnd::Error forbidden(const std::string& text) { return fnd::Error(errc::kOperationForbidden, kBackendErrorDomain, text); }

bool is(const std::string& className, const char* name) { return fieldops::sameClass(className, name); }

// The id a pointer to a record of `className` names; empty for anything else.
std::string pointedId(const Json& value, const char* className) {
    if (!fieldops::isPointer(value)) return {};
    const auto& cls = value["className"];
    const auto& id = value["objectId"];
    if (!cls.is_string() || !is(cls.get<std::string>(), className) || !id.is_string()) return {};
    return id.get<std::string>();
}

// The counters every signed-in user moves: likes and comments of a post, posts of a channel.
bool isSharedCounter(const std::string& className, const std::string& key) {
    if (is(className, "TQActivity")) return key == "likeNum" || key == "hotNum" || key == "commentNum";
    if (is(className, "TQChannel")) return key == "channelContentSum";
    return false;
}

// A change as the list of operations it makes ("Batch" opened up); false when it is a plain
// value or not an operation at all.
bool operationsOf(const Json& change, std::vector<const Json*>& out) {
    // `out` points into `change`, which must outlive it, and may be partly filled when the answer
    // is false. A Batch holding +1 and a nested Batch of -1 gives two entries; a Batch without
    // operations gives true and none, so the caller tests for that itself.
    if (!change.is_object()) return false;
    auto op = change.find("__op");
    if (op == change.end() || !op->is_string()) return false;
    if (*op != "Batch") {
        out.push_back(&change);
        return true;
    }
    auto ops = change.find("ops");
    if (ops == change.end() || !ops->is_array()) return false;
    for (const auto& item : *ops)
        if (!operationsOf(item, out)) return false;
    return true;
}

// The one object an array operation carries; nullptr when it carries none or several.
const Json* singleObject(const Json& op) {
    auto objects = op.find("objects");
    if (objects == op.end() || !objects->is_array() || objects->size() != 1) return nullptr;
    return &(*objects)[0];
}

// Each operation has to be an Increment by the integer 1 or -1, and their sum has to stay within
// one step too: +1 and -1 in one Batch sum to 0 and pass, +1 and +1 sum to 2 and are refused.
fnd::MaybeError checkCounter(const std::string& key, const std::vector<const Json*>& ops) {
    int64_t total = 0;
    for (const Json* op : ops) {
        auto amount = op->find("amount");
        bool oneStep = (*op)["__op"] == "Increment" && amount != op->end() && amount->is_number_integer() &&
                       (amount->get<int64_t>() == 1 || amount->get<int64_t>() == -1);
        if (!oneStep) return forbidden(key + " moves by one step up or down only");
        total += amount->get<int64_t>();
    }
    if (total > 1 || total < -1) return forbidden(key + " moves by one step up or down only");
    return std::nullopt;
}

// A plain Add is refused here, though checkComments takes it. An operation must carry exactly one
// pointer, so another user's like cannot travel beside the caller's own.
fnd::MaybeError checkLikes(const std::vector<const Json*>& ops, const std::string& userId) {
    for (const Json* op : ops) {
        const auto& name = (*op)["__op"];
        const Json* object = singleObject(*op);
        if ((name != "AddUnique" && name != "Remove") || !object || pointedId(*object, "_User") != userId)
            return forbidden("a user adds or removes only his own like");
    }
    return std::nullopt;
}

fnd::MaybeError checkComments(const StoredRecord& activity, const std::vector<const Json*>& ops, const std::string& userId,
                              RecordStore& store) {
    auto refused = [] { return forbidden("a user adds or removes only his own comment on this activity"); };
    for (const Json* op : ops) {
        const auto& name = (*op)["__op"];
        const Json* object = singleObject(*op);
        if ((name != "Add" && name != "AddUnique" && name != "Remove") || !object) return refused();
        std::string commentId = pointedId(*object, "TQComment");
        if (commentId.empty()) return refused();
        // The pointer alone does not show who wrote the comment, so the stored record is read: it
        // must exist, belong to this user and point back to this activity. A comment is therefore
        // saved before it is added to the list, and taken out of the list before its record is
        // deleted.
        auto comment = store.get("TQComment", commentId);
        if (!comment || ownerOf(*comment) != userId) return refused();
        auto on = comment->fields.find("activity");
        if (on == comment->fields.end() || pointedId(*on, "TQActivity") != activity.objectId) return refused();
    }
    return std::nullopt;
}

}  // namespace

const char* ownerField(const std::string& className) {
    if (is(className, "TQActivity") || is(className, "TQChannel")) return "creator";
    if (is(className, "TQComment")) return "commentCreator";
    return nullptr;
}

// Also empty for a class without an owner field and for a field that holds anything but a pointer
// to a user; callers cannot tell these cases apart.
std::string ownerOf(const StoredRecord& record) {
    const char* field = ownerField(record.className);
    if (!field) return {};
    auto it = record.fields.find(field);
    return it == record.fields.end() ? std::string() : pointedId(*it, "_User");
}

fnd::MaybeError checkOwnerField(const std::string& className, const Json& changes, const std::string& userId) {
    const char* field = ownerField(className);
    if (!field) return std::nullopt;
    auto it = changes.find(field);
    if (it == changes.end()) return std::nullopt;
    auto refused = [&] { return forbidden(std::string(field) + " names the user who makes the record"); };
    // Operations (a delete of the field among them) never touch it; a user named there is the caller.
    if (it->is_object() && it->contains("__op")) return refused();
    // An empty userId is refused outright: pointedId gives an empty id for a pointer whose
    // objectId is no text, and the two would compare equal.
    if (fieldops::isPointer(*it) && is((*it)["className"].is_string() ? (*it)["className"].get<std::string>() : "", "_User") &&
        (userId.empty() || pointedId(*it, "_User") != userId))
        return refused();
    return std::nullopt;
}

fnd::MaybeError checkSharedChanges(const StoredRecord& record, const Json& changes, const std::string& userId,
                                   RecordStore& store) {
    const bool activity = is(record.className, "TQActivity");
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        const std::string& key = it.key();
        std::vector<const Json*> ops;
        const bool shared = isSharedCounter(record.className, key) || (activity && (key == "likes" || key == "comments"));
        // ops.empty() catches a Batch without operations, which operationsOf accepts and the
        // checks below would pass, as their loops would find nothing to refuse.
        if (!shared || !operationsOf(it.value(), ops) || ops.empty())
            return forbidden("only the creator changes " + key + " of this " + record.className);
        fnd::MaybeError refused;
        if (key == "likes") refused = checkLikes(ops, userId);
        else if (key == "comments") refused = checkComments(record, ops, userId, store);
        else refused = checkCounter(key, ops);
        // One refused key refuses the whole set of changes, whatever the other keys hold.
        if (refused) return refused;
    }
    return std::nullopt;
}

}  // namespace backend::ownership
