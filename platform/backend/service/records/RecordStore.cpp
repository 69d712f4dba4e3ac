#include "platform/backend/service/records/RecordStore.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "platform/backend/protocol/JsonBytes.h"
#include "platform/backend/protocol/JsonWriter.h"
#include "platform/backend/protocol/StoredJsonReader.h"
#include "platform/backend/protocol/WrittenJson.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/records/FieldOps.h"
#include "platform/backend/service/records/ListRows.h"
#include "platform/backend/service/records/PointerNumbers.h"
#include "platform/backend/service/store/Random.h"
#include "platform/backend/service/records/RecordArrays.h"
#include "platform/backend/service/records/OwnLists.h"
#include "platform/backend/service/records/RecordColumns.h"
#include "platform/backend/service/records/RecordPlan.h"
#include "platform/foundation/Value.h"

namespace backend {

namespace {

fnd::Error error(int64_t code, const std::string& text) { return fnd::Error(code, kBackendErrorDomain, text); }

// What a record read into a tree holds in memory besides its fields (heldBytes): its node and
// the wire form's own keys; and, judged before a list is read, each of its elements as a pointer
// takes as a tree, or as its row.
constexpr size_t kRecordTreeBytes = 512;
constexpr size_t kListElementTreeBytes = 320;
constexpr size_t kListRowBytes = 64;

// The length a list's placeholder ([n]) gives; 0 for anything else.
size_t placeholderLength(const Json& fields, const std::string& field) {
    auto it = fields.find(field);
    if (it == fields.end() || !it->is_array() || it->size() != 1 || !it->front().is_number_unsigned()) return 0;
    return size_t(std::min<uint64_t>(it->front().get<uint64_t>(), uint64_t(1) << 32));
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

Json StoredRecord::toWire() const {
    StoredRecord copy = *this;
    return copy.takeWire();
}

Json StoredRecord::takeWire() {
    // Built on the underlying list: the keys are known to be distinct, so no look-ups.
    Json out = Json::object();
    auto& list = out.get_ref<Json::object_t&>();
    list.reserve(fields.size() + 5);
    list.emplace_back("__type", "Object");
    list.emplace_back("className", className);
    list.emplace_back("objectId", objectId);
    list.emplace_back("createdAt", createdAt);
    list.emplace_back("updatedAt", updatedAt);
    if (fields.is_object())
        for (auto& [key, value] : fields.get_ref<Json::object_t&>())
            if (!isWireKey(key)) list.emplace_back(key, std::move(value));
    fields = Json::object();
    return out;
}

bool StoredRecord::isWireKey(std::string_view key) {
    return key == "__type" || key == "className" || key == "objectId" || key == "createdAt" || key == "updatedAt";
}

void StoredRecord::dropWireKeys(Json& wire, size_t from) {
    auto& entries = wire.get_ref<Json::object_t&>();
    if (from >= entries.size()) return;
    auto first = entries.begin() + long(from);
    // Cheap when none is there, as in every document written since they were refused.
    if (std::none_of(first, entries.end(), [](const auto& e) { return isWireKey(e.first); })) return;
    Json::object_t kept;
    kept.reserve(entries.size());
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it < first || !isWireKey(it->first)) kept.emplace_back(it->first, std::move(it->second));
    entries = std::move(kept);
}

std::string RecordStore::existingName(const std::string& className) {
    auto canonical = fieldops::canonicalClassName(className);
    if (auto it = known_.find(canonical); it != known_.end()) return it->second;
    std::string name;
    {
        // Done with before the table may be rebuilt below (a table being read cannot be dropped).
        auto stmt = db_.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
        stmt.bind(1, "c_" + className);
        if (!stmt.step()) return {};
        name = stmt.columnText(0).substr(2);
    }
    known_[canonical] = name;
    // A store written before a column or an index was added gains it the first time the class
    // is looked up (on open, for the classes the service knows). A reader's connection cannot
    // write: its attempt changes nothing, and it uses the columns the writer has made.
    if (fieldops::validClassName(name)) createIndexes(name);
    return name;
}

fnd::MaybeError RecordStore::checkClassName(const std::string& className) {
    if (!fieldops::validClassName(className)) return error(errc::kInvalidClassName, "invalid class name");
    auto existing = existingName(className);
    if (!existing.empty() && existing != className)
        return error(errc::kInvalidClassName, "class name " + className + " differs from " + existing + " only in case");
    return std::nullopt;
}

bool RecordStore::hasClass(const std::string& className) {
    return fieldops::validClassName(className) && existingName(className) == className;
}

fnd::MaybeError RecordStore::ensureClass(const std::string& className) {
    if (auto e = checkClassName(className)) return e;
    if (hasClass(className)) {
        if (auto it = unopened_.find(className); it != unopened_.end()) return it->second;
        return std::nullopt;
    }
    if (auto e = db_.exec("CREATE TABLE IF NOT EXISTS " + QueryCompiler::table(className) + " " +
                          tableDefinition(className)))
        return e;
    createIndexes(className);
    known_[fieldops::canonicalClassName(className)] = className;
    return std::nullopt;
}

void RecordStore::createIndexes(const std::string& className) {
    const std::string table = QueryCompiler::table(className);
    addFieldColumns(className);
    addArrayRows(className);
    const auto& columns = columns_[className];
    bool allMade = true;
    int n = 0;
    for (const auto& list : schema_->indexesOf(className)) {
        std::string text;
        bool ready = true;
        for (const auto& c : list) {
            text += (text.empty() ? "" : ", ") + c;
            ready = ready && (c == "createdAt" || c == "updatedAt" || hasColumn(columns, c));
        }
        // A reader's store of an older file lacks the columns: nothing to index.
        allMade = allMade && ready &&
                  !db_.exec("CREATE INDEX IF NOT EXISTS \"x_" + className + "_" + std::to_string(n) + "\" ON " + table +
                            " (" + text + ")");
        ++n;
    }
    // A store written when every class had it loses it where it is not kept (one statement),
    // once the indexes that take its place are there.
    const std::string byDate = "\"i_" + className + "_createdAt\"";
    if (schema_->indexesCreatedAtAlone(className) || !allMade)
        db_.exec("CREATE INDEX IF NOT EXISTS " + byDate + " ON " + table + " (createdAt)");
    else
        db_.exec("DROP INDEX IF EXISTS " + byDate);
}

bool RecordStore::hasColumn(const recordcolumns::Columns& columns, const std::string& column) {
    for (const auto& [path, name] : columns)
        if (name == column) return true;
    return false;
}

std::string RecordStore::tableDefinition(const std::string& className) const {
    // The field columns come before the document: reading or indexing them never walks the
    // document's overflow pages.
    std::string out = "(id TEXT PRIMARY KEY NOT NULL, createdAt REAL NOT NULL, updatedAt REAL NOT NULL";
    for (const auto& f : schema_->columnsOf(className)) out += ", " + f.column();
    return out + ", doc TEXT NOT NULL)";
}

void RecordStore::addFieldColumns(const std::string& className) {
    const auto& fields = schema_->columnsOf(className);
    auto columns = recordcolumns::present(db_, *schema_, className);
    if (columns.size() < fields.size() && !db_.queryOnly()) {
        // A table of an older layout is copied into the new one (same rowids, so the stored
        // order stays), the columns filled from the documents; all or nothing.
        const std::string table = QueryCompiler::table(className), old = "\"old.c_" + className + "\"";
        std::string fill;
        for (const auto& f : fields)
            fill += ", CASE WHEN json_valid(doc) THEN " + QueryCompiler::fieldExpr(f.key, f.subPath) + " END";
        Transaction tx(db_);
        bool done = tx.began() && !db_.exec("ALTER TABLE " + table + " RENAME TO " + old) &&
                    !db_.exec("CREATE TABLE " + table + " " + tableDefinition(className)) &&
                    !db_.exec("INSERT INTO " + table + " (rowid, id, createdAt, updatedAt" + columnNames(fields) +
                              ", doc) SELECT rowid, id, createdAt, updatedAt" + fill + ", doc FROM " + old) &&
                    !db_.exec("DROP TABLE " + old);
        if (done) tx.commit();
        columns = recordcolumns::present(db_, *schema_, className);
    }
    columns_[className] = std::move(columns);
    inserts_.erase(className);
}

void RecordStore::addArrayRows(const std::string& className) {
    if (!schema_->listsAside(className).empty() && !db_.queryOnly()) {
        // Each step does nothing when done before; the totals count and the packed copies pack
        // the rows brought over.
        Transaction tx(db_);
        if (tx.began()) {
            if (auto e = recordarrays::bringOver(db_, *schema_, className)) {
                // Rolled back whole; the class cannot be opened as it stands.
                unopened_.insert_or_assign(className, *e);
            } else if (!recordarrays::addTotals(db_, *schema_, className) && !recordarrays::addPacked(db_, *schema_, className)) {
                tx.commit();
            }
        }
    }
    arrays_[className] = recordarrays::present(db_, *schema_, className);
}

bool RecordStore::arraysAside(const std::string& className) {
    auto it = arrays_.find(className);
    if (it != arrays_.end()) return it->second;
    return arrays_[className] = recordarrays::present(db_, *schema_, className);
}

std::string RecordStore::columnNames(const std::vector<recordcolumns::Field>& fields) {
    std::string out;
    for (const auto& f : fields) out += ", " + f.column();
    return out;
}

const recordcolumns::Columns& RecordStore::columnsOf(const std::string& className) {
    auto it = columns_.find(className);
    if (it != columns_.end()) return it->second;
    inserts_.erase(className);
    return columns_[className] = recordcolumns::present(db_, *schema_, className);
}

const std::string& RecordStore::insertText(const std::string& className) {
    // Every post asks for it: the text is the same until the class's columns change.
    auto it = inserts_.find(className);
    if (it != inserts_.end()) return it->second;
    // Built before it is kept: reading the columns for it may drop what was kept.
    std::string text = "INSERT INTO " + QueryCompiler::table(className) + " (id, createdAt, updatedAt, doc" +
                       columnList(className, ", %") + ") VALUES (?, ?, ?, ?" +
                       columnList(className, ", json_extract(?, '$')") + ")";
    return inserts_[className] = std::move(text);
}

std::optional<StoredRecord> RecordStore::readRow(const std::string& className, Statement& stmt, bool withLists,
                                                 const std::vector<std::string>& asRows,
                                                 const std::vector<std::string>& leaveOut, AnswerReservation* answer) {
    StoredRecord r;
    r.className = className;
    r.objectId = stmt.columnText(0);
    r.createdAt = stmt.columnDouble(1);
    r.updatedAt = stmt.columnDouble(2);
    auto text = stmt.columnTextView(3);
    r.fields = readStoredJson(text);
    if (r.fields.is_discarded() || !r.fields.is_object()) r.fields = Json::object();
    for (const auto& field : leaveOut) r.fields.erase(field);
    // Counted before it is kept, and its lists before they are read.
    if (answer && !answer->add(heldBytes(r.fields) + kRecordTreeBytes)) return std::nullopt;
    if (arraysAside(className)) {
        if (!withLists) {
            r.listsAside = true;
        } else {
            for (const auto& field : schema_->listsAside(className)) {
                const bool rows = listed(asRows, field);
                if (answer && !answer->add(placeholderLength(r.fields, field) * (rows ? kListRowBytes : kListElementTreeBytes)))
                    return std::nullopt;
                if (rows)
                    recordarrays::readRows(db_, className, r.objectId, r.fields, field);
                else
                    recordarrays::fillField(db_, className, r.objectId, r.fields, field);
            }
        }
    }
    return r;
}

std::optional<StoredRecord> RecordStore::read(const std::string& className, const std::string& objectId, bool withLists) {
    if (!hasClass(className)) return std::nullopt;
    auto stmt = db_.prepare("SELECT id, createdAt, updatedAt, doc FROM " + QueryCompiler::table(className) +
                            " WHERE id = ?");
    stmt.bind(1, objectId);
    if (!stmt.step()) return std::nullopt;
    return readRow(className, stmt, withLists);
}

std::optional<StoredRecord> RecordStore::get(const std::string& className, const std::string& objectId) {
    return read(className, objectId, true);
}

std::optional<StoredRecord> RecordStore::getWithoutLists(const std::string& className, const std::string& objectId) {
    return read(className, objectId, false);
}

Result<StoredRecord> RecordStore::create(const std::string& className, const Json& changes, double now,
                                         const std::string& objectId) {
    if (auto e = ensureClass(className)) return {{}, e};
    StoredRecord r;
    r.className = className;
    r.objectId = objectId.empty() ? random::objectId(ids_) : objectId;
    r.createdAt = r.updatedAt = now;
    for (auto it = changes.begin(); it != changes.end(); ++it)
        if (auto e = fieldops::apply(r.fields, it.key(), it.value())) return {{}, e};
    size_t wholeBytes = 0;
    std::string doc = documentText(className, r.fields, wholeBytes);
    if (auto e = checkNew(className, r.fields, doc.size())) return {{}, e};
    auto stmt = db_.prepare(insertText(className));
    std::vector<SqlValue> values{r.objectId, r.createdAt, r.updatedAt, std::move(doc)};
    for (auto& v : columnValues(className, r.fields)) values.push_back(std::move(v));
    stmt.bindAll(values);
    if (auto e = stmt.run()) return {{}, e};
    if (arraysAside(className))
        for (const auto& field : schema_->listsAside(className)) {
            // An id drawn here has no rows yet: its lists are only appended, and an empty one
            // writes nothing. One the caller chose replaces whatever rows it may have.
            recordarrays::Change whole;
            whole.field = field;
            if (objectId.empty()) whole.kind = recordarrays::Change::Kind::Append;
            if (auto e = recordarrays::write(db_, className, r.objectId, r.fields, whole)) return {{}, e};
        }
    return {std::move(r), std::nullopt};
}

Result<StoredRecord> RecordStore::update(const std::string& className, const std::string& objectId,
                                         const Json& changes, double now) {
    auto current = getWithoutLists(className, objectId);
    if (!current) return {{}, error(errc::kObjectNotFound, "object not found for update")};
    auto out = update(std::move(*current), changes, now);
    if (!out.error && out.value.listsAside) {
        recordarrays::fill(db_, *schema_, className, out.value.objectId, out.value.fields);
        out.value.listsAside = false;
    }
    return out;
}

Result<StoredRecord> RecordStore::update(StoredRecord current, const Json& changes, double now) {
    if (!arraysAside(current.className)) return updateAside(std::move(current), changes, now);
    const bool whole = !current.listsAside;
    if (whole) {
        // The rows are what is stored: the lists in memory give way to their placeholders.
        for (const auto& field : schema_->listsAside(current.className))
            if (auto it = current.fields.find(field); it != current.fields.end() && it->is_array())
                *it = recordarrays::placeholder(it->size());
        current.listsAside = true;
    }
    // The rows change before the record's size is known: a refused save takes them back.
    Transaction tx(db_);
    if (!tx.began()) return {{}, error(errc::kInternal, db_.lastError())};
    auto out = updateAside(std::move(current), changes, now);
    if (out.error) return out;
    if (auto e = tx.commit()) return {{}, e};
    if (whole) {
        recordarrays::fill(db_, *schema_, out.value.className, out.value.objectId, out.value.fields);
        out.value.listsAside = false;
    }
    return out;
}

Result<StoredRecord> RecordStore::updateAside(StoredRecord current, const Json& changes, double now) {
    const std::string& className = current.className;
    const bool aside = arraysAside(className);
    const auto& asideFields = schema_->listsAside(className);
    auto isAside = [&](const std::string& key) {
        return aside && std::find(asideFields.begin(), asideFields.end(), key) != asideFields.end();
    };
    // Each list kept aside changes on its rows alone (an add or remove of pointers or texts), or
    // is read into memory, changed there, and written as the whole change makes it.
    std::vector<recordarrays::RowOp> rowOps;
    std::vector<recordarrays::Change> listChanges;
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        const std::string& key = it.key();
        if (isAside(key)) {
            auto stored = current.fields.find(key);
            const bool asRows = stored == current.fields.end() || stored->is_null() || stored->is_array();
            // A Batch of such changes too: made on the rows one after the other, as in memory.
            if (auto ops = asRows ? recordarrays::rowOpsOf(key, it.value()) : std::nullopt) {
                // In the list's place, as the change in memory leaves it; its length comes below.
                if (stored == current.fields.end()) current.fields.emplace(key, Json::array());
                else if (stored->is_null()) *stored = Json::array();
                for (auto& op : *ops) {
                    // What it stores are the texts and the pointers' class and id texts (a removal
                    // stores nothing).
                    if (int64_t(op.elements.size()) > limits_.maxArrayElements)
                        return {{}, error(errc::kObjectTooLarge, "a list has more than " +
                                                                     std::to_string(limits_.maxArrayElements) + " elements")};
                    if (op.kind != recordarrays::RowOp::Kind::Remove)
                        for (const auto& e : op.elements)
                            if (int64_t(std::max({e.text.size(), e.cls.size(), e.oid.size()})) > limits_.maxStringBytes)
                                return {{}, error(errc::kObjectTooLarge, "a text is longer than " +
                                                                             std::to_string(limits_.maxStringBytes) + " bytes")};
                    rowOps.push_back(std::move(op));
                }
                continue;
            }
            // The request's own values keep the request's limits; the list it makes, the list's.
            if (auto e = limits_.checkValues(it.value())) return {{}, e};
            recordarrays::fillField(db_, className, current.objectId, current.fields, key);
            listChanges.push_back(recordarrays::changeOf(current.fields, key, it.value()));
        }
        if (auto e = fieldops::apply(current.fields, key, it.value())) return {{}, e};
    }
    // The lists in memory within the limits before they are written.
    for (const auto& change : listChanges)
        if (auto it = current.fields.find(change.field); it != current.fields.end())
            if (auto e = limits_.checkList(*it)) return {{}, e};
    for (const auto& change : listChanges)
        if (auto e = recordarrays::write(db_, className, current.objectId, current.fields, change)) return {{}, e};
    for (const auto& op : rowOps)
        if (auto e = recordarrays::apply(db_, className, current.objectId, op)) return {{}, e};
    // Every list aside now reads as its placeholder. Its rows are bound by their number alone, not
    // by the record's size: a list that grows with use (likes, comments) stays open to everyone.
    if (aside) {
        auto totals = recordarrays::totals(db_, *schema_, className, current.objectId);
        for (const auto& field : asideFields) {
            auto it = current.fields.find(field);
            if (it == current.fields.end() || !it->is_array()) continue;
            const auto& t = totals[field];
            if (t.n > limits_.maxListEntries)
                return {{}, error(errc::kObjectTooLarge, "a list has more than " + std::to_string(limits_.maxListEntries) +
                                                             " entries")};
            *it = recordarrays::placeholder(size_t(t.n));
        }
    }
    std::string doc = current.fields.dump();
    if (auto e = limits_.checkRecord(current.fields, doc.size())) return {{}, e};
    // Strictly later than before, so that every save is seen to move updatedAt.
    current.updatedAt = std::max(now, current.updatedAt + 0.001);
    // Only the columns whose values change: the indexes on the others stay untouched. A column
    // holds its field alone, so a save that names none of them (a like) changes none, unread.
    auto assigned =
        recordcolumns::changedColumns(db_, *schema_, className, columnsOf(className), current.objectId, current.fields, changes);
    auto stmt = db_.prepare("UPDATE " + QueryCompiler::table(className) + " SET updatedAt = ?, doc = ?" + assigned.sql +
                            " WHERE id = ?");
    std::vector<SqlValue> values{current.updatedAt, std::move(doc)};
    for (auto& v : assigned.params) values.push_back(std::move(v));
    values.emplace_back(current.objectId);
    stmt.bindAll(values);
    if (auto e = stmt.run()) return {{}, e};
    if (db_.changes() == 0) return {{}, error(errc::kObjectNotFound, "object not found for update")};
    current.listsAside = aside;
    return {std::move(current), std::nullopt};
}

fnd::MaybeError RecordStore::checkNew(const std::string& className, const Json& fields, size_t documentBytes) {
    if (!arraysAside(className)) return limits_.checkRecord(fields, documentBytes);
    // The lists kept aside by their own limit, the other values by theirs, the document (the lists
    // as their placeholders) by the record's size.
    const auto& names = schema_->listsAside(className);
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const bool isList = it->is_array() && std::find(names.begin(), names.end(), it.key()) != names.end();
        if (auto e = isList ? limits_.checkList(*it) : limits_.checkValues(*it)) return e;
    }
    return limits_.checkRecord(Json::object(), documentBytes);
}

