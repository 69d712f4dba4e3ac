/*
 * Decides whether a signed-in user's create, update or delete of a record may go through,
 * answering nullopt for yes and a kOperationForbidden error for no. The owner field that belongs
 * to the class name steers it: checkUpdate compares the stored owner with the user and goes on to
 * checkOwnerChanges or checkSharedChanges, and both send the lists of likes and comments through
 * the same checkList. That one flattens a change into single operations and tests them one by one.
 * Nothing is written here; the store is read to learn who wrote a comment and on which activity.
 */
#include "servercode/RecordOwnership.h"

#include <vector>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/records/FieldOps.h"

namespace servercode::ownership {

namespace errc = backend::errc;
namespace fieldops = backend::fieldops;
using backend::kBackendErrorDomain;

namespace {

fnd::Error forbidden(const std::string& text) { return fnd::Error(errc::kOperationForbidden, kBackendErrorDomain, text); }

bool is(const std::string& className, const char* name) { return fieldops::sameClass(className, name); }

// The counters every signed-in user moves: likes and comments of a post, posts of a channel.
bool isSharedCounter(const std::string& className, const std::string& key) {
    if (is(className, "TQActivity")) return key == "likeNum" || key == "hotNum" || key == "commentNum";
    if (is(className, "TQChannel")) return key == "channelContentSum";
    return false;
}

// Kept apart from the shared counters because a list's entries are checked against the user, while
// for a counter the kind of step is enough.
bool isCountedList(const std::string& className, const std::string& key) {
    return is(className, "TQActivity") && (key == "likes" || key == "comments");
}

// A change as the list of operations it makes ("Batch" opened up); false when it is a plain
// value or not an operation at all.
bool operationsOf(const Json& change, std::vector<const Json*>& out) {
    // Batches may hold batches, so the call recurses and `out` becomes one flat list in the order
    // sent: a Batch of A and a Batch of B and C gives A, B, C. The pointers lead into `change`,
    // which must outlive `out`.
    if (!change.is_object()) return false;
    auto op = change.find("__op");
    if (op == change.end() || !op->is_string()) return false;
    if (*op != "Batch") {
        out.push_back(&change);
        return true;
    }
    auto ops = change.find("ops");
    if (ops == change.end() || !ops->is_array()) return false;
    // One item that is no operation fails the whole batch. `out` may by then hold the items before
    // it, so it is not to be used after false.
    for (const auto& item : *ops)
        if (!operationsOf(item, out)) return false;
    // An empty "ops" also ends here, with nothing added: that is why callers test ops.empty()
    // beside the result.
    return true;
}

// The objects an array operation carries; nullptr when it carries none.
const Json* objectsOf(const Json& op) {
    auto objects = op.find("objects");
    // An empty array counts as none, so a caller that gets a pointer may read element 0.
    if (objects == op.end() || !objects->is_array() || objects->empty()) return nullptr;
    return &*objects;
}

// Steps of whole numbers: the service counts the lists again after the save, so the step's
// size does not matter (a retry merges several into one).
fnd::MaybeError checkCounter(const std::string& key, const std::vector<const Json*>& ops) {
    // Indexing a const object needs the key to be there; operationsOf lets through only objects
    // with a text "__op", while "amount" has no such promise and is looked up first. The sign is
    // free: 1 and -1 pass, 0.5 is refused.
    for (const Json* op : ops) {
        auto amount = op->find("amount");
        if ((*op)["__op"] != "Increment" || amount == op->end() || !amount->is_number_integer())
            return forbidden(key + " moves by whole steps only");
    }
    return std::nullopt;
}

fnd::MaybeError checkLikes(const std::vector<const Json*>& ops, const std::string& userId) {
    // Each operation carries exactly one pointer, the user's own. Plain "Add" is refused here,
    // though checkComments takes it.
    for (const Json* op : ops) {
        const auto& name = (*op)["__op"];
        const Json* objects = objectsOf(*op);
        if ((name != "AddUnique" && name != "Remove") || !objects || objects->size() != 1 ||
            fieldops::pointedId((*objects)[0], "_User") != userId)
            return forbidden("a user adds or removes only his own like");
    }
    return std::nullopt;
}

fnd::MaybeError checkComments(const StoredRecord& activity, const std::vector<const Json*>& ops, const std::string& userId,
                              RecordStore& store) {
    // One text for all refusals, so the answer does not tell a comment that does not exist from
    // one of another user.
    auto refused = [] { return forbidden("a user adds or removes only his own comment on this activity"); };
    for (const Json* op : ops) {
        const auto& name = (*op)["__op"];
        const Json* objects = objectsOf(*op);
        if ((name != "Add" && name != "AddUnique" && name != "Remove") || !objects) return refused();
        // A retry sends the comments an earlier save did not attach along with the new one.
        for (const auto& object : *objects) {
            std::string commentId = fieldops::pointedId(object, "TQComment");
            if (commentId.empty()) return refused();
            // The stored comment decides, not what the client says of it: it has to be saved
            // before it is attached, belong to the user and point at this very activity.
            auto comment = store.getWithoutLists("TQComment", commentId);
            if (!comment || ownerOf(*comment) != userId) return refused();
            auto on = comment->fields.find("activity");
            if (on == comment->fields.end() || fieldops::pointedId(*on, "TQActivity") != activity.objectId) return refused();
        }
    }
    return std::nullopt;
}

// A counted list's change, by the rules every user's change follows.
fnd::MaybeError checkList(const StoredRecord& record, const std::string& key, const Json& change, const std::string& userId,
                          RecordStore& store) {
    std::vector<const Json*> ops;
    // A plain value would replace the whole list, other users' entries included.
    if (!operationsOf(change, ops) || ops.empty()) return forbidden(key + " changes by operations only");
    // Callers have asked isCountedList first, so a key other than "likes" is "comments" here.
    return key == "likes" ? checkLikes(ops, userId) : checkComments(record, ops, userId, store);
}

bool isEmptyList(const Json& value) { return value.is_array() && value.empty(); }

}  // namespace

// The nullptr doubles as the sign that these rules do not govern the class; the checks for new
// records, updates and deletes then let the change pass.
const char* ownerField(const std::string& className) {
    if (is(className, "TQActivity") || is(className, "TQChannel")) return "creator";
    if (is(className, "TQComment")) return "commentCreator";
    return nullptr;
}

std::string ownerOf(const StoredRecord& record) {
    const char* field = ownerField(record.className);
    if (!field) return {};
    auto it = record.fields.find(field);
    return it == record.fields.end() ? std::string() : fieldops::pointedId(*it, "_User");
}

fnd::MaybeError checkNewRecord(const std::string& className, const Json& changes, const std::string& userId) {
    const char* field = ownerField(className);
    if (!field) return std::nullopt;
    auto owner = changes.find(field);
    if (owner == changes.end() || !fieldops::namesUser(*owner, userId))
        return forbidden(std::string("a new ") + className + " names its maker in " + field);
    // Matters for an activity alone, as isCountedList is false for the other classes. An operation
    // is not an empty array, so even an AddUnique of one's own like is refused in a new record.
    for (const char* list : {"likes", "comments"})
        if (isCountedList(className, list))
            if (auto it = changes.find(list); it != changes.end() && !isEmptyList(*it))
                return forbidden(std::string("a new ") + className + " starts with no " + list);
    return std::nullopt;
}

fnd::MaybeError checkOwnerChanges(const StoredRecord& record, const Json& changes, const std::string& userId,
                                  RecordStore& store) {
    const char* field = ownerField(record.className);
    if (!field) return std::nullopt;
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.key() == field && !fieldops::namesUser(it.value(), userId))
            return forbidden(std::string(field) + " names the user who made the record");
        if (isCountedList(record.className, it.key()))
            if (auto refused = checkList(record, it.key(), it.value(), userId, store)) return refused;
    }
    return std::nullopt;
}

