#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/sdk/Result.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

namespace backend {

class BackendFile;
class BackendQuery;
class Client;
namespace codec {
class SharedDecoder;
}

// A stored record: a class name, the standard fields the service keeps (objectId, createdAt,
// updatedAt) and any number of fields held as dynamic values. A pointer field holds another
// BackendObject, a file field a BackendFile.
//
// Typed records derive from it, give a static `parseClassName()` and a default constructor,
// and are registered with registerSubclass<T>() (ClassRegistry.h) so that queries hand them
// back as T. Setting a field changes this object only; save() sends the changes. The atomic
// operations change this object at once and reach the service as operations at save.
// Records are used from one thread at a time (the main thread in the app).
class BackendObject : public fnd::Object {
public:
    explicit BackendObject(std::string className, std::shared_ptr<Client> client = nullptr);

    // A new record of the class (the registered subclass when there is one).
    static BackendObjectPtr create(const std::string& className, std::shared_ptr<Client> client = nullptr);
    // A pointer to a stored record, not loaded yet (fetch or fetchIfNeeded loads it).
    static BackendObjectPtr withoutData(const std::string& className, const std::string& objectId,
                                        std::shared_ptr<Client> client = nullptr);

    std::string className() const override { return className_; }
    const std::string& objectId() const { return objectId_; }
    void setObjectId(std::string id) { objectId_ = std::move(id); }
    std::optional<fnd::Date> createdAt() const { return createdAt_; }
    std::optional<fnd::Date> updatedAt() const { return updatedAt_; }
    bool isDataAvailable() const { return dataAvailable_; }
    bool isNew() const { return objectId_.empty(); }
    bool isDirty() const;

    std::shared_ptr<Client> client() const;  // the default client unless one was given
    void setClient(std::shared_ptr<Client> client) { client_ = std::move(client); }

    // Fields. get() also answers "objectId", "createdAt" and "updatedAt".
    fnd::Value get(const std::string& key) const;
    void set(const std::string& key, fnd::Value value);
    void removeObjectForKey(const std::string& key);  // deletes the field at save
    bool has(const std::string& key) const;
    std::vector<std::string> allKeys() const;

    // Typed readers; an absent field (or one of another kind) reads 0 / false / empty / null.
    int64_t getInt(const std::string& key) const;
    double getDouble(const std::string& key) const;
    bool getBool(const std::string& key) const;
    std::string getString(const std::string& key) const;
    std::optional<fnd::Date> getDate(const std::string& key) const;
    BackendObjectPtr getPointer(const std::string& key) const;
    template <class T>
    std::shared_ptr<T> getPointerAs(const std::string& key) const {
        return std::dynamic_pointer_cast<T>(getPointer(key));
    }
    fnd::Array getArray(const std::string& key) const;
    std::shared_ptr<BackendFile> getFile(const std::string& key) const;
    fnd::Dictionary getDictionary(const std::string& key) const;

    // Atomic operations: applied here at once, and on the stored value at save.
    void incrementKey(const std::string& key, int64_t amount = 1);
    void addObject(const fnd::Value& object, const std::string& key);        // append
    void addUniqueObject(const fnd::Value& object, const std::string& key);  // append when absent
    void removeObject(const fnd::Value& object, const std::string& key);     // every equal element
    // Forgets the unsaved changes of the field (set or operations) and puts `loaded` back as
    // its value, e.g. after a save of them failed and is not to be tried again.
    void revertField(const std::string& key, fnd::Value loaded);

    // Saving. New records that pointer fields hold are saved first.
    Result<bool> save();
    void saveInBackground(BoolCallback callback = {});
    // Saves only when the stored record meets the conditions of `condition` (a query on this
    // class); otherwise nothing is written and the save fails with errc::kConditionNotMet.
    // The record must be stored already, and its new children are not saved first.
    void saveInBackgroundIf(const BackendQuery& condition, BoolCallback callback = {});

