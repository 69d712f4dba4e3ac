/*
 * Judges the changes a client sends against the kind the schema gives each field, and refuses a
 * misfit with kOperationForbidden. checkAll passes the changes one by one to check, which finds
 * the field's kind and tests the value, or the operation, by it. For lists the test goes down to
 * fitsList, entry by entry. Nothing is altered here: a change passes as it stands, or the first
 * misfit comes back as an error that names the class, the key and the kind.
 */
#include "platform/backend/service/records/FieldSchema.h"

#include <cstring>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/records/FieldOps.h"
#include "platform/backend/service/hooks/Schema.h"

namespace backend::fieldschema {

namespace {

fnd::Error refused(const std::string& className, const std::string& key, const std::string& what) {
    return fnd::Error(errc::kOperationForbidden, kBackendErrorDomain, className + "." + key + " holds " + what);
}

std::string what(const Field& field) {
    switch (field.kind) {
        case Kind::pointer: return "a pointer to " + field.pointsTo;
        case Kind::pointerList: return "a list of pointers to " + field.pointsTo;
        case Kind::idList: return "a list of ids";
        case Kind::file: return "a file this service stores";
        case Kind::any: break;
    }
    return "any value";
}

// isPointer also takes full records ("Object"), so the type is tested again to leave plain
// pointers only. A pointer to another class gives an empty id, which isIdForm refuses, so one test
// covers both the class and the id's form.
bool isPointerOf(const Json& value, const std::string& className) {
    return fieldops::isPointer(value) && value["__type"] == "Pointer" &&
           isIdForm(fieldops::pointedId(value, className.c_str()));
}

bool isFile(const Json& value) {
    if (!value.is_object()) return false;
    auto type = value.find("__type");
    return type != value.end() && *type == "File";
}

// An empty list fits. Null is no array, so it is refused for a list field, though a pointer or
// file field takes it.
bool allFit(const Field& field, const Json& list) {
    if (!list.is_array()) return false;
    for (const auto& entry : list)
        if (!fitsList(field, entry)) return false;
    return true;
}

bool isDelete(const Json& change) { return change.is_object() && change.value("__op", "") == "Delete"; }

// One operation (a Batch's element, or the change itself) on a list of the field's kind.
bool listOperationFits(const Field& field, const Json& op) {
    const std::string name = op.value("__op", "");
    if (name == "Delete") return true;
    // Increment and a Batch within a Batch end here as refusals; Remove is held to the same
    // entries as Add.
    if (name != "Add" && name != "AddUnique" && name != "Remove") return false;
    auto objects = op.find("objects");
    return objects != op.end() && allFit(field, *objects);
}

}  // namespace

bool isIdForm(const std::string& text) {
    if (text.empty() || text.size() > 64) return false;
    // The unsigned type matters: isalnum is undefined for the negative values a plain char may
    // have.
    for (unsigned char c : text)
        if (!(std::isalnum(c) || c == '_' || c == '-')) return false;
    return true;
}

bool fitsList(const Field& field, const Json& entry) {
    if (field.kind == Kind::pointerList) return isPointerOf(entry, field.pointsTo);
    if (field.kind == Kind::idList) return entry.is_string() && isIdForm(entry.get_ref<const std::string&>());
    return true;
}

fnd::MaybeError check(const Schema& schema, const std::string& className, const std::string& key, const Json& change) {
    const Field& field = schema.fieldOf(className, key);
    if (field.kind == Kind::any) return std::nullopt;
    const bool operation = change.is_object() && change.contains("__op");
    bool fits = false;
    switch (field.kind) {
        case Kind::pointer: fits = isDelete(change) || change.is_null() || isPointerOf(change, field.pointsTo); break;
        case Kind::file: fits = isDelete(change) || change.is_null() || isFile(change); break;
        case Kind::pointerList:
        case Kind::idList:
            if (!operation) {
                fits = allFit(field, change);
            } else if (change["__op"] == "Batch") {
                fits = true;
                // One misfit refuses the whole Batch; a Batch with an empty list of operations
                // passes.
                for (const auto& op : change["ops"]) fits = fits && listOperationFits(field, op);
            } else {
                fits = listOperationFits(field, change);
            }
            break;
        case Kind::any: break;
    }
    return fits ? std::nullopt : std::optional(refused(className, key, what(field)));
}

fnd::MaybeError checkAll(const Schema& schema, const std::string& className, const Json& changes) {
    for (auto it = changes.begin(); it != changes.end(); ++it)
        if (auto e = check(schema, className, it.key(), it.value())) return e;
    return std::nullopt;
}

}  // namespace backend::fieldschema