fnd::MaybeError checkUpdate(const StoredRecord& record, const Json& changes, const std::string& userId, RecordStore& store) {
    if (!ownerField(record.className)) return std::nullopt;
    const std::string owner = ownerOf(record);
    // Has to come before the comparison below: an empty userId would equal an empty owner and pass
    // for the maker.
    if (owner.empty()) return forbidden("this " + record.className + " has no creator: only the operator changes it");
    if (owner == userId) return checkOwnerChanges(record, changes, userId, store);
    return checkSharedChanges(record, changes, userId, store);
}

fnd::MaybeError checkDelete(const StoredRecord& record, const std::string& userId) {
    if (!ownerField(record.className)) return std::nullopt;
    const std::string owner = ownerOf(record);
    if (owner.empty()) return forbidden("this " + record.className + " has no creator: only the operator deletes it");
    if (owner != userId) return forbidden("only its creator deletes a " + record.className);
    return std::nullopt;
}

fnd::MaybeError checkSharedChanges(const StoredRecord& record, const Json& changes, const std::string& userId,
                                   RecordStore& store) {
    // One refused key refuses the save as a whole. For example "likes" with an AddUnique of
    // oneself and "likeNum" with an Increment of 1 pass together, but with "isDel" added nothing
    // of it goes through.
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        const std::string& key = it.key();
        if (isCountedList(record.className, key)) {
            if (auto refused = checkList(record, key, it.value(), userId, store)) return refused;
            continue;
        }
        std::vector<const Json*> ops;
        // Made anew for each key, so the operations of one counter are not judged again with the
        // next.
        if (!isSharedCounter(record.className, key) || !operationsOf(it.value(), ops) || ops.empty())
            return forbidden("only the creator changes " + key + " of this " + record.className);
        if (auto refused = checkCounter(key, ops)) return refused;
    }
    return std::nullopt;
}

}  // namespace servercode::ownership
