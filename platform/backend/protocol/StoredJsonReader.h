#pragma once

#include <optional>
#include <string_view>

#include "platform/backend/protocol/Message.h"

namespace backend {

// Reads JSON text the service wrote itself (a stored record's document) into the same tree
// the library's own parser makes, in value and type: non-negative integers unsigned, negative
// ones signed, an integer out of range or any number with a fraction or an exponent a double;
// a repeated key keeps its first place and takes the last value. Strings are copied in runs,
// not character by character. Text it does not take whole (malformed, a byte-order mark,
// nesting deeper than it reads) is left to the library's parser, so what is refused and how
// is the library's: the answer is the library's discarded value then.
Json readStoredJson(std::string_view text);

// The fast part alone: nothing when the text is not one it reads (the caller may then ask the
// library); never a value the library would not make from the same text.
std::optional<Json> readStoredJsonFast(std::string_view text);

// The entries of the stored document `text` appended to the object `object` (after those it
// holds, repeated keys sought among the appended only), as readStoredJson's object's entries
// would be appended one by one; a document that is not an object adds none.
void appendStoredFields(std::string_view text, Json& object);

}  // namespace backend
