/*
 * Keeps a record's fields together with the local edits not yet sent, and moves both to and from
 * the service. An edit either marks a whole key dirty or queues an operation such as Increment; a
 * save takes both sets, writes them as JSON and puts them back if the request fails. The plain
 * saves first save new child records and files. Values set or added by callers go through
 * holdWithoutCycle, which swaps a strong hold for a RecordLink where records would keep each other
 * alive.
 */
#include "platform/backend/sdk/BackendObject.h"

#include <algorithm>
#include <string_view>

#include "platform/backend/sdk/BackendFile.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/sdk/ClassRegistry.h"
#include "platform/backend/sdk/Client.h"
#include "platform/backend/sdk/Codec.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/sdk/RecordLink.h"
#include "platform/foundation/DispatchQueue.h"

namespace backend {

namespace {
fnd::Error missingId() { return fnd::Error(errc::kMissingObjectId, kBackendErrorDomain, "the record has no objectId"); }

// Keys kept in members of their own or used by the wire form. The editing methods ignore them, so
// setting "objectId" changes nothing and marks nothing dirty.
bool isStandardKey(const std::string& key) {
    return key == "objectId" || key == "createdAt" || key == "updatedAt" || key == "className" || key == "__type";
}

// Walks nested containers down to records, links and files, but does not enter a record it finds:
// that one gathers its own children when it is saved. A stored record is left out even if it has
// edits, since a pointer to it needs only its id.
void collectUnsaved(const fnd::Value& value, const BackendObject* self, std::vector<fnd::ObjectPtr>& out) {
    if (value.isArray()) {
        for (const auto& item : value.asArray()) collectUnsaved(item, self, out);
    } else if (value.isDictionary()) {
        for (const auto& [k, item] : value.asDictionary()) collectUnsaved(item, self, out);
    } else if (auto record = value.as<BackendObject>()) {
        if (record.get() != self && record->isNew()) out.push_back(record);
    } else if (auto link = value.as<RecordLink>()) {
        if (!link->isLive()) return;
        auto linked = link->record();
        if (linked.get() != self && linked->isNew()) out.push_back(linked);
    } else if (auto file = value.as<BackendFile>()) {
        if (file->isDirty()) out.push_back(file);
    }
}
}  // namespace

BackendObject::BackendObject(std::string className, std::shared_ptr<Client> client)
    : className_(std::move(className)), client_(client) {}

BackendObjectPtr BackendObject::create(const std::string& className, std::shared_ptr<Client> client) {
    auto object = ClassRegistry::shared()->make(className);
    object->setClient(std::move(client));
    return object;
}

BackendObjectPtr BackendObject::withoutData(const std::string& className, const std::string& objectId,
                                            std::shared_ptr<Client> client) {
    auto object = create(className, std::move(client));
    object->objectId_ = objectId;
    // Marks a bare reference, so that fetchIfNeeded loads it although the id is present.
    object->dataAvailable_ = false;
    return object;
}

// client_ is weak and may be expired or unset; the default client then stands in.
std::shared_ptr<Client> BackendObject::client() const {
    if (auto c = client_.lock()) return c;
    return Client::defaultClient();
}

bool BackendObject::isDirty() const { return isNew() || !dirtyKeys_.empty() || !pendingOps_.empty(); }

fnd::Value BackendObject::get(const std::string& key) const {
    if (key == "objectId") return objectId_.empty() ? fnd::Value() : fnd::Value(objectId_);
    if (key == "createdAt") return createdAt_ ? fnd::Value(*createdAt_) : fnd::Value();
    if (key == "updatedAt") return updatedAt_ ? fnd::Value(*updatedAt_) : fnd::Value();
    return RecordLink::resolve(fields_[key]);
}

void BackendObject::markDirty(const std::string& key) {
    if (std::find(dirtyKeys_.begin(), dirtyKeys_.end(), key) == dirtyKeys_.end()) dirtyKeys_.push_back(key);
    // The whole value will be sent and replaces what the queued operations did: an increment by 2
    // followed by a set to 10 sends just 10.
    pendingOps_.erase(key);
}

void BackendObject::set(const std::string& key, fnd::Value value) {
    if (isStandardKey(key)) return;
    fields_.set(key, holdWithoutCycle(std::move(value)));
    markDirty(key);
}

namespace {
bool mayHoldRecords(const fnd::Value& value) { return value.isArray() || value.isDictionary() || value.isObject(); }
}  // namespace

fnd::Value BackendObject::holdWithoutCycle(fnd::Value value) {
    if (!mayHoldRecords(value)) return value;
    // One set serves the whole value, so records shared by several items of an array are not
    // searched again for each.
    std::set<const BackendObject*> notReaching;
    return holdRecordsIn(value, notReaching);
}

// Rebuilds containers and holds each record strongly unless it leads back here. Say this record
// takes B, whose field "parent" is this record: reaches finds it, linkFieldsHolding makes "parent"
// a link, the second search finds nothing, and B is held strongly. If B held this record inside an
// array, the second search would still find it and B would be held by a link.
fnd::Value BackendObject::holdRecordsIn(const fnd::Value& value, std::set<const BackendObject*>& notReaching) {
    if (value.isArray()) {
        fnd::Array out;
        out.reserve(value.asArray().size());
        for (const auto& item : value.asArray()) out.push_back(holdRecordsIn(item, notReaching));
        return fnd::Value(std::move(out));
    }
    if (value.isDictionary()) {
        fnd::Dictionary out;
        for (const auto& [key, item] : value.asDictionary()) out.set(key, holdRecordsIn(item, notReaching));
        return fnd::Value(std::move(out));
    }
    auto record = value.as<BackendObject>();
    if (!record) return value;
    // A strong hold on itself would keep the record alive for good, so this case needs no search.
    if (record.get() == this) return fnd::Value(std::make_shared<RecordLink>(record));
    if (!record->reaches(this, notReaching)) return value;
    // A back pointer of the record to this one gives way first; the hold is weak only when
    // the record still reaches this one some other way.
    record->linkFieldsHolding(this);
    // What notReaching gathered stays right, because the step above only weakened holds and so
    // opened no new path.
    if (!record->reaches(this, notReaching)) return value;
    return fnd::Value(std::make_shared<RecordLink>(record));
}

// Links are not followed, since they keep nothing alive. The target is noticed only as a value
// held by a visited record; starting at the target does not count, which is why holdRecordsIn
// tests for this record first.
bool BackendObject::reaches(const BackendObject* target, std::set<const BackendObject*>& notReaching) const {
    // Depth-first over strong holds; every record visited without finding the target cannot
    // reach it, which later searches of the same store reuse.
    std::vector<const BackendObject*> stack{this};
    // Keeps a record met on two paths, or in a cycle without the target, from being visited again;
    // the loop might not end otherwise.
    std::set<const BackendObject*> seen{this};
    std::vector<const fnd::Value*> values;
    while (!stack.empty()) {
        const BackendObject* at = stack.back();
        stack.pop_back();
        values.clear();
        for (const auto& [key, v] : at->fields_) values.push_back(&v);
        // Queued operations hold records too: one taken out by removeObject is gone from the field
        // but still held by its Remove operation.
        for (const auto& [key, ops] : at->pendingOps_)
            for (const auto& op : ops)
                for (const auto& o : op.objects) values.push_back(&o);
        while (!values.empty()) {
            const fnd::Value* v = values.back();
            values.pop_back();
            if (v->isArray()) {
                for (const auto& item : v->asArray())
                    if (mayHoldRecords(item)) values.push_back(&item);
            } else if (v->isDictionary()) {
                for (const auto& [k, item] : v->asDictionary())
                    if (mayHoldRecords(item)) values.push_back(&item);
            } else if (auto next = v->as<BackendObject>()) {
                if (next.get() == target) return true;
                if (!notReaching.count(next.get()) && seen.insert(next.get()).second) stack.push_back(next.get());
            }
        }
    }
    // Correct only because the search ran to its end. A hit returns earlier and adds nothing, as
    // some of the seen records do lead to the target.
    notReaching.insert(seen.begin(), seen.end());
    return false;
}

// Changes only fields that hold the target directly. Holds inside containers or queued operations
// stay, so the caller must search again. The key is not marked dirty, since the field still points
// at the same record.
void BackendObject::linkFieldsHolding(const BackendObject* target) {
    for (const auto& key : fields_.keys()) {
        auto held = fields_[key].as<BackendObject>();
        if (held.get() == target) fields_.set(key, fnd::Value(std::make_shared<RecordLink>(held)));
    }
}

void BackendObject::removeObjectForKey(const std::string& key) {
    if (isStandardKey(key)) return;
    fields_.erase(key);
    // With the field gone and the key dirty, changesJson writes a Delete for it.
    markDirty(key);
}

bool BackendObject::has(const std::string& key) const {
    if (key == "objectId") return !objectId_.empty();
    if (key == "createdAt") return createdAt_.has_value();
    if (key == "updatedAt") return updatedAt_.has_value();
    return fields_.contains(key);
}

std::vector<std::string> BackendObject::allKeys() const { return fields_.keys(); }

int64_t BackendObject::getInt(const std::string& key) const { return fields_[key].asInt(); }
double BackendObject::getDouble(const std::string& key) const { return fields_[key].asDouble(); }
bool BackendObject::getBool(const std::string& key) const { return fields_[key].asBool(); }
std::string BackendObject::getString(const std::string& key) const {
    const auto& v = fields_[key];
    return v.isString() ? v.asString() : std::string();
}
std::optional<fnd::Date> BackendObject::getDate(const std::string& key) const { return get(key).asDate(); }
BackendObjectPtr BackendObject::getPointer(const std::string& key) const {
    const auto& value = fields_[key];
    if (auto link = value.as<RecordLink>()) return link->record();
    return value.as<BackendObject>();
}
fnd::Array BackendObject::getArray(const std::string& key) const { return RecordLink::resolve(fields_[key]).asArray(); }
std::shared_ptr<BackendFile> BackendObject::getFile(const std::string& key) const { return fields_[key].as<BackendFile>(); }
fnd::Dictionary BackendObject::getDictionary(const std::string& key) const {
    return RecordLink::resolve(fields_[key]).asDictionary();
}

// A double stays a double, so 2.5 plus 1 gives 3.5; otherwise the sum is an integer, so 4 plus 3
// gives 7. The local value changes at once, while the queued operation carries the amount and not
// the sum.
void BackendObject::incrementKey(const std::string& key, int64_t amount) {
    if (isStandardKey(key)) return;
    const auto& current = fields_[key];
    fields_.set(key, current.isDouble() ? fnd::Value(current.asDouble() + double(amount)) : fnd::Value(current.asInt() + amount));
    if (std::find(dirtyKeys_.begin(), dirtyKeys_.end(), key) != dirtyKeys_.end()) return;  // the whole value goes
    auto& ops = pendingOps_[key];
    // Increments in a row merge: 2 and then 3 are sent as one operation of 5.
    if (!ops.empty() && ops.back().op == "Increment") ops.back().amount += amount;
    else ops.push_back({"Increment", amount, {}});
}

// The array and the queued operation share the same held value, so neither closes a cycle. The
// field is read directly because getArray would turn its links back into strong holds.
void BackendObject::addObject(const fnd::Value& object, const std::string& key) {
    if (isStandardKey(key)) return;
    auto held = holdWithoutCycle(object);
    auto array = fields_[key].asArray();  // links stay links
    array.push_back(held);
    fields_.set(key, std::move(array));
    // A dirty key sends its full array, which already has the new item, so no Add is queued on
    // top.
    if (std::find(dirtyKeys_.begin(), dirtyKeys_.end(), key) != dirtyKeys_.end()) return;
    pendingOps_[key].push_back({"Add", 0, {held}});
}

void BackendObject::addUniqueObject(const fnd::Value& object, const std::string& key) {
    if (isStandardKey(key)) return;
    auto held = holdWithoutCycle(object);
    auto array = fields_[key].asArray();  // links stay links
    if (std::find(array.begin(), array.end(), held) == array.end()) array.push_back(held);
    fields_.set(key, std::move(array));
    if (std::find(dirtyKeys_.begin(), dirtyKeys_.end(), key) != dirtyKeys_.end()) return;
    pendingOps_[key].push_back({"AddUnique", 0, {held}});
}

void BackendObject::removeObject(const fnd::Value& object, const std::string& key) {
    if (isStandardKey(key)) return;
    auto held = holdWithoutCycle(object);
    auto array = fields_[key].asArray();  // links stay links
    // Takes out every equal element, not just the first: removing a from [a, b, a] leaves [b].
    array.erase(std::remove(array.begin(), array.end(), held), array.end());
    fields_.set(key, std::move(array));
    if (std::find(dirtyKeys_.begin(), dirtyKeys_.end(), key) != dirtyKeys_.end()) return;
    pendingOps_[key].push_back({"Remove", 0, {held}});
}

// Drops the edits of one key and puts back its loaded value; null means the loaded record had no
// such field. The value is stored as given, without the cycle search that set makes.
void BackendObject::revertField(const std::string& key, fnd::Value loaded) {
    if (isStandardKey(key)) return;
    dirtyKeys_.erase(std::remove(dirtyKeys_.begin(), dirtyKeys_.end(), key), dirtyKeys_.end());
    pendingOps_.erase(key);
    if (loaded.isNull()) fields_.erase(key);
    else fields_.set(key, std::move(loaded));
}

// Looks at the values changesJson will send: fields for dirty keys, and the operations' own
// objects for the rest. A record added and then removed is therefore still found.
std::vector<fnd::ObjectPtr> BackendObject::unsavedChildren() const {
    std::vector<fnd::ObjectPtr> out;
    for (const auto& key : dirtyKeys_) collectUnsaved(fields_[key], this, out);
    for (const auto& [key, ops] : pendingOps_)
        for (const auto& op : ops)
            for (const auto& o : op.objects) collectUnsaved(o, this, out);
    return out;
}

// Moves the edits out, so those made while the request is under way gather separately. For dirty
// keys only the names are taken; changesJson reads the values from fields_ when the request is
// built.
BackendObject::Changes BackendObject::takeChanges() {
    Changes c;
    c.dirty = std::move(dirtyKeys_);
    c.ops = std::move(pendingOps_);
    // Moving from a container promises a valid state, not an empty one, so both are cleared before
    // new edits arrive.
    dirtyKeys_.clear();
    pendingOps_.clear();
    return c;
}

void BackendObject::restoreChanges(Changes sent) {
    for (auto& key : sent.dirty)
        if (std::find(dirtyKeys_.begin(), dirtyKeys_.end(), key) == dirtyKeys_.end()) dirtyKeys_.push_back(key);
    for (auto& [key, ops] : sent.ops) {
        // The key was set as a whole, so its full value will be sent and the older operations are
        // dropped.
        if (std::find(dirtyKeys_.begin(), dirtyKeys_.end(), key) != dirtyKeys_.end()) continue;
        auto& now = pendingOps_[key];
        // Older operations go first: a failed Increment 2 and a later Increment 3 become [2, 3],
        // the order in which they were made.
        ops.insert(ops.end(), now.begin(), now.end());
        now = std::move(ops);
    }
}

// A dirty key becomes its encoded value, or Delete when fields_ no longer has it. A single
// operation is written bare, and several are wrapped in a Batch in their order: an Add followed by
// a Remove gives a Batch of two.
Json BackendObject::changesJson(const Changes& changes) const {
    Json out = Json::object();
    for (const auto& key : changes.dirty) {
        const auto* value = fields_.find(key);
        out[key] = value ? codec::encode(*value) : Json{{"__op", "Delete"}};
    }
    for (const auto& [key, ops] : changes.ops) {
        Json list = Json::array();
        for (const auto& op : ops) {
            Json j{{"__op", op.op}};
            if (op.op == "Increment") {
                j["amount"] = op.amount;
            } else {
                Json objects = Json::array();
                for (const auto& o : op.objects) objects.push_back(codec::encode(o));
                j["objects"] = std::move(objects);
            }
            list.push_back(std::move(j));
        }
        out[key] = list.size() == 1 ? list[0] : Json{{"__op", "Batch"}, {"ops", list}};
    }
    return out;
}

Json BackendObject::changesJson() const {
    Changes c;
    c.dirty = dirtyKeys_;
    c.ops = pendingOps_;
    return changesJson(c);
}

void BackendObject::clearChanges() {
    dirtyKeys_.clear();
    pendingOps_.clear();
}

Request BackendObject::saveRequest(const Changes& changes, const Json& where) const {
    Json body{{"className", className_}, {"changes", changesJson(changes)}};
    if (!objectId_.empty()) body["objectId"] = objectId_;
    // Null means a save without a condition; an empty object is still sent.
    if (!where.is_null()) body["where"] = where;
    return client()->makeRequest("records.save", std::move(body));
}

// Takes over the id, the dates and the counter sums, plus one field for "_User"; other fields keep
// their local values. If the answer has no record object that part is skipped, but the password is
// still erased and the client still told.
void BackendObject::applySaveAnswer(const Json& record, const Changes& sent) {
    if (record.is_object()) {
        if (auto id = record.find("objectId"); id != record.end() && id->is_string()) objectId_ = *id;
        if (auto d = record.find("createdAt"); d != record.end()) createdAt_ = codec::decodeDate(*d);
        if (auto d = record.find("updatedAt"); d != record.end()) updatedAt_ = codec::decodeDate(*d);
        // Counters take the stored sum (other devices' increments included), unless changed here since.
        for (const auto& [key, ops] : sent.ops) {
            // A list with any other operation is no counter. Say the field is 6 after a sent
            // Increment 1 and the answer says 9: it becomes 9, unless the key was edited
            // meanwhile, since 9 would hide that edit.
            bool counter = std::all_of(ops.begin(), ops.end(), [](const PendingOp& o) { return o.op == "Increment"; });
            if (!counter || pendingOps_.count(key) ||
                std::find(dirtyKeys_.begin(), dirtyKeys_.end(), key) != dirtyKeys_.end())
                continue;
            auto value = record.find(key);
            if (value != record.end() && value->is_number()) fields_.set(key, fnd::Value::fromJson(*value));
        }
        if (className_ == "_User") {
            // Service-owned fields come back from it; the password never stays on the device.
            if (auto v = record.find("mobilePhoneVerified"); v != record.end()) fields_.set("mobilePhoneVerified", fnd::Value::fromJson(*v));
        }
    }
    fields_.erase("password");
    dataAvailable_ = true;
    client()->noteStored(this);
}

namespace {
fnd::Error pointerCycleError() {
    return fnd::Error(errc::kInvalidPointer, kBackendErrorDomain,
                      "new records that point at each other cannot be saved; save one of them first");
}
}  // namespace

// Children go first, so their ids exist when pointers to them are encoded. The flag catches new
// records that point at each other: A saves B, B finds A still new and calls its save, which sees
// the flag and returns the cycle error, and both pass it on.
Result<bool> BackendObject::save() {
    if (savingChildren_) return {false, pointerCycleError()};
    savingChildren_ = true;
    for (const auto& child : unsavedChildren()) {
        Result<bool> r;
        if (auto record = std::dynamic_pointer_cast<BackendObject>(child)) r = record->save();
        else if (auto file = std::dynamic_pointer_cast<BackendFile>(child)) r = file->save();
        if (r.error) {
            // Lowered on failure too, or each later save would report a cycle.
            savingChildren_ = false;
            return {false, r.error};
        }
    }
    savingChildren_ = false;
    auto c = client();
    // Taken only after the children are done, so a failed child leaves this record's edits in
    // place.
    Changes sent = takeChanges();
    auto answer = c->send(saveRequest(sent));
    if (!answer.ok()) {
        restoreChanges(std::move(sent));
        return {false, Client::errorFrom(answer)};
    }
    applySaveAnswer(answer.body["record"], sent);
    return {true, std::nullopt};
}

// Saves one child per round, then starts over and gathers the children anew. With new children B
// and C, the first round saves B, the second C, and the third sends this record.
void BackendObject::saveInBackground(BoolCallback callback) {
    auto self = std::static_pointer_cast<BackendObject>(shared_from_this());
    if (savingChildren_) {
        fnd::DispatchQueue::main()->async([callback] {
            if (callback) callback(false, pointerCycleError());
        });
        return;
    }
    auto children = unsavedChildren();
    if (!children.empty()) {
        savingChildren_ = true;
        auto next = [self, callback](bool, fnd::MaybeError error) {
            // Must be lowered before the method is entered again, or the next round would report a
            // cycle.
            self->savingChildren_ = false;
            if (error) {
                if (callback) callback(false, error);
                return;
            }
            self->saveInBackground(callback);
        };
        if (auto record = std::dynamic_pointer_cast<BackendObject>(children.front())) record->saveInBackground(next);
        else if (auto file = std::dynamic_pointer_cast<BackendFile>(children.front())) file->saveInBackground(next);
        return;
    }
    sendSave(nullptr, std::move(callback));
}

void BackendObject::saveInBackgroundIf(const BackendQuery& condition, BoolCallback callback) {
    if (objectId_.empty()) {
        fnd::DispatchQueue::main()->async([callback] {
            if (callback) callback(false, missingId());
        });
        return;
    }
    Json where = condition.toJson()["where"];
    // A query without conditions gives an empty object and not null, so the request still carries
    // a where.
    sendSave(where.is_object() ? where : Json::object(), std::move(callback));
}

// Takes the edits at once and keeps them with the handler, which puts them back if the answer is
// an error. The shared pointer lets a copyable handler move them out, and self keeps the record
// alive until then.
void BackendObject::sendSave(const Json& where, BoolCallback callback) {
    auto self = std::static_pointer_cast<BackendObject>(shared_from_this());
    auto c = client();
    auto sent = std::make_shared<Changes>(takeChanges());
    c->sendAsync(saveRequest(*sent, where), [self, sent, callback](Answer answer) {
        if (!answer.ok()) {
            self->restoreChanges(std::move(*sent));
            if (callback) callback(false, Client::errorFrom(answer));
            return;
        }
        self->applySaveAnswer(answer.body["record"], *sent);
        if (callback) callback(true, std::nullopt);
    });
}

// Writes straight to fields_, so nothing is marked dirty. Unsent edits are not cleared here, which
// is why the fetch methods do it first. With complete set, fields absent from the json vanish;
// otherwise they keep their values. An absent id or date stays as it was.
void BackendObject::mergeFromServer(const Json& json, bool complete, codec::SharedDecoder* shared) {
    if (!json.is_object()) return;
    auto c = client_.lock();
    if (complete) fields_.clear();
    for (auto it = json.begin(); it != json.end(); ++it) {
        const std::string& key = it.key();
        if (key == "objectId") {
            if (it->is_string()) objectId_ = *it;
        } else if (key == "createdAt") {
            createdAt_ = codec::decodeDate(*it);
        } else if (key == "updatedAt") {
            updatedAt_ = codec::decodeDate(*it);
        } else if (key == "className" || key == "__type") {
            continue;
        } else {
            fields_.set(key, codec::decode(*it, c, shared));
        }
    }
    dataAvailable_ = true;
}

// Works like the complete merge above but moves values out of the json, so the caller must not
// rely on its contents afterwards.
void BackendObject::mergeFromServer(Json&& json, codec::SharedDecoder* shared) {
    if (!json.is_object()) return;
    auto c = client_.lock();
    fields_.clear();
    using namespace std::string_view_literals;
    for (auto& [key, value] : json.get_ref<Json::object_t&>()) {
        // Compared as views: the lengths differ for almost every field, so no text is scanned.
        const std::string_view name = key;
        if (name == "objectId"sv) {
            if (value.is_string()) objectId_ = std::move(value.get_ref<std::string&>());
        } else if (name == "createdAt"sv) {
            createdAt_ = codec::decodeDate(value);
        } else if (name == "updatedAt"sv) {
            updatedAt_ = codec::decodeDate(value);
        } else if (name != "className"sv && name != "__type"sv) {
            fields_.set(key, codec::decode(std::move(value), c, shared));
        }
    }
    dataAvailable_ = true;
}

namespace {

// A value as a copy of a loaded record would hold it: records and files copied, containers
// holding them rebuilt, anything else shared (containers and texts are copied on write).
fnd::Value ownCopy(const fnd::Value& value);

bool holdsObjects(const fnd::Value& value) {
    if (value.isObject()) return true;
    if (value.isArray())
        return std::any_of(value.asArray().begin(), value.asArray().end(), [](const fnd::Value& v) { return holdsObjects(v); });
    if (value.isDictionary())
        for (const auto& [key, v] : value.asDictionary())
            if (holdsObjects(v)) return true;
    return false;
}

fnd::Value ownCopy(const fnd::Value& value) {
    if (!holdsObjects(value)) return value;
    if (value.isArray()) {
        fnd::Array out;
        out.reserve(value.asArray().size());
        for (const auto& v : value.asArray()) out.push_back(ownCopy(v));
        return fnd::Value(std::move(out));
    }
    if (value.isDictionary()) {
        fnd::Dictionary out;
        for (const auto& [key, v] : value.asDictionary()) out.set(key, ownCopy(v));
        return fnd::Value(std::move(out));
    }
    // Held records are copied in turn, so this ends only if strong holds form no cycle.
    if (auto record = value.as<BackendObject>()) return fnd::Value(record->loadedCopy());
    if (auto file = value.as<BackendFile>()) return fnd::Value(std::make_shared<BackendFile>(*file));
    return value;
}

}  // namespace

// Unsent edits are not carried over. All fields are copied first, then those holding objects are
// replaced, so that editing a child of the copy leaves the original's child alone.
BackendObjectPtr BackendObject::loadedCopy() const {
    auto copy = ClassRegistry::shared()->make(className_);
    copy->client_ = client_;
    copy->objectId_ = objectId_;
    copy->createdAt_ = createdAt_;
    copy->updatedAt_ = updatedAt_;
    copy->dataAvailable_ = dataAvailable_;
    copy->fields_ = fields_;
    for (const auto& [key, value] : fields_)
        if (holdsObjects(value)) *copy->fields_.find(key) = ownCopy(value);
    return copy;
}

Result<bool> BackendObject::fetch() {
    if (objectId_.empty()) return {false, missingId()};
    auto c = client();
    auto answer = c->send(c->makeRequest("records.fetch", Json{{"className", className_}, {"objectId", objectId_}}));
    if (!answer.ok()) return {false, Client::errorFrom(answer)};
    // Edits are dropped only after a good answer, so a failed fetch keeps them.
    clearChanges();
    mergeFromServer(answer.body["record"], true);
    c->noteStored(this);
    return {true, std::nullopt};
}

void BackendObject::fetchInBackground(ObjectCallback callback) { fetchInBackgroundWithKeys({}, std::move(callback)); }

void BackendObject::fetchInBackgroundWithKeys(const std::vector<std::string>& includeKeys, ObjectCallback callback) {
    auto self = std::static_pointer_cast<BackendObject>(shared_from_this());
    if (objectId_.empty()) {
        fnd::DispatchQueue::main()->async([self, callback] {
            if (callback) callback(nullptr, missingId());
        });
        return;
    }
    auto c = client();
    Json body{{"className", className_}, {"objectId", objectId_}};
    if (!includeKeys.empty()) body["include"] = includeKeys;
    c->sendAsync(c->makeRequest("records.fetch", std::move(body)),
                 [self, callback](Answer answer) {
                     if (!answer.ok()) {
                         if (callback) callback(nullptr, Client::errorFrom(answer));
                         return;
                     }
                     // Edits made while the request was under way go too, since the merge replaces
                     // the fields they changed.
                     self->clearChanges();
                     self->mergeFromServer(answer.body["record"], true);
                     self->client()->noteStored(self.get());
                     if (callback) callback(self, std::nullopt);
                 });
}

// A loaded record returns at once, and one without an id gets the missing id error from fetch.
Result<bool> BackendObject::fetchIfNeeded() {
    if (dataAvailable_ && !objectId_.empty()) return {true, std::nullopt};
    return fetch();
}

namespace {
// Null entries and records without an id are skipped, as they name nothing stored.
Json deleteBody(const ObjectList& objects) {
    Json list = Json::array();
    for (const auto& o : objects)
        if (o && !o->objectId().empty()) list.push_back(Json{{"className", o->className()}, {"objectId", o->objectId()}});
    return Json{{"objects", list}};
}
}  // namespace

Result<bool> BackendObject::deleteObject() {
    if (objectId_.empty()) return {false, missingId()};
    return deleteAll({std::static_pointer_cast<BackendObject>(shared_from_this())});
}

void BackendObject::deleteInBackground(BoolCallback callback) {
    deleteAllInBackground({std::static_pointer_cast<BackendObject>(shared_from_this())}, std::move(callback));
}

// The first entry's client sends the whole list in one request, so that entry must not be null.
Result<bool> BackendObject::deleteAll(const ObjectList& objects) {
    if (objects.empty()) return {true, std::nullopt};
    auto c = objects.front()->client();
    auto answer = c->send(c->makeRequest("records.delete", deleteBody(objects)));
    if (!answer.ok()) return {false, Client::errorFrom(answer)};
    return {true, std::nullopt};
}

void BackendObject::deleteAllInBackground(const ObjectList& objects, BoolCallback callback) {
    if (objects.empty()) {
        fnd::DispatchQueue::main()->async([callback] {
            if (callback) callback(true, std::nullopt);
        });
        return;
    }
    auto c = objects.front()->client();
    c->sendAsync(c->makeRequest("records.delete", deleteBody(objects)), [callback](Answer answer) {
        if (!callback) return;
        if (!answer.ok()) callback(false, Client::errorFrom(answer));
        else callback(true, std::nullopt);
    });
}

bool BackendObject::isEqualTo(const fnd::Object& other) const {
    if (this == &other) return true;
    if (auto link = dynamic_cast<const RecordLink*>(&other)) return link->isEqualTo(*this);
    auto o = dynamic_cast<const BackendObject*>(&other);
    // Without an id on both sides, only the same instance is equal. For stored records class and
    // id decide and fields are not compared, so an outdated copy equals a fresh one.
    if (!o || objectId_.empty() || o->objectId_.empty()) return false;
    return className_ == o->className_ && objectId_ == o->objectId_;
}

nlohmann::ordered_json BackendObject::jsonValue() const {
    return nlohmann::ordered_json{{"__type", "Pointer"}, {"className", className_}, {"objectId", objectId_}};
}

}  // namespace backend
