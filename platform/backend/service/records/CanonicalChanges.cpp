/*
 * Rebuilds the fields a writer sends, key by key, into new JSON of a known shape, so that later
 * steps need not handle variants. `changes` walks the top-level keys and hands each to a
 * Canonicaliser, which tells operations from plain values and recurses through lists and objects,
 * turning pointers and clients' files into their stored form on the way. The first error stops the
 * walk and is returned with an empty object, so a caller gets either all the accepted fields or
 * none.
 */
#include "platform/backend/service/records/CanonicalChanges.h"

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/records/FieldOps.h"
#include "platform/backend/service/files/StoredFiles.h"

namespace backend::canonical {

namespace {

// Malformed operations answer as invalid JSON; bad pointers and files answer as forbidden.
fnd::Error badOperation(const std::string& text) { return fnd::Error(errc::kInvalidJson, kBackendErrorDomain, text); }
fnd::Error badPointer(const std::string& text) { return fnd::Error(errc::kOperationForbidden, kBackendErrorDomain, text); }

// Holds references only, so the store and the writer must outlive it. Its methods write into
// `out`, which may be half filled after an error; `changes` then drops it.
class Canonicaliser {
public:
    Canonicaliser(RecordStore& store, const Writer& writer) : store_(store), writer_(writer) {}

    // A value as it is stored: pointers in their one form, everything in them looked at.
    fnd::MaybeError value(const Json& given, Json& out) {
        if (given.is_array()) {
            out = Json::array();
            auto& items = out.get_ref<Json::array_t&>();
            items.reserve(given.size());
            for (const auto& item : given) {
                // An empty slot is added first and filled in place by the nested call, which saves
                // moving each finished item. The nested call never touches this list, so the slot
                // stays where it is.
                items.emplace_back();
                if (auto e = value(item, items.back())) return e;
            }
            return std::nullopt;
        }
        if (!given.is_object()) {
            out = given;
            return std::nullopt;
        }
        auto type = given.find("__type");
        // "Object" is a whole record sent in place of a pointer; it shrinks to the pointer, so its
        // other fields are not stored inside this record.
        if (type != given.end() && (*type == "Pointer" || *type == "Object")) return pointer(given, out);
        // An operator's file value fails this test and is kept as given by the next one.
        if (type != given.end() && *type == "File" && !writer_.byOperator) return file(given, out);
        // Dates and bytes keep their form.
        if (type != given.end()) {
            out = given;
            return std::nullopt;
        }
        // An object's keys are distinct already: appended, not looked up one by one.
        out = Json::object();
        auto& entries = out.get_ref<Json::object_t&>();
        entries.reserve(given.size());
        for (auto it = given.begin(); it != given.end(); ++it) {
            Json item;
            if (auto e = value(it.value(), item)) return e;
            entries.emplace_back(it.key(), std::move(item));
        }
        return std::nullopt;
    }

    // A field's change: a value, or an operation.
    fnd::MaybeError change(const Json& given, Json& out) {
        // An object without "__op" is an ordinary value to store, not a faulty operation.
        if (!given.is_object() || !given.contains("__op")) return value(given, out);
        const Json& name = given["__op"];
        if (!name.is_string()) return badOperation("an operation is named by a text");
        if (name != "Batch") return operation(given, out);
        auto ops = given.find("ops");
        if (ops == given.end() || !ops->is_array() || ops->empty()) return badOperation("a Batch holds operations");
        Json list = Json::array();
        for (const auto& item : *ops) {
            // operation() reads "__op" without looking whether it is there, so each item is tested
            // here first.
            if (!item.is_object() || !item.contains("__op")) return badOperation("a Batch holds operations");
            // Keeps the operations flat: fieldops::apply, which calls itself for a Batch, goes one
            // level down for what is made here.
            if (item["__op"] == "Batch") return badOperation("a Batch holds operations, not batches");
            Json op;
            if (auto e = operation(item, op)) return e;
            list.push_back(std::move(op));
        }
        out = Json{{"__op", "Batch"}, {"ops", std::move(list)}};
        return std::nullopt;
    }

private:
    fnd::MaybeError pointer(const Json& given, Json& out) {
        auto cls = given.find("className");
        auto id = given.find("objectId");
        if (cls == given.end() || !cls->is_string() || id == given.end() || !id->is_string())
            return badPointer("a pointer names its class and its id as texts");
        const auto& className = cls->get_ref<const std::string&>();
        // The name is kept as written after this check, because fieldops::pointedId later compares
        // a pointer's class letter by letter.
        if (auto e = store_.checkClassName(className)) return badPointer("a pointer's class: " + e->description);
        out = Json::object();
        auto& entries = out.get_ref<Json::object_t&>();
        entries.reserve(3);
        // Exactly these three keys in this order, whatever else the given pointer carried.
        entries.emplace_back("__type", "Pointer");
        entries.emplace_back("className", className);
        entries.emplace_back("objectId", *id);
        return std::nullopt;
    }