std::string RecordStore::documentText(const std::string& className, Json& fields, size_t& wholeBytes) {
    if (arraysAside(className)) return recordarrays::asideText(fields, schema_->listsAside(className), wholeBytes);
    std::string text = fields.dump();
    wholeBytes = text.size();
    return text;
}

std::vector<SqlValue> RecordStore::columnValues(const std::string& className, const Json& fields) {
    std::vector<SqlValue> out;
    const auto& columns = columnsOf(className);
    for (const auto& f : schema_->columnsOf(className))
        if (columns.contains(f.path())) out.push_back(recordcolumns::jsonText(fields, f));
    return out;
}

std::string RecordStore::columnList(const std::string& className, const char* format) {
    // `format` with each column's name for "%".
    std::string out;
    const auto& columns = columnsOf(className);
    for (const auto& f : schema_->columnsOf(className)) {
        if (!columns.contains(f.path())) continue;
        std::string part = format;
        if (auto at = part.find('%'); at != std::string::npos) part.replace(at, 1, f.column());
        out += part;
    }
    return out;
}

fnd::MaybeError RecordStore::remove(const std::string& className, const std::string& objectId) {
    if (!hasClass(className)) return error(errc::kObjectNotFound, "object not found for delete");
    auto stmt = db_.prepare("DELETE FROM " + QueryCompiler::table(className) + " WHERE id = ?");
    stmt.bind(1, objectId);
    if (auto e = stmt.run()) return e;
    if (db_.changes() == 0) return error(errc::kObjectNotFound, "object not found for delete");
    return arraysAside(className) ? recordarrays::removeAll(db_, className, objectId) : std::nullopt;
}

