#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/protocol/SharedRecords.h"
#include "platform/backend/sdk/Result.h"
#include "platform/backend/service/bounds/AnswerBudget.h"
#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/store/Random.h"
#include "platform/backend/service/records/QueryCompiler.h"
#include "platform/backend/service/records/RecordColumns.h"
#include "platform/backend/service/records/RecordPlan.h"
#include "platform/backend/service/bounds/ServiceLimits.h"
#include "platform/backend/service/hooks/Schema.h"

namespace backend {

struct StoredRecord {
    std::string className;
    std::string objectId;
    double createdAt = 0;
    double updatedAt = 0;
    Json fields = Json::object();
    // The lists kept aside (RecordArrays) hold their placeholders in `fields`, not their elements.
    bool listsAside = false;

    // {"__type":"Object","className","objectId","createdAt","updatedAt", fields...}; the two
    // dates as seconds since 1970. A field named as one of the wire form's own keys (a document
    // stored before they were refused) is left out: no key is written twice.
    Json toWire() const;
    Json takeWire();  // the same, moving the fields out
    static bool isWireKey(std::string_view key);
    // Takes the entries from `from` on out of `wire` whose keys are the wire form's own.
    static void dropWireKeys(Json& wire, size_t from);
};

// Whom an answer serves: the lists of records that serve others (OwnLists) are left out of what
// a user reads; the operator, and the service reading for itself, get every list.
struct Reader {
    std::string userId;
    bool everything = true;
};

// Records of every class, one table per class: id, createdAt, updatedAt and the fields as a
// JSON document. The fields the hot queries test are also kept in columns of their own
// (written with the document), which carry the indexes.
class RecordStore {
public:
    // Its classes' columns, indexes and lists kept aside are `schema`'s.
    RecordStore(Database& db, ServiceLimits limits = {}, std::shared_ptr<const Schema> schema = Schema::plain())
        : selects_(schema), db_(db), limits_(limits), schema_(std::move(schema)) {}
    // The connection it reads (a reader's, or the writer's), for the other tables beside it.
    Database& database() { return db_; }
    const Schema& schema() const { return *schema_; }

    // A valid name that is not another spelling of an existing class (table names ignore
    // case, so "_user" would be the users' table under a name no rule knows).
    fnd::MaybeError checkClassName(const std::string& className);
    // Also the error of bringing an existing class's table to the current layout, when that
    // could not be done (the table then left as it was).
    fnd::MaybeError ensureClass(const std::string& className);
    bool hasClass(const std::string& className);  // exactly this name

    std::optional<StoredRecord> get(const std::string& className, const std::string& objectId);
    // The same with the lists kept aside left in their rows (`listsAside`): what a save needs.
    std::optional<StoredRecord> getWithoutLists(const std::string& className, const std::string& objectId);
    // Inserts a new record with the given fields (operations applied to an empty document).
    Result<StoredRecord> create(const std::string& className, const Json& changes, double now,
                                const std::string& objectId = {});
    // Applies the changes to the stored document; updatedAt moves even when only counters change.
    Result<StoredRecord> update(const std::string& className, const std::string& objectId, const Json& changes,
                                double now);
    // The same on the record as just read (under the write lock), so it is not read again. From
    // a record read without its lists, the answer holds their placeholders (`listsAside`): an
    // add or remove of pointers or texts is made on the rows alone, never reading the list.
    Result<StoredRecord> update(StoredRecord current, const Json& changes, double now);
    // The record and its list rows deleted; the store's error when it could not do either.
    fnd::MaybeError remove(const std::string& className, const std::string& objectId);

    // `extra` narrows the query further (access rules); it is ANDed with the query's conditions.
    // The lists kept aside that an include path starts with are held as their rows (listrows)
    // until resolveIncludes makes them: a caller giving includes resolves them.
    // Each record read is counted in `answer` (when given) before it is made, at about what its
    // tree holds: past its limits the rows stop there and the reservation's error is answered.
    // The lists the records serve to others than `reader` are left out, unread.
    Result<std::vector<StoredRecord>> find(const QuerySpec& query, const SqlCondition& extra = {},
                                           AnswerReservation* answer = nullptr, const Reader& reader = {});
    Result<int64_t> count(const QuerySpec& query, const SqlCondition& extra = {});

