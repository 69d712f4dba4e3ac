#pragma once

#include "platform/backend/protocol/Message.h"
#include "platform/foundation/Error.h"

namespace backend::fieldops {

// Names the service accepts for classes and fields: letters, digits and "_", not starting
// with a digit. They become identifiers, never values, in SQL.
bool validClassName(const std::string& name);
bool validKey(const std::string& key);
// The one form class names are compared in (SQLite table names ignore case, so "_user" is
// the table of "_User"): ASCII lower case.
std::string canonicalClassName(const std::string& name);
bool sameClass(const std::string& a, const std::string& b);

bool isPointer(const Json& value);  // {"__type":"Pointer"|"Object", "className", "objectId"}
// The id a pointer to a record of exactly `className` names; empty for anything else.
std::string pointedId(const Json& value, const char* className);
// Whether `value` is a pointer to the user `userId` (never true for an empty id).
bool namesUser(const Json& value, const std::string& userId);
// Equality of stored values: pointers by class and objectId, the rest as JSON.
bool sameValue(const Json& a, const Json& b);
// A full record or pointer turned into the pointer form kept in storage.
Json storedForm(const Json& value);

// Applies one change to a stored document: a plain value, or an operation
// {"__op":"Increment"|"Add"|"AddUnique"|"Remove"|"Delete"|"Batch", ...}.
fnd::MaybeError apply(Json& doc, const std::string& key, const Json& change);

}  // namespace backend::fieldops