Result<std::vector<StoredRecord>> RecordStore::find(const QuerySpec& query, const SqlCondition& extra,
                                                    AnswerReservation* answer, const Reader& reader) {
    std::vector<StoredRecord> out;
    if (!hasClass(query.className)) return {out, std::nullopt};
    auto [select, error] = selects_.statement(query, extra, columnsOf(query.className), arraysAside(query.className));
    if (error) return {out, error};
    auto stmt = db_.prepare(select.sql);
    if (!stmt.valid()) return {out, fnd::Error(errc::kInvalidQuery, kBackendErrorDomain, db_.lastError())};
    stmt.bindAll(select.params);
    // The lists an include starts with stay as their rows: the include walk makes their elements.
    std::vector<std::string> asRows;
    for (const auto& field : schema_->listsAside(query.className))
        for (const auto& path : query.include)
            if (path.substr(0, path.find('.')) == field) {
                asRows.push_back(field);
                break;
            }
    // The lists the records serve to others than the reader, for a record of his own and for another's.
    const bool sorted = !reader.everything && ownlists::any(*schema_, query.className);
    const std::vector<std::string> leftOfOwn =
        sorted ? ownlists::leftOut(*schema_, query.className, ownlists::Place::asked, true, query.include) : std::vector<std::string>();
    const std::vector<std::string> leftOfOthers =
        sorted ? ownlists::leftOut(*schema_, query.className, ownlists::Place::asked, false, query.include) : std::vector<std::string>();
    while (stmt.step()) {
        // Each counted as it is read: an answer too large stops at the row that passes.
        const bool own = sorted && stmt.columnTextView(0) == reader.userId;
        auto r = readRow(query.className, stmt, true, asRows, own ? leftOfOwn : leftOfOthers, answer);
        if (answer && answer->refused()) return {{}, answer->error()};
        if (!r) continue;
        out.push_back(std::move(*r));
    }
    if (stmt.failed()) return {{}, fnd::Error(errc::kInvalidQuery, kBackendErrorDomain, db_.lastError())};
    return {std::move(out), std::nullopt};
}