    // Re-reading the whole record.
    Result<bool> fetch();
    void fetchInBackground(ObjectCallback callback = {});
    Result<bool> fetchIfNeeded();  // fetches only a record whose data is not loaded
    // The same with the pointers, arrays of pointers and files of these paths loaded.
    void fetchInBackgroundWithKeys(const std::vector<std::string>& includeKeys, ObjectCallback callback = {});

    // Deleting.
    Result<bool> deleteObject();
    void deleteInBackground(BoolCallback callback = {});
    static Result<bool> deleteAll(const ObjectList& objects);
    static void deleteAllInBackground(const ObjectList& objects, BoolCallback callback = {});

    // Pointer equality: same class and same objectId (a new record equals only itself).
    bool isEqualTo(const fnd::Object& other) const override;
    bool isSameRecord(const BackendObjectPtr& other) const { return other && isEqualTo(*other); }
    // A pointer {"__type":"Pointer","className":..,"objectId":..}.
    nlohmann::ordered_json jsonValue() const override;

    // --- wire form, used by the SDK ---
    // Fills the record from a stored form ({"className","objectId","createdAt",fields...}).
    // `shared`: the answer's shared records, for the fields that hold their markers.
    void mergeFromServer(const Json& json, bool complete, codec::SharedDecoder* shared = nullptr);
    void mergeFromServer(Json&& json, codec::SharedDecoder* shared = nullptr);  // complete, moving the values out
    // A record of its own in the state this one was loaded in (class, id, dates, fields),
    // the records and files its fields hold copied the same way: nothing is shared with
    // this one but values that are copied on write.
    BackendObjectPtr loadedCopy() const;
    Json changesJson() const;  // the dirty fields and pending operations
    void clearChanges();

protected:
    friend class ClassRegistry;
    void setClassName(std::string name) { className_ = std::move(name); }
    const fnd::Dictionary& fields() const { return fields_; }
    // Drops a field here only (nothing is sent).
    void removeLocalField(const std::string& key) { fields_.erase(key); }

private:
    struct PendingOp {
        std::string op;  // "Increment", "Add", "AddUnique", "Remove"
        int64_t amount = 0;
        fnd::Array objects;
    };
    // What one save sends; put back when the save fails.
    struct Changes {
        std::vector<std::string> dirty;
        std::map<std::string, std::vector<PendingOp>> ops;
    };
    void markDirty(const std::string& key);
    // The value to store in a field of this record: a record in it that would close a cycle
    // of strong holds is held through a RecordLink. Where the record points straight back at
    // this one, that back pointer becomes the link instead, so lists keep their members.
    fnd::Value holdWithoutCycle(fnd::Value value);
    fnd::Value holdRecordsIn(const fnd::Value& value, std::set<const BackendObject*>& notReaching);
    // Whether `target` can be reached from this record through strong holds.
    bool reaches(const BackendObject* target, std::set<const BackendObject*>& notReaching) const;
    // Turns this record's fields that hold `target` itself into links to it.
    void linkFieldsHolding(const BackendObject* target);
    std::vector<fnd::ObjectPtr> unsavedChildren() const;
    Changes takeChanges();
    void restoreChanges(Changes sent);
    Json changesJson(const Changes& changes) const;
    Request saveRequest(const Changes& changes, const Json& where = nullptr) const;
    void sendSave(const Json& where, BoolCallback callback);
    void applySaveAnswer(const Json& record, const Changes& sent);

    std::string className_;
    std::weak_ptr<Client> client_;  // weak: the client's current user points back at it
    std::string objectId_;
    std::optional<fnd::Date> createdAt_;
    std::optional<fnd::Date> updatedAt_;
    bool dataAvailable_ = true;
    // Set while this record's new children are being saved first: meeting it again on the way
    // down means two new records point at each other, which cannot be saved in any order.
    bool savingChildren_ = false;
    fnd::Dictionary fields_;
    std::vector<std::string> dirtyKeys_;                // set() or removeObjectForKey()
    std::map<std::string, std::vector<PendingOp>> pendingOps_;  // operations in the order made
};

}  // namespace backend