    // A client's file names a stored file; the rest of its value is the service's.
    fnd::MaybeError file(const Json& given, Json& out) {
        // Only the id is taken from the client's value; a name or url sent with it is not copied.
        // Without a files database every client file is refused.
        auto stored = writer_.files ? storedfiles::value(*writer_.files, writer_.filesBaseUrl, storedfiles::idOf(given))
                                    : std::nullopt;
        if (!stored) return badPointer("a file value names a file this service stores by its id");
        out = std::move(*stored);
        return std::nullopt;
    }

    // One operation other than a Batch.
    fnd::MaybeError operation(const Json& given, Json& out) {
        const Json& name = given["__op"];
        // Needed for the items of a Batch, whose names change() has not tested for being texts.
        if (!name.is_string()) return badOperation("an operation is named by a text");
        if (name == "Delete") {
            out = Json{{"__op", "Delete"}};
            return std::nullopt;
        }
        if (name == "Increment") {
            auto amount = given.find("amount");
            if (amount == given.end() || !amount->is_number()) return badOperation("Increment without amount");
            out = Json{{"__op", "Increment"}, {"amount", *amount}};
            return std::nullopt;
        }
        if (name == "Add" || name == "AddUnique" || name == "Remove") {
            auto objects = given.find("objects");
            if (objects == given.end() || !objects->is_array())
                return badOperation(name.get<std::string>() + " without objects");
            Json list;
            // The list passes through value(), so pointers and files inside it get the same form
            // as those in a plain field.
            if (auto e = value(*objects, list)) return e;
            out = Json{{"__op", name}, {"objects", std::move(list)}};
            return std::nullopt;
        }
        return badOperation("unknown operation " + name.get<std::string>());
    }

    RecordStore& store_;
    const Writer& writer_;
};

}  // namespace

bool isReservedKey(std::string_view key) { return StoredRecord::isWireKey(key); }

// Neither an operator nor a files database, so any file value here is refused. The temporary
// Writer lives until the call returns, as long as the Canonicaliser refers to it.
Result<Json> changes(const Json& given, RecordStore& store) { return changes(given, store, Writer{false, nullptr, {}}); }

Result<Json> changes(const Json& given, RecordStore& store, const Writer& writer) {
    Result<Json> out{Json::object(), std::nullopt};
    if (!given.is_object()) return out;
    Canonicaliser canonical(store, writer);
    for (auto it = given.begin(); it != given.end(); ++it) {
        // Dropped without an error, so a client may send back a record as it received it; an
        // invalid key, by contrast, fails the whole set.
        if (isReservedKey(it.key())) continue;
        if (!fieldops::validKey(it.key()))
            return {Json::object(), fnd::Error(errc::kInvalidKeyName, kBackendErrorDomain, "invalid key " + it.key())};
        Json change;
        if (auto e = canonical.change(it.value(), change)) return {Json::object(), e};
        // Appended without a lookup: the keys come from one object and so are distinct already.
        out.value.get_ref<Json::object_t&>().emplace_back(it.key(), std::move(change));
    }
    return out;
}

}  // namespace backend::canonical