Result<int64_t> RecordStore::count(const QuerySpec& query, const SqlCondition& extra) {
    if (!hasClass(query.className)) return {0, std::nullopt};
    auto [counted, error] = selects_.count(query, extra, columnsOf(query.className), arraysAside(query.className));
    if (error) return {0, error};
    auto stmt = db_.prepare(counted.sql);
    if (!stmt.valid()) return {0, fnd::Error(errc::kInvalidQuery, kBackendErrorDomain, db_.lastError())};
    stmt.bindAll(counted.params);
    // A condition failing as it runs (a list's text read as JSON) is refused as find refuses it.
    if (!stmt.step()) return {0, fnd::Error(errc::kInvalidQuery, kBackendErrorDomain, db_.lastError())};
    return {stmt.columnInt(0), std::nullopt};
}

namespace {

// The include paths as a tree: paths sharing a beginning walk it once. A path stops before
// its first invalid key.
struct IncludeNode {
    std::string key;
    std::vector<IncludeNode> children;
};

IncludeNode includeTree(const std::vector<std::string>& paths) {
    IncludeNode root;
    for (const auto& path : paths) {
        IncludeNode* node = &root;
        size_t start = 0;
        while (start <= path.size()) {
            size_t dot = path.find('.', start);
            std::string key = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            start = dot == std::string::npos ? path.size() + 1 : dot + 1;
            if (!fieldops::validKey(key)) break;
            auto it = std::find_if(node->children.begin(), node->children.end(),
                                   [&](const IncludeNode& child) { return child.key == key; });
            if (it == node->children.end()) {
                node->children.push_back({std::move(key), {}});
                node = &node->children.back();
            } else {
                node = &*it;
            }
        }
    }
    return root;
}

// Where one step of a path looks: values inside the answer's records or inside records held
// once (their addresses stay while records are added), and the records held once themselves,
// by index (the table may move as it grows).
struct Holders {
    std::vector<Json*> values;
    std::vector<size_t> shared;
};

// A pointer's class and id, when both are texts: views into the pointer.
bool pointerKey(const Json& value, std::string_view& cls, std::string_view& id) {
    auto c = value.find("className"), i = value.find("objectId");
    if (c == value.end() || !c->is_string() || i == value.end() || !i->is_string()) return false;
    cls = c->get_ref<const std::string&>();
    id = i->get_ref<const std::string&>();
    return true;
}

}  // namespace

