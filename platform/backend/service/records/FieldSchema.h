#pragma once

#include <string>

#include "platform/backend/protocol/Message.h"
#include "platform/foundation/Error.h"

namespace backend {
class Schema;
}

namespace backend::fieldschema {

// What a field that holds references keeps, as a class's schema declares it (Schema): a
// pointer of one class, a list of such pointers, a list of ids, or a file. A client's value for
// such a field is that and nothing else, so a list cannot carry texts past the record's size and
// a pointer cannot name a record under another class than the one its readers take it as.
// Fields the schema does not name take any value the canonical form allows.
enum class Kind { any, pointer, pointerList, idList, file };

struct Field {
    Kind kind = Kind::any;
    std::string pointsTo;  // a pointer's or a pointer list's class
};

// An id as this service makes them (records, conversations): letters, digits, "_" and "-",
// at most 64 of them.
bool isIdForm(const std::string& text);

// Whether `entry` belongs in a list of the field's kind (a pointer of its class, an id).
bool fitsList(const Field& field, const Json& entry);

// A client's change of `key` (in the canonical form: plain pointers, operations one level
// deep) judged by the field's kind: a value of that kind, a list operation on a list with
// entries of its kind, or Delete. Refused with 119 otherwise.
fnd::MaybeError check(const Schema& schema, const std::string& className, const std::string& key, const Json& change);

// Every change of a client's save (or sign-up) judged so, in order; the first refusal.
fnd::MaybeError checkAll(const Schema& schema, const std::string& className, const Json& changes);

}  // namespace backend::fieldschema