    // Replaces pointers along each include path by markers of the records they point to
    // (SharedRecords), which it answers: each record is read, prepared and held once for all
    // the places of one path that show it, however many. `readable` says which classes the
    // caller may see loaded; `prepare` (when given) is done once to each record read.
    // A record no path goes on from whose stored document is already written as the writer
    // writes it is held as its text when prepare would leave it as it is: always without
    // prepare, else when `leavesAsStored` says so of the document's text.
    // Each record read, and each list made of rows, is counted in `answer` (when given) before
    // it is made; once it is refused nothing more is read, and what was made is incomplete (the
    // caller answers the reservation's error). An included record brings no list that serves
    // others (OwnLists) unless `reader` is served everything.
    SharedRecords resolveIncludes(std::vector<Json>& records, const std::vector<std::string>& paths,
                                  const std::function<bool(const std::string&)>& readable,
                                  const std::function<void(Json&)>& prepare = {},
                                  const std::function<bool(std::string_view)>& leavesAsStored = {},
                                  AnswerReservation* answer = nullptr, const Reader& reader = {});

private:
    // `asRows`: lists read as their rows (listrows), for resolveIncludes to make; `leaveOut`:
    // lists not read at all. The lists' elements are counted in `answer` (when given) before
    // they are read: empty once it refuses.
    std::optional<StoredRecord> readRow(const std::string& className, Statement& stmt, bool withLists = true,
                                        const std::vector<std::string>& asRows = {},
                                        const std::vector<std::string>& leaveOut = {}, AnswerReservation* answer = nullptr);
    std::optional<StoredRecord> read(const std::string& className, const std::string& objectId, bool withLists);
    // Each stored record of `ids` as its wire form with its lists (toWire of get()), handed to
    // `take` with its id's position in `ids`, in no given order. With `asText`, a record whose
    // document is written as the writer writes it, holds no list's placeholder and passes
    // `asText` is handed as that form's text instead (the tree then empty). Stops when `take`
    // answers false, or when `answer` (when given) refuses what a record is about to hold.
    // The lists of `leaveOut` are not read: the record comes without them.
    void readIncluded(const std::string& className, const std::vector<std::string>& ids,
                      const std::function<bool(size_t, Json, std::string)>& take,
                      const std::function<bool(std::string_view)>* asText = nullptr,
                      const std::vector<std::string>& leaveOut = {}, AnswerReservation* answer = nullptr);
    // update() on a record whose lists are aside, inside the caller's savepoint.
    Result<StoredRecord> updateAside(StoredRecord current, const Json& changes, double now);
    void createIndexes(const std::string& className);
    // Brings a table without its field columns to the current layout, filled from the documents.
    void addFieldColumns(const std::string& className);
    // Moves the lists kept aside out of the documents of a table written before (RecordArrays).
    void addArrayRows(const std::string& className);
    bool arraysAside(const std::string& className);
    // A new record within the limits: its lists kept aside by their own, the rest by the
    // document's (`documentBytes` long).
    fnd::MaybeError checkNew(const std::string& className, const Json& fields, size_t documentBytes);
    // The document's stored text, and the length of the whole record's text.
    std::string documentText(const std::string& className, Json& fields, size_t& wholeBytes);
    std::string tableDefinition(const std::string& className) const;
    static std::string columnNames(const std::vector<recordcolumns::Field>& fields);
    static bool hasColumn(const recordcolumns::Columns& columns, const std::string& column);
    const recordcolumns::Columns& columnsOf(const std::string& className);
    // The field columns' values (json_extract(?, '$') each), in the order of `fieldsOf`.
    std::vector<SqlValue> columnValues(const std::string& className, const Json& fields);
    std::string columnList(const std::string& className, const char* format);
    // The INSERT of a new record of the class, built once for its columns.
    const std::string& insertText(const std::string& className);
    // The class's existing name under its canonical form; empty when there is none.
    std::string existingName(const std::string& className);
    std::map<std::string, std::string> known_;  // canonical form → name
    std::map<std::string, recordcolumns::Columns> columns_;  // class → its field columns
    std::map<std::string, std::string> inserts_;             // class → insertText, for those columns
    std::map<std::string, bool> arrays_;                     // class → its lists kept aside
    std::map<std::string, fnd::Error> unopened_;             // class → why its lists could not be brought over
    recordplan::SelectTexts selects_;                        // find's and count's statements, built once
    Database& db_;
    ServiceLimits limits_;
    std::shared_ptr<const Schema> schema_;
    random::Pool ids_;  // a new record's id
};

}  // namespace backend