SharedRecords RecordStore::resolveIncludes(std::vector<Json>& records, const std::vector<std::string>& paths,
                                           const std::function<bool(const std::string&)>& readable,
                                           const std::function<void(Json&)>& prepare,
                                           const std::function<bool(std::string_view)>& leavesAsStored,
                                           AnswerReservation* answer, const Reader& reader) {
    SharedRecords shared;
    const std::function<bool(std::string_view)> always = [](std::string_view) { return true; };
    const auto* asText = !prepare ? &always : leavesAsStored ? &leavesAsStored : nullptr;
    const IncludeNode tree = includeTree(paths);
    // One step: every value under the node's key in the holders, each looked at once. An
    // "Object" goes on as it is; a "Pointer" whose record is read becomes its marker, the
    // record read and prepared once for all the step's places (what is included inside a
    // record depends on the path that reached it, so another step holds it again).
    std::function<void(const IncludeNode&, const Holders&)> step = [&](const IncludeNode& node, const Holders& holders) {
        struct Wanted {
            std::optional<size_t> index;  // in the table, once read
        };
        // Numbered by views into the pointers and the rows, which stay until the places are made.
        PointerNumbers keyed;  // a pointer's number is its wanted
        std::vector<Wanted> wanted;
        struct ClassIds {
            std::vector<std::string> ids;  // to read
            std::vector<size_t> wanted;    // of each
        };
        std::map<std::string, ClassIds, std::less<>> ids;  // by class
        std::vector<std::pair<Json*, size_t>> places;     // a pointer's place → wanted
        // A list's row that is a pointer: its place → wanted, made a marker or else the pointer
        // itself (from the key its number keeps).
        std::vector<std::pair<Json*, size_t>> rowPlaces;
        std::vector<Json> rowLists;  // the rows' bytes, viewed by the keys
        Holders next;
        // The wanted record of the pointer `key`, wanted now if it was not.
        auto want = [&](std::string_view cls, std::string_view id) {
            auto [number, fresh] = keyed.number(cls, id);
            if (fresh) {
                wanted.push_back({});
                auto group = ids.find(cls);
                if (group == ids.end()) group = ids.emplace(std::string(cls), ClassIds()).first;
                group->second.ids.emplace_back(id);
                group->second.wanted.push_back(number);
            }
            return number;
        };
        auto add = [&](Json& value) {
            if (!fieldops::isPointer(value)) return;
            if (value["__type"] != "Pointer") {
                next.values.push_back(&value);
                return;
            }
            std::string_view cls, id;
            if (!pointerKey(value, cls, id)) return;  // a pointer without class or id leads nowhere
            places.emplace_back(&value, want(cls, id));
        };
        // A list left as its rows by find: its pointers are wanted without being made, its other
        // elements made (and prepared, as the records holding them were) and looked at.
        auto addRows = [&](Json& list) {
            rowLists.push_back(std::move(list));
            listrows::RowReader rows(rowLists.back());
            const size_t count = rows.count();
            list = Json::array();
            // Its places, counted before they are made.
            if (answer && !answer->add(count * (sizeof(Json) + sizeof(std::pair<Json*, size_t>)))) return;
            rowPlaces.reserve(rowPlaces.size() + count);
            auto& items = list.get_ref<Json::array_t&>();
            items.resize(count);
            listrows::Row row;
            for (size_t i = 0; rows.next(row); ++i) {
                if (row.pointer) {
                    rowPlaces.emplace_back(&items[i], want(row.className, row.objectId));
                    continue;
                }
                Json element = Json::parse(row.text.begin(), row.text.end(), nullptr, false);
                if (element.is_discarded()) continue;  // null, as a list read whole has it
                items[i] = std::move(element);
                if (prepare) prepare(items[i]);
                add(items[i]);
            }
        };
        auto look = [&](Json& holder) {
            if (!holder.is_object()) return;
            auto it = holder.find(node.key);
            if (it == holder.end()) return;
            if (listrows::isRows(*it)) {
                addRows(*it);
            } else if (it->is_array()) {
                for (auto& e : *it) add(e);
            } else {
                add(*it);
            }
        };
        for (Json* value : holders.values) look(*value);
        for (size_t index : holders.shared) look(shared.at(index));
        if (answer && answer->refused()) return;
        for (auto& [className, group] : ids) {
            // Named copies: not every compiler lets a lambda take a structured binding.
            const std::string& cls = className;
            const std::vector<size_t>& of = group.wanted;
            if (!fieldops::validClassName(cls) || !readable(cls)) continue;  // stay pointers
            // An included record brings no list serving others: its part is bounded.
            const auto leaveOut = reader.everything ? std::vector<std::string>()
                                                    : ownlists::leftOut(*schema_, cls, ownlists::Place::included, false);
            // Records no path goes on from may stay as their text. Each is counted as it is read.
            readIncluded(
                cls, group.ids,
                [&](size_t position, Json record, std::string text) {
                    auto& w = wanted[of[position]];
                    if (w.index) return true;
                    if (!text.empty()) {
                        w.index = shared.addText(std::move(text));
                    } else {
                        if (prepare) prepare(record);
                        w.index = shared.add(std::move(record));
                    }
                    next.shared.push_back(*w.index);
                    return true;
                },
                node.children.empty() ? asText : nullptr, leaveOut, answer);
            if (answer && answer->refused()) return;
        }
        // A pointer to a record not read (absent, or not readable) stays, and leads nowhere. The
        // rows' first: their keys may view the pointers' texts. Those made again are counted first.
        const size_t remade = size_t(std::count_if(rowPlaces.begin(), rowPlaces.end(),
                                                   [&](const auto& place) { return !wanted[place.second].index; }));
        if (answer && !answer->add(remade * kListElementTreeBytes)) return;
        for (auto [place, w] : rowPlaces) {
            const auto& key = keyed.key(w);
            *place = wanted[w].index ? SharedRecords::marker(*wanted[w].index) : recordarrays::pointer(key.className, key.objectId);
        }
        for (auto [place, w] : places)
            if (wanted[w].index) *place = SharedRecords::marker(*wanted[w].index);
        if (answer && answer->refused()) return;  // nothing more is read for an answer refused
        for (const auto& child : node.children) step(child, next);
    };
    Holders top;
    for (auto& r : records) top.values.push_back(&r);
    for (const auto& child : tree.children) {
        if (answer && answer->refused()) break;
        step(child, top);
    }
    return shared;
}

