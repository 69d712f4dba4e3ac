#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/records/QueryCompiler.h"

namespace backend {
class Schema;
}

namespace backend::recordcolumns {

// A field the hot queries test or order by, kept beside the document in a column of its own:
// the column holds what json_extract(doc, '$.key[.subPath]') reads, so a condition on it
// means the same, and neither an index nor a write has to read the whole document again.
struct Field {
    std::string key;
    std::string subPath;  // "objectId" of a pointer; empty for the value itself

    std::string path() const { return subPath.empty() ? key : key + "." + subPath; }  // "group.objectId"
    std::string column() const { return "\"f." + path() + "\""; }                     // quoted identifier
};

// The fields with columns in a class's table, the indexes on them and whether the table keeps
// its index on createdAt alone are the class's schema's (Schema::columnsOf, indexesOf,
// indexesCreatedAtAlone): the fields the hot queries test or order by, each index a list of
// column names, named by position so that new ones go at the end.

// Field path ("city", "group.objectId") → the column that holds it, for the
// columns a table has.
using Columns = std::map<std::string, std::string>;

// The columns of `className`'s table as it stands in `db` (a store not yet brought up to date
// has fewer, or none: its queries read the document).
Columns present(Database& db, const Schema& schema, const std::string& className);

// The value written to a field's column: the JSON text of the field in `doc`, bound to
// json_extract(?, '$') so SQLite reads it exactly as from the document; null when absent.
SqlValue jsonText(const Json& doc, const Field& field);

// The assignments (", col = json_extract(?, '$')" each, with their values) that bring the
// columns of row `objectId` of `className`'s table in line with `fields`, for the fields that
// `changes` names whose stored value differs: an index none of whose columns is assigned is left
// alone by the UPDATE, so a save that changes no indexed field rewrites no index entry. A field
// the save does not name kept its value, and its column with it: it is not read. Every named
// column when the row is not found.
SqlCondition changedColumns(Database& db, const Schema& schema, const std::string& className, const Columns& columns,
                            const std::string& objectId, const Json& fields, const Json& changes);

// `sql` with every expression reading a field that has a column (as QueryCompiler::fieldExpr
// writes it) reading the column instead: conditions made outside the query compiler (the access
// rules') use the indexes too.
std::string onColumns(std::string sql, const Columns& columns);

}  // namespace backend::recordcolumns
