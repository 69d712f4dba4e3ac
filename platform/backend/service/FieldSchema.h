#pragma once

#include <string>

#include "platform/backend/protocol/Message.h"
#include "platform/foundation/Error.h"

namespace backend::fieldschema {

// What the app's classes keep in the fields that hold references: a pointer of one class, a
// list of such pointers, a list of conversation ids, or a file. A client's value for such a
// field is that and nothing else, so a list cannot carry texts past the record's size and a
// pointer cannot name a record under another class than the one the app reads it as. Fields
// not named here take any value the canonical form allows.
enum class Kind { any, pointer, pointerList, idList, file };

struct Field {
    Kind kind = Kind::any;
    const char* pointsTo = nullptr;  // a pointer's or a pointer list's class
};

Field fieldOf(const std::string& className, const std::string& key);

// An id as this service makes them (records, conversations): letters, digits, "_" and "-",
// at most 64 of them.
bool isIdForm(const std::string& text);

// Whether `entry` belongs in the list `key` of the class (a pointer of its class, an id).
bool fitsList(const Field& field, const Json& entry);

// A client's change of `key` (in the canonical form: plain pointers, operations one level
// deep) judged by the field's kind: a value of that kind, a list operation on a list with
// entries of its kind, or Delete. Refused with 119 otherwise.
fnd::MaybeError check(const std::string& className, const std::string& key, const Json& change);

}  // namespace backend::fieldschema