void RecordStore::readIncluded(const std::string& className, const std::vector<std::string>& ids,
                               const std::function<bool(size_t, Json, std::string)>& take,
                               const std::function<bool(std::string_view)>* asText,
                               const std::vector<std::string>& leaveOut, AnswerReservation* answer) {
    if (ids.empty() || !hasClass(className)) return;
    const std::string table = QueryCompiler::table(className);
    const bool aside = arraysAside(className);
    // The wire form's own keys: a document holding one is answered with it twice, which its
    // text read back would not give.
    static const std::vector<std::string_view> kWireKeys = {"__type", "className", "objectId", "createdAt", "updatedAt"};
    WrittenJsonChecker checker;
    const bool classWritable = isValidUtf8(className);
    // Every record's text starts alike, up to its id.
    std::string head = "{\"__type\":\"Object\",\"className\":";
    JsonWriter(head).string(className);
    head += ",\"objectId\":";
    std::string out;
    JsonWriter written(out);
    // The wire form's text into `out`, when the record can be answered by it.
    auto wireText = [&](Statement& stmt, const std::string& id) {
        const double created = stmt.columnDouble(1), updated = stmt.columnDouble(2);
        const std::string_view doc = stmt.columnTextView(3);
        if (!classWritable || !std::isfinite(created) || !std::isfinite(updated) || !isValidUtf8(id)) return false;
        auto fields = checker.object(doc, kWireKeys);
        // A list at its top may be one kept aside or one left out: the tree takes those.
        if (!fields || ((aside || !leaveOut.empty()) && fields->listAtTop) || !(*asText)(doc)) return false;
        out.assign(head);
        written.string(id);
        out += ",\"createdAt\":";
        const size_t createdAt = out.size();
        written.value(Json(created));
        const size_t createdBytes = out.size() - createdAt;
        out += ",\"updatedAt\":";
        // A record never changed has both dates the same: its text is written once.
        if (std::bit_cast<uint64_t>(updated) == std::bit_cast<uint64_t>(created)) out += std::string(out, createdAt, createdBytes);
        else written.value(Json(updated));
        if (!fields->entries.empty()) {
            out += ',';
            out += fields->entries;
        }
        out += '}';
        return true;
    };
    // Each row's first column is its id's position in `positions`; the id matched is that one.
    bool taking = true;
    auto readAll = [&](Statement& stmt, const std::vector<size_t>& positions) {
        while (taking && stmt.step()) {
            const int64_t at = stmt.columnInt(0);
            if (at < 0 || size_t(at) >= positions.size()) continue;
            const size_t position = positions[size_t(at)];
            const std::string& id = ids[position];
            if (asText && wireText(stmt, id)) {
                // Counted before the answer keeps it.
                taking = !answer || answer->add(out.size());
                if (taking) taking = take(position, Json(), std::string(out));
                continue;
            }
            // Built as takeWire builds it from the record readRow makes, without the record between.
            Json wire = Json::object();
            auto& entries = wire.get_ref<Json::object_t&>();
            entries.reserve(16);
            entries.emplace_back("__type", "Object");
            entries.emplace_back("className", className);
            entries.emplace_back("objectId", id);
            entries.emplace_back("createdAt", stmt.columnDouble(1));
            entries.emplace_back("updatedAt", stmt.columnDouble(2));
            appendStoredFields(stmt.columnTextView(3), wire);
            StoredRecord::dropWireKeys(wire, 5);
            for (const auto& field : leaveOut) wire.erase(field);
            // Counted before it is kept, and its lists' elements before they are read.
            if (answer && !answer->add(heldBytes(wire))) {
                taking = false;
                break;
            }
            // Only a list's placeholder (an array) has rows to read.
            if (aside && std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e.second.is_array(); })) {
                size_t elements = 0;
                for (const auto& field : schema_->listsAside(className)) elements += placeholderLength(wire, field);
                if (answer && !answer->add(elements * kListElementTreeBytes)) {
                    taking = false;
                    break;
                }
                recordarrays::fill(db_, *schema_, className, id, wire);
            }
            taking = take(position, std::move(wire), std::string());
        }
    };
    // json_each gives a text up to its first NUL, and the list's text has bytes that are not
    // UTF-8 replaced: such ids are looked up one by one.
    auto listable = [](const std::string& id) { return id.find('\0') == std::string::npos && isValidUtf8(id); };
    std::vector<size_t> listedAt;
    for (size_t i = 0; i < ids.size(); ++i)
        if (listable(ids[i])) listedAt.push_back(i);
    if (!listedAt.empty()) {
        std::string list;
        writeJsonTexts(ids, listedAt, list);
        // Walked in the list's order, each id looked up by the key (an IN list would be gathered
        // and sorted first). The ids are distinct.
        auto stmt = db_.prepare("SELECT j.key, r.createdAt, r.updatedAt, r.doc FROM json_each(?) AS j CROSS JOIN " +
                                table + " AS r ON r.id = j.value");
        stmt.bind(1, std::move(list));
        readAll(stmt, listedAt);
    }
    for (size_t i = 0; i < ids.size() && taking; ++i) {
        if (listable(ids[i])) continue;
        auto stmt = db_.prepare("SELECT 0, createdAt, updatedAt, doc FROM " + table + " WHERE id = ?");
        stmt.bind(1, ids[i]);
        readAll(stmt, {i});
    }
}

}  // namespace backend
