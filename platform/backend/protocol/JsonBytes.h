#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/protocol/SharedRecords.h"

namespace backend {

// About how many bytes `value` takes as JSON text (escapes not counted), without writing it:
// what an answer's size is judged by before its text is made. A shared record's marker
// (SharedRecords) counts what `markerBytes` says of its index, or nothing without it.
size_t jsonTextBytes(const Json& value, const std::function<size_t(size_t)>& markerBytes = {});

// About the bytes `value` holds in memory as a tree besides its own node: the entries of its
// objects and arrays, its texts (and keys too long to sit in their strings), and what the
// allocator adds to each block. What an answer's budget counts a tree by.
size_t heldBytes(const Json& value);

// The same for the array of `records` as SharedRecords::write makes it: each place showing a
// shared record counts that record's text (with the records it shows) again.
size_t expandedTextBytes(const std::vector<Json>& records, const SharedRecords& shared);

// The exact length of `value`'s text as an answer writes it (Json::dump without indent, invalid
// UTF-8 replaced), escapes included, counted without making the text: a string of control bytes
// takes six times its size on the wire.
size_t writtenBytes(const Json& value);

}  // namespace backend
