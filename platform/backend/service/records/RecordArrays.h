#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/service/store/Database.h"
#include "platform/foundation/Error.h"

namespace backend {
class Schema;
}

namespace backend::recordarrays {

// The lists that grow with use (those a class's schema keeps aside: Schema::listsAside) are kept
// one element a row in a table of the class's own ("a_<class>"), so that
// adding or removing one element writes one row instead of the whole document again.
//
// In the document such a field keeps its place and its type: a list stored aside reads [n]
// there (n its length, [] when empty), and its elements are the rows (record id, field) in
// the order of their positions. A value of any other type stays in the document. A store
// whose class has no such table keeps its lists in the documents (older stores until they
// are brought over, and readers' views of them).

std::string table(const std::string& className);  // quoted identifier
bool present(Database& db, const Schema& schema, const std::string& className);

// Creates the class's table and moves the lists of the stored documents into it, all in the
// caller's transaction, reading the documents a batch at a time (at most kBringOverBatch
// documents, or the first that reach kBringOverBytes). Nothing to do when the table is there or
// the class has no such fields. A document it cannot read as an object is an error naming the
// record: the caller rolls back, so no list is lost.
inline constexpr size_t kBringOverBatch = 256;
inline constexpr size_t kBringOverBytes = size_t(8) << 20;
// Reads, writing nothing, what bringOver would: its error on a document it cannot read.
fnd::MaybeError checkReadable(Database& db, const Schema& schema, const std::string& className);
fnd::MaybeError bringOver(Database& db, const Schema& schema, const std::string& className);

// The document text of `fields` with the lists of `names` stored aside (their placeholders in
// their places), and the length the whole record's text would have.
std::string asideText(Json& fields, const std::vector<std::string>& names, size_t& wholeBytes);

// Puts the stored lists back into a document read from the table (its placeholders replaced).
void fill(Database& db, const Schema& schema, const std::string& className, const std::string& id, Json& fields);
// The same for one field.
void fillField(Database& db, const std::string& className, const std::string& id, Json& fields, const std::string& field);
// The same for one field, its rows left unmade (listrows): for an include walk to take. Read
// from the list's packed copy when it is whole.
void readRows(Database& db, const std::string& className, const std::string& id, Json& fields, const std::string& field);
// A pointer as the rows keep it: {"__type":"Pointer","className","objectId"}.
Json pointer(std::string_view className, std::string_view objectId);
// Takes the placeholders of the lists kept aside out of `fields` (an answer that leaves them out).
void dropPlaceholders(const Schema& schema, const std::string& className, Json& fields);
Json placeholder(size_t length);

// Each list's length and the bytes of its elements' JSON texts, kept in "l_<class>" (id, field,
// n, bytes) by triggers on the rows, so a change to a long list learns the whole record's size
// without reading the list.
struct Totals {
    int64_t n = 0;
    int64_t bytes = 0;
    int64_t textBytes() const { return 2 + (n > 0 ? n - 1 : 0) + bytes; }  // "[" elements "," ... "]"
};
std::string totalsTable(const std::string& className);  // quoted identifier
// Creates the totals table and its triggers and counts the rows already there, in the caller's
// transaction; nothing to do when the table is there.
fnd::MaybeError addTotals(Database& db, const Schema& schema, const std::string& className);
std::map<std::string, Totals> totals(Database& db, const Schema& schema, const std::string& className, const std::string& id);

// Each list's rows also packed in ListRows' form, by chunks of 32 positions, in "p_<class>"
// (id, field, chunk, packed), kept in step by triggers on the rows: an include of a long list
// reads a few values instead of a row per element, and a like rewrites one small chunk.
std::string packedTable(const std::string& className);  // quoted identifier
// Creates the table and its triggers and packs the rows already there, in the caller's
// transaction; nothing to do when the table is there.
fnd::MaybeError addPacked(Database& db, const Schema& schema, const std::string& className);

// How one save changes a field's list in the rows.
struct Change {
    enum class Kind { Append, RemovePointers, Replace };
    std::string field;
    Kind kind = Kind::Replace;
    size_t from = 0;  // Append: the elements from here on are new
    std::vector<std::pair<std::string, std::string>> pointers;  // RemovePointers: class and id
};

// The change that `change` (a value or an operation, as the store applies it) makes to the list
// of `field` in `fields` as it stands before the change.
Change changeOf(const Json& fields, const std::string& field, const Json& change);

// Writes the change of a record's list (`fields` as after the change).
fnd::MaybeError write(Database& db, const std::string& className, const std::string& id, const Json& fields,
                      const Change& change);
fnd::MaybeError removeAll(Database& db, const std::string& className, const std::string& id);

// An operation made on the rows alone, without the list in memory: "Add", "AddUnique" or
// "Remove" of pointers whose class and id are texts (what a like or a comment sends), and of texts.
struct RowOp {
    enum class Kind { Add, AddUnique, Remove };
    // One object of the operation as its row keeps it: a pointer by its class and id, or a text.
    struct Element {
        bool isText = false;
        std::string cls, oid;  // a pointer's
        std::string text;      // a text's value
    };
    std::string field;
    Kind kind = Kind::Add;
    std::vector<Element> elements;  // in the order sent
};
// The row operation `change` is; none when it needs the list in memory.
std::optional<RowOp> rowOpOf(const std::string& field, const Json& change);
// The same for a change that may be a Batch: its operations in order, each a row operation
// (what a device sends when two changes to one list are pending); none when one is not.
std::optional<std::vector<RowOp>> rowOpsOf(const std::string& field, const Json& change);
// Makes it: AddUnique appends only what neither the rows nor an earlier object hold, Remove
// takes every element that is a pointer of that class and id, or that text.
fnd::MaybeError apply(Database& db, const std::string& className, const std::string& id, const RowOp& op);

// `sql` (a query on the class's table) reading the lists kept aside where it read them from the
// document: conditions, orders and lookups mean what they meant on the whole document.
std::string onRows(std::string sql, const Schema& schema, const std::string& className);

}  // namespace backend::recordarrays
