#include "platform/backend/service/records/RecordArrays.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>

#include "platform/backend/protocol/StoredJsonReader.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/records/FieldOps.h"
#include "platform/backend/service/records/ListRows.h"
#include "platform/backend/service/records/QueryCompiler.h"
#include "platform/backend/service/hooks/Schema.h"

namespace backend::recordarrays {

namespace {

fnd::Error failed(Database& db) { return fnd::Error(errc::kInternal, kBackendErrorDomain, db.lastError()); }

// {"__type":"Pointer","className":<text>,"objectId":<text>} exactly, as the store writes a
// pointer: kept as its class and id, without its JSON text.
bool isPlainPointer(const Json& value) {
    if (!value.is_object() || value.size() != 3) return false;
    const auto* items = value.get_ref<const Json::object_t&>().data();  // by position, not by key
    return items[0].first == "__type" && items[0].second == "Pointer" && items[1].first == "className" &&
           items[1].second.is_string() && items[2].first == "objectId" && items[2].second.is_string();
}

Json plainPointer(std::string_view className, std::string_view objectId) {
    Json out = Json::object();
    auto& items = out.get_ref<Json::object_t&>();
    items.reserve(3);
    items.emplace_back("__type", "Pointer");
    items.emplace_back("className", Json::string_t(className));
    items.emplace_back("objectId", Json::string_t(objectId));
    return out;
}

// The length of a text as the JSON writer writes it (quotes not counted).
size_t escapedSize(const std::string& text) {
    size_t out = 0;
    for (unsigned char c : text) {
        if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t') out += 2;
        else if (c <= 0x1f) out += 6;
        else out += 1;
    }
    return out;
}

size_t elementSize(const Json& element) {
    static const size_t pointerBase = plainPointer("", "").dump().size();
    if (isPlainPointer(element)) {
        const auto* items = element.get_ref<const Json::object_t&>().data();
        return pointerBase + escapedSize(items[1].second.get_ref<const std::string&>()) +
               escapedSize(items[2].second.get_ref<const std::string&>());
    }
    return element.dump().size();
}

// The length of the list's JSON text.
size_t listSize(const Json& list) {
    size_t out = 2 + (list.empty() ? 0 : list.size() - 1);
    for (const auto& element : list) out += elementSize(element);
    return out;
}

// The length of a row's element as the JSON writer writes it (SQL over the row `r`), what
// elementSize gives: json_quote escapes as the writer does.
std::string sizeSql(const std::string& r) {
    static const std::string base = std::to_string(plainPointer("", "").dump().size() - 4);
    return "(CASE WHEN " + r + ".elem IS NULL THEN " + base + " + length(CAST(json_quote(" + r +
           ".cls) AS BLOB)) + length(CAST(json_quote(" + r + ".oid) AS BLOB)) ELSE length(CAST(" + r +
           ".elem AS BLOB)) END)";
}

// The rows of a list by element id. Named in the statements that look elements up by id: without
// statistics SQLite takes the primary key's (id, field) and walks the whole list.
std::string byOid(const std::string& className) { return table(className) + " INDEXED BY \"a_" + className + "_oid\""; }

// Where the rows equal to an element are: a text's by its JSON (`json`) among the list's rows, a
// pointer's by its id.
struct ElementRows {
    std::string from;  // the table, and the index to take
    std::string where;
    std::vector<SqlValue> params;
};

ElementRows rowsOf(const std::string& className, const std::string& id, const std::string& field, const RowOp::Element& e,
                   const std::string& json) {
    if (e.isText) return {table(className), " WHERE id = ? AND field = ? AND elem = ?", {id, field, json}};
    return {byOid(className), " WHERE id = ? AND field = ? AND oid = ? AND cls = ?", {id, field, e.oid, e.cls}};
}

std::string jsonOf(const RowOp::Element& e) { return e.isText ? Json(e.text).dump() : std::string(); }

bool hasTable(Database& db, const std::string& name) {
    auto stmt = db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    stmt.bind(1, name);
    return stmt.step();
}

// Whether the table `name` kept in step with the rows is there with its three triggers
// (name_add, name_take, name_change).
bool keptInStep(Database& db, const std::string& name) {
    auto stmt = db.prepare("SELECT count(*) FROM sqlite_master WHERE (type = 'trigger' AND name IN (?, ?, ?)) OR "
                           "(type = 'table' AND name = ?)");
    stmt.bindAll({name + "_add", name + "_take", name + "_change", name});
    return stmt.step() && stmt.columnInt(0) == 4;
}

fnd::MaybeError dropKeptInStep(Database& db, const std::string& name) {
    for (const char* kind : {"_add", "_take", "_change"})
        if (auto e = db.exec("DROP TRIGGER IF EXISTS \"" + name + kind + "\"")) return e;
    return db.exec("DROP TABLE IF EXISTS \"" + name + "\"");
}

// Whether the record (its list `field`, when given) has rows: a new record has none to delete.
bool hasRows(Database& db, const std::string& className, const std::string& id, const std::string* field) {
    auto stmt = db.prepare("SELECT 1 FROM " + table(className) + " WHERE id = ?" + (field ? " AND field = ?" : "") + " LIMIT 1");
    stmt.bind(1, id);
    if (field) stmt.bind(2, *field);
    // Unknown (a failed read) counts as rows: the deletes then run as they always did.
    return stmt.step() || stmt.failed() || !stmt.valid();
}

// Deletes the record's rows (those of list `field`, when given). The totals and packed copies go
// first: the rows' triggers then have nothing to count down or pack again row by row, and new
// rows count from nothing.
fnd::MaybeError deleteRows(Database& db, const std::string& className, const std::string& id, const std::string* field) {
    if (!hasRows(db, className, id, field)) return std::nullopt;
    const std::string which = field ? " WHERE id = ? AND field = ?" : " WHERE id = ?";
    std::vector<SqlValue> key{id};
    if (field) key.push_back(*field);
    for (const auto& kept : {std::string("l_"), std::string("p_")})
        if (hasTable(db, kept + className))
            if (auto e = db.exec("DELETE FROM \"" + kept + className + "\"" + which, key)) return e;
    return db.exec("DELETE FROM " + table(className) + which, key);
}

std::string insertSql(const std::string& className) {
    // oid is what json_extract(element, '$.objectId') reads, so conditions on it mean the same.
    return "INSERT INTO " + table(className) +
           " (id, field, pos, cls, oid, elem) VALUES (?1, ?2, ?3, ?4, "
           "CASE WHEN ?6 IS NULL THEN ?5 ELSE json_extract(?6, '$.objectId') END, ?6)";
}

// One row: a plain pointer as its class and id (`elem` NULL), anything else as its JSON text.
fnd::MaybeError insertRow(Database& db, const std::string& className, const std::string& id, const std::string& field,
                          int64_t pos, SqlValue cls, SqlValue oid, SqlValue elem) {
    auto stmt = db.prepare(insertSql(className));
    if (!stmt.valid()) return failed(db);
    stmt.bindAll({id, field, pos, std::move(cls), std::move(oid), std::move(elem)});
    return stmt.run();
}

fnd::MaybeError insert(Database& db, const std::string& className, const std::string& id, const std::string& field,
                       int64_t pos, const Json& element) {
    if (isPlainPointer(element)) {
        const auto* items = element.get_ref<const Json::object_t&>().data();
        return insertRow(db, className, id, field, pos, items[1].second.get<std::string>(),
                         items[2].second.get<std::string>(), nullptr);
    }
    // Another form of pointer still has its class, so that a removal finds it.
    bool pointer = fieldops::isPointer(element) && element["className"].is_string() && element["objectId"].is_string();
    return insertRow(db, className, id, field, pos, pointer ? SqlValue(element["className"].get<std::string>()) : SqlValue(nullptr),
                     nullptr, element.dump());
}

fnd::MaybeError insertAll(Database& db, const std::string& className, const std::string& id, const std::string& field,
                          const Json& list, size_t from, int64_t firstPos) {
    for (size_t i = from; i < list.size(); ++i)
        if (auto e = insert(db, className, id, field, firstPos + int64_t(i - from), list[i])) return e;
    return std::nullopt;
}

// The fields' lists swapped out of the document for their placeholders, and back again.
class SetAside {
public:
    SetAside(Json& fields, const std::vector<std::string>& names) : fields_(fields) {
        for (const auto& name : names) {
            auto it = fields.find(name);
            if (it == fields.end() || !it->is_array()) continue;
            wholeExtra_ += listSize(*it);
            Json list = placeholder(it->size());
            wholeExtra_ -= list.dump().size();
            it->swap(list);
            taken_.emplace_back(name, std::move(list));
        }
    }
    ~SetAside() {
        for (auto& [name, list] : taken_) fields_[name].swap(list);
    }
    SetAside(const SetAside&) = delete;
    SetAside& operator=(const SetAside&) = delete;
    int64_t wholeExtra() const { return wholeExtra_; }

private:
    Json& fields_;
    std::vector<std::pair<std::string, Json>> taken_;
    int64_t wholeExtra_ = 0;
};

}  // namespace

std::string table(const std::string& className) { return "\"a_" + className + "\""; }

bool present(Database& db, const Schema& schema, const std::string& className) {
    if (schema.listsAside(className).empty()) return false;
    auto stmt = db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    stmt.bind(1, "a_" + className);
    return stmt.step();
}

namespace {

fnd::Error unreadable(const std::string& className, const std::string& id, const char* why) {
    return fnd::Error(errc::kInternal, kBackendErrorDomain,
                      "record " + className + " " + id + " cannot be read (" + why +
                          "): its lists were not moved to rows, and the store was left as it was");
}

// One document of a batch: its row, id and text.
struct Stored {
    int64_t rowid = 0;
    std::string id;
    std::string text;
};

// The next documents after `after` (in rowid order) that have lists to move, or that cannot be
// read as an object (no telling what lists they hold): at most kBringOverBatch, or the first
// of them that reach kBringOverBytes.
fnd::MaybeError nextBatch(Database& db, const std::string& select, int64_t after, std::vector<Stored>& out) {
    out.clear();
    auto stmt = db.prepare(select);
    if (!stmt.valid()) return failed(db);
    stmt.bindAll({after, int64_t(kBringOverBatch)});
    size_t bytes = 0;
    while (bytes < kBringOverBytes && stmt.step()) {
        out.push_back({stmt.columnInt(0), stmt.columnText(1), stmt.columnText(2)});
        bytes += out.back().text.size();
    }
    if (stmt.failed()) return failed(db);
    return std::nullopt;
}

// Hands `take` each document whose lists are to be moved, read, a batch at a time: memory stays
// bounded whatever the store's size. A document it cannot read as an object is an error naming
// the record: read as nothing, its lists would be lost to the (empty) rows.
fnd::MaybeError forEachToBringOver(Database& db, const Schema& schema, const std::string& className,
                                   const std::function<fnd::MaybeError(const Stored&, Json&)>& take) {
    // Only documents with a non-empty list change: an empty one already reads as its placeholder.
    std::string any;
    for (const auto& f : schema.listsAside(className))
        any += std::string(any.empty() ? "" : " OR ") + "json_array_length(doc, '$." + f + "') > 0";
    const std::string select = "SELECT rowid, id, doc FROM " + QueryCompiler::table(className) +
                               " WHERE rowid > ? AND CASE WHEN json_valid(doc) AND json_type(doc) = 'object' THEN (" +
                               any + ") ELSE 1 END ORDER BY rowid LIMIT ?";
    std::vector<Stored> batch;
    for (int64_t after = std::numeric_limits<int64_t>::min();;) {
        if (auto e = nextBatch(db, select, after, batch)) return e;
        if (batch.empty()) return std::nullopt;
        for (const auto& stored : batch) {
            Json doc = readStoredJson(stored.text);
            if (doc.is_discarded()) return unreadable(className, stored.id, "its document is not valid JSON");
            if (!doc.is_object()) return unreadable(className, stored.id, "its document is not an object");
            if (auto e = take(stored, doc)) return e;
        }
        after = batch.back().rowid;
    }
}

// Whether the class's lists are still to be brought over: the class has such fields and its
// table, not yet the rows' table.
bool toBringOver(Database& db, const Schema& schema, const std::string& className) {
    return !schema.listsAside(className).empty() && hasTable(db, "c_" + className) && !present(db, schema, className);
}

}  // namespace

fnd::MaybeError checkReadable(Database& db, const Schema& schema, const std::string& className) {
    if (!toBringOver(db, schema, className)) return std::nullopt;
    return forEachToBringOver(db, schema, className, [](const Stored&, Json&) { return fnd::MaybeError(); });
}

fnd::MaybeError bringOver(Database& db, const Schema& schema, const std::string& className) {
    if (!toBringOver(db, schema, className) || db.queryOnly()) return std::nullopt;
    const auto& fields = schema.listsAside(className);
    const std::string name = "a_" + className, documents = QueryCompiler::table(className);
    if (auto e = db.exec("CREATE TABLE " + table(className) +
                         " (id TEXT NOT NULL, field TEXT NOT NULL, pos INTEGER NOT NULL, cls TEXT, oid, elem TEXT,"
                         " PRIMARY KEY (id, field, pos)) WITHOUT ROWID"))
        return e;
    if (auto e = db.exec("CREATE INDEX \"" + name + "_oid\" ON " + table(className) + " (id, field, oid)")) return e;
    // All in the caller's transaction: a document that cannot be read leaves nothing done.
    return forEachToBringOver(db, schema, className, [&](const Stored& stored, Json& doc) -> fnd::MaybeError {
        for (const auto& f : fields)
            if (auto it = doc.find(f); it != doc.end() && it->is_array())
                if (auto e = insertAll(db, className, stored.id, f, *it, 0, 0)) return e;
        size_t whole = 0;
        return db.exec("UPDATE " + documents + " SET doc = ? WHERE rowid = ?", {asideText(doc, fields, whole), stored.rowid});
    });
}

std::string asideText(Json& fields, const std::vector<std::string>& names, size_t& wholeBytes) {
    SetAside aside(fields, names);
    std::string text = fields.dump();
    wholeBytes = size_t(int64_t(text.size()) + aside.wholeExtra());
    return text;
}

Json placeholder(size_t length) { return length == 0 ? Json::array() : Json::array({length}); }

void fill(Database& db, const Schema& schema, const std::string& className, const std::string& id, Json& fields) {
    for (const auto& name : schema.listsAside(className)) fillField(db, className, id, fields, name);
}

void fillField(Database& db, const std::string& className, const std::string& id, Json& fields, const std::string& field) {
    auto it = fields.find(field);
    if (it == fields.end() || !it->is_array() || it->empty()) return;
    Json list = Json::array();
    auto& items = list.get_ref<Json::array_t&>();
    if (it->front().is_number_unsigned() || it->front().is_number_integer())
        items.reserve(size_t(std::max<int64_t>(0, std::min<int64_t>(it->front().get<int64_t>(), 1 << 20))));
    auto stmt = db.prepare("SELECT cls, oid, elem FROM " + table(className) + " WHERE id = ? AND field = ? ORDER BY pos");
    stmt.bind(1, id);
    stmt.bind(2, field);
    while (stmt.step()) {
        if (stmt.columnIsNull(2)) {
            items.push_back(plainPointer(stmt.columnTextView(0), stmt.columnTextView(1)));
        } else {
            auto text = stmt.columnTextView(2);
            Json element = Json::parse(text.begin(), text.end(), nullptr, false);
            items.push_back(element.is_discarded() ? Json() : std::move(element));
        }
    }
    it->swap(list);
}

namespace {

// The list's packed copy, its chunks joined, when it is whole rows and as many as the totals
// count. A store that keeps none (a reader's view of an older file) has none to give.
std::optional<std::vector<uint8_t>> packedRows(Database& db, const std::string& className, const std::string& id,
                                               const std::string& field) {
    auto total = db.prepare("SELECT n FROM " + totalsTable(className) + " WHERE id = ? AND field = ?");
    auto chunks = db.prepare("SELECT packed FROM " + packedTable(className) + " WHERE id = ? AND field = ? ORDER BY chunk");
    if (!total.valid() || !chunks.valid()) return std::nullopt;
    total.bindAll({id, field});
    if (!total.step()) return std::nullopt;
    const int64_t n = total.columnInt(0);
    if (n <= 0) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(size_t(std::min<int64_t>(n, 1 << 20)) * 24);
    chunks.bindAll({id, field});
    while (chunks.step()) {
        if (chunks.columnIsNull(0)) return std::nullopt;
        const auto bytes = chunks.columnTextView(0);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    if (chunks.failed()) return std::nullopt;
    auto whole = listrows::countWhole(std::string_view(reinterpret_cast<const char*>(out.data()), out.size()));
    if (!whole || int64_t(*whole) != n) return std::nullopt;
    return out;
}

}  // namespace

void readRows(Database& db, const std::string& className, const std::string& id, Json& fields, const std::string& field) {
    auto it = fields.find(field);
    if (it == fields.end() || !it->is_array() || it->empty()) return;
    if (auto packed = packedRows(db, className, id, field)) {
        *it = Json::binary(std::move(*packed));
        return;
    }
    listrows::Builder rows;
    // Room for the length the placeholder gives, at about a pointer's bytes each.
    if (it->front().is_number_unsigned())
        rows.reserve(size_t(std::min<uint64_t>(it->front().get<uint64_t>(), 1 << 20)) * 32);
    auto stmt = db.prepare("SELECT cls, oid, elem FROM " + table(className) + " WHERE id = ? AND field = ? ORDER BY pos");
    stmt.bind(1, id);
    stmt.bind(2, field);
    while (stmt.step()) {
        if (stmt.columnIsNull(2)) rows.pointer(stmt.columnTextView(0), stmt.columnTextView(1));
        else rows.element(stmt.columnTextView(2));
    }
    *it = rows.take();
}

Json pointer(std::string_view className, std::string_view objectId) { return plainPointer(className, objectId); }

void dropPlaceholders(const Schema& schema, const std::string& className, Json& fields) {
    for (const auto& name : schema.listsAside(className))
        if (auto it = fields.find(name); it != fields.end() && it->is_array()) fields.erase(it);
}

std::string totalsTable(const std::string& className) { return "\"l_" + className + "\""; }

fnd::MaybeError addTotals(Database& db, const Schema& schema, const std::string& className) {
    const std::string rows = table(className), totals = totalsTable(className), name = "l_" + className;
    if (schema.listsAside(className).empty() || db.queryOnly() || !present(db, schema, className)) return std::nullopt;
    // The triggers go with the rows' table: totals without them are made again.
    if (keptInStep(db, name)) return std::nullopt;
    if (auto e = dropKeptInStep(db, name)) return e;
    const std::string add = "INSERT INTO " + totals + " (id, field, n, bytes) VALUES (NEW.id, NEW.field, 1, " +
                            sizeSql("NEW") + ") ON CONFLICT (id, field) DO UPDATE SET n = n + 1, bytes = bytes + excluded.bytes;";
    const std::string take = "UPDATE " + totals + " SET n = n - 1, bytes = bytes - " + sizeSql("OLD") +
                             " WHERE id = OLD.id AND field = OLD.field; DELETE FROM " + totals +
                             " WHERE id = OLD.id AND field = OLD.field AND n <= 0;";
    for (const std::string& sql :
         {"CREATE TABLE " + totals +
              " (id TEXT NOT NULL, field TEXT NOT NULL, n INTEGER NOT NULL, bytes INTEGER NOT NULL, PRIMARY KEY (id, field))"
              " WITHOUT ROWID",
          "INSERT INTO " + totals + " (id, field, n, bytes) SELECT s.id, s.field, count(*), sum(" + sizeSql("s") +
              ") FROM " + rows + " AS s GROUP BY s.id, s.field",
          "CREATE TRIGGER \"" + name + "_add\" AFTER INSERT ON " + rows + " BEGIN " + add + " END",
          "CREATE TRIGGER \"" + name + "_take\" AFTER DELETE ON " + rows + " BEGIN " + take + " END",
          "CREATE TRIGGER \"" + name + "_change\" AFTER UPDATE ON " + rows + " BEGIN " + take + " " + add + " END"})
        if (auto e = db.exec(sql)) return e;
    return std::nullopt;
}

std::string packedTable(const std::string& className) { return "\"p_" + className + "\""; }

namespace {

// A row's chunk: the rows of positions [c * 32, c * 32 + 32) (a shift: negative positions
// too keep their order), whose packed texts fit in one page beside their key.
constexpr int kChunkShift = 5;
const std::string kShift = std::to_string(kChunkShift);

// SQL for the chunk's first position and the next chunk's.
std::string chunkStart(const std::string& chunk) { return "((" + chunk + ") << " + kShift + ")"; }
std::string chunkEnd(const std::string& chunk) { return "(((" + chunk + ") + 1) << " + kShift + ")"; }

// A row of `r` packed (ListRows' form); NULL when a text it needs is NULL.
std::string packedRowSql(const std::string& r) {
    auto text = [&](const std::string& column) {
        const std::string bytes = "CAST(" + r + "." + column + " AS BLOB)";
        return "length(" + bytes + ") || ':' || " + bytes;
    };
    return "CAST(CASE WHEN " + r + ".elem IS NULL THEN 'p' || " + text("cls") + " || " + text("oid") + " ELSE 'e' || " +
           text("elem") + " END AS BLOB)";
}

// The rows of the chunk of list (id, field) packed in their order; NULL when one cannot be
// (group_concat would leave it out).
std::string chunkFromRowsSql(const std::string& rows, const std::string& id, const std::string& field, const std::string& chunk) {
    return "(SELECT CASE WHEN count(*) = count(p) THEN CAST(group_concat(p, '') AS BLOB) END FROM (SELECT " +
           packedRowSql("r0") + " AS p FROM " + rows + " AS r0 WHERE r0.id = " + id + " AND r0.field = " + field +
           " AND r0.pos >= " + chunkStart(chunk) + " AND r0.pos < " + chunkEnd(chunk) + " ORDER BY r0.pos))";
}

}  // namespace

fnd::MaybeError addPacked(Database& db, const Schema& schema, const std::string& className) {
    const std::string rows = table(className), packed = packedTable(className), name = "p_" + className;
    if (schema.listsAside(className).empty() || db.queryOnly() || !present(db, schema, className)) return std::nullopt;
    // The triggers go with the rows' table: copies without them are made again.
    if (keptInStep(db, name)) return std::nullopt;
    if (auto e = dropKeptInStep(db, name)) return e;
    auto chunkOf = [](const char* row) { return std::string("(") + row + ".pos >> " + kShift + ")"; };
    // The last position of the row's chunk in the rows as they are now.
    auto lastInChunk = [&](const char* row) {
        const std::string r = row;
        return "(SELECT max(pos) FROM " + rows + " WHERE id = " + r + ".id AND field = " + r + ".field AND pos >= " +
               chunkStart(chunkOf(row)) + " AND pos < " + chunkEnd(chunkOf(row)) + ")";
    };
    auto rebuilt = [&](const char* row) {
        const std::string r = row;
        return chunkFromRowsSql(rows, r + ".id", r + ".field", chunkOf(row));
    };
    const std::string newRow = packedRowSql("NEW"), oldRow = packedRowSql("OLD");
    // A chunk grows at its end when a row comes after its others, and loses its end when its
    // last row goes (what a like, and an unlike of the latest like, do), checked against the
    // row's own packed bytes; any other change packs the chunk again from its rows.
    auto add = [&](const std::string& whenHeld) {
        return "INSERT INTO " + packed + " (id, field, chunk, packed) VALUES (NEW.id, NEW.field, " + chunkOf("NEW") + ", " +
               newRow + ") ON CONFLICT (id, field, chunk) DO UPDATE SET packed = " + whenHeld + ";";
    };
    auto take = [&](const std::string& whenLeft) {
        const std::string key = " WHERE id = OLD.id AND field = OLD.field AND chunk = " + chunkOf("OLD");
        return "DELETE FROM " + packed + key + " AND " + lastInChunk("OLD") + " IS NULL; UPDATE " + packed +
               " SET packed = " + whenLeft + key + ";";
    };
    const std::string appended = "CASE WHEN packed IS NOT NULL AND NEW.pos = " + lastInChunk("NEW") +
                                 " THEN CAST(packed || excluded.packed AS BLOB) ELSE " + rebuilt("NEW") + " END";
    const std::string cut = "CASE WHEN OLD.pos > " + lastInChunk("OLD") + " AND length(packed) >= length(" + oldRow +
                            ") AND substr(packed, length(packed) - length(" + oldRow + ") + 1) = " + oldRow +
                            " THEN substr(packed, 1, length(packed) - length(" + oldRow + ")) ELSE " + rebuilt("OLD") + " END";
    for (const std::string& sql :
         {"CREATE TABLE " + packed +
              " (id TEXT NOT NULL, field TEXT NOT NULL, chunk INTEGER NOT NULL, packed BLOB, PRIMARY KEY (id, field, chunk))"
              " WITHOUT ROWID",
          "INSERT INTO " + packed + " (id, field, chunk, packed) SELECT k.id, k.field, k.chunk, " +
              chunkFromRowsSql(rows, "k.id", "k.field", "k.chunk") + " FROM (SELECT DISTINCT id, field, pos >> " + kShift +
              " AS chunk FROM " + rows + ") AS k",
          "CREATE TRIGGER \"" + name + "_add\" AFTER INSERT ON " + rows + " BEGIN " + add(appended) + " END",
          "CREATE TRIGGER \"" + name + "_take\" AFTER DELETE ON " + rows + " BEGIN " + take(cut) + " END",
          // A row changed in place: both chunks packed again.
          "CREATE TRIGGER \"" + name + "_change\" AFTER UPDATE ON " + rows + " BEGIN " + take(rebuilt("OLD")) + " " +
              add(rebuilt("NEW")) + " END"})
        if (auto e = db.exec(sql)) return e;
    return std::nullopt;
}

std::map<std::string, Totals> totals(Database& db, const Schema& schema, const std::string& className, const std::string& id) {
    std::map<std::string, Totals> out;
    {
        // Every like asks: the kept totals are read straight away, not looked up in the schema first.
        auto stmt = db.prepare("SELECT field, n, bytes FROM " + totalsTable(className) + " WHERE id = ?");
        stmt.bind(1, id);
        while (stmt.step()) out[stmt.columnText(0)] = Totals{stmt.columnInt(1), stmt.columnInt(2)};
        if (stmt.valid() && !stmt.failed()) return out;
    }
    // No totals to read (a store whose totals could not be made): counted from the lists themselves.
    out.clear();
    for (const auto& field : schema.listsAside(className)) {
        Json fields{{field, Json::array({1})}};
        fillField(db, className, id, fields, field);
        Totals t{int64_t(fields[field].size()), 0};
        for (const auto& e : fields[field]) t.bytes += int64_t(elementSize(e));
        if (t.n > 0) out[field] = t;
    }
    return out;
}

Change changeOf(const Json& fields, const std::string& field, const Json& change) {
    Change out;
    out.field = field;
    if (!change.is_object()) return out;
    auto op = change.find("__op");
    auto objects = change.find("objects");
    if (op == change.end() || !op->is_string() || objects == change.end() || !objects->is_array()) return out;
    auto current = fields.find(field);
    if (*op == "Add" || *op == "AddUnique") {
        // Both only append to the list.
        if (current == fields.end() || current->is_null()) {
            out.kind = Change::Kind::Append;
        } else if (current->is_array()) {
            out.kind = Change::Kind::Append;
            out.from = current->size();
        }
        return out;
    }
    if (*op == "Remove") {
        // A removal of pointers takes the elements of the same class and id (as the list in
        // memory loses them); anything else is written again whole.
        for (const auto& o : *objects) {
            if (!fieldops::isPointer(o) || !o["className"].is_string() || !o["objectId"].is_string()) {
                out.pointers.clear();
                return out;
            }
            out.pointers.emplace_back(o["className"].get<std::string>(), o["objectId"].get<std::string>());
        }
        out.kind = Change::Kind::RemovePointers;
    }
    return out;
}

fnd::MaybeError write(Database& db, const std::string& className, const std::string& id, const Json& fields,
                      const Change& change) {
    auto list = fields.find(change.field);
    const bool isList = list != fields.end() && list->is_array();
    switch (change.kind) {
    case Change::Kind::Append: {
        if (!isList || change.from >= list->size()) return std::nullopt;
        auto last = db.prepare("SELECT max(pos) FROM " + table(className) + " WHERE id = ? AND field = ?");
        last.bindAll({id, change.field});
        int64_t next = last.step() && !last.columnIsNull(0) ? last.columnInt(0) + 1 : 0;
        return insertAll(db, className, id, change.field, *list, change.from, next);
    }
    case Change::Kind::RemovePointers: {
        for (const auto& [cls, oid] : change.pointers) {
            auto rows = rowsOf(className, id, change.field, RowOp::Element{false, cls, oid, {}}, {});
            if (auto e = db.exec("DELETE FROM " + rows.from + rows.where, rows.params)) return e;
        }
        return std::nullopt;
    }
    case Change::Kind::Replace:
        if (auto e = deleteRows(db, className, id, &change.field)) return e;
        return isList ? insertAll(db, className, id, change.field, *list, 0, 0) : std::nullopt;
    }
    return std::nullopt;
}

fnd::MaybeError removeAll(Database& db, const std::string& className, const std::string& id) {
    return deleteRows(db, className, id, nullptr);
}

std::optional<RowOp> rowOpOf(const std::string& field, const Json& change) {
    if (!change.is_object()) return std::nullopt;
    auto op = change.find("__op");
    auto objects = change.find("objects");
    if (op == change.end() || !op->is_string() || objects == change.end() || !objects->is_array()) return std::nullopt;
    RowOp out;
    out.field = field;
    if (*op == "Add") out.kind = RowOp::Kind::Add;
    else if (*op == "AddUnique") out.kind = RowOp::Kind::AddUnique;
    else if (*op == "Remove") out.kind = RowOp::Kind::Remove;
    else return std::nullopt;
    // A pointer whose class and id are texts equals (as the list in memory compares) exactly the
    // pointers of that class and id: the rows' (cls, oid). A text equals exactly the rows whose
    // JSON is its own, since the JSON of equal texts is the same. Anything else is done in memory.
    out.elements.reserve(objects->size());
    for (const auto& o : *objects) {
        RowOp::Element element;
        if (o.is_string()) {
            element.isText = true;
            element.text = o.get<std::string>();
        } else {
            if (!fieldops::isPointer(o)) return std::nullopt;
            const auto& cls = o["className"];
            const auto& oid = o["objectId"];
            if (!cls.is_string() || !oid.is_string()) return std::nullopt;
            element.cls = cls.get<std::string>();
            element.oid = oid.get<std::string>();
        }
        out.elements.push_back(std::move(element));
    }
    return out;
}

std::optional<std::vector<RowOp>> rowOpsOf(const std::string& field, const Json& change) {
    std::vector<RowOp> out;
    auto op = change.is_object() ? change.find("__op") : change.end();
    if (op == change.end() || *op != "Batch") {
        auto one = rowOpOf(field, change);
        if (!one) return std::nullopt;
        out.push_back(std::move(*one));
        return out;
    }
    auto ops = change.find("ops");
    if (ops == change.end() || !ops->is_array()) return std::nullopt;
    out.reserve(ops->size());
    for (const auto& item : *ops) {
        auto one = rowOpOf(field, item);
        if (!one) return std::nullopt;
        out.push_back(std::move(*one));
    }
    return out;
}

fnd::MaybeError apply(Database& db, const std::string& className, const std::string& id, const RowOp& op) {
    if (op.kind == RowOp::Kind::Remove) {
        for (const auto& e : op.elements) {
            auto rows = rowsOf(className, id, op.field, e, jsonOf(e));
            if (auto error = db.exec("DELETE FROM " + rows.from + rows.where, rows.params)) return error;
        }
        return std::nullopt;
    }
    if (op.elements.empty()) return std::nullopt;
    int64_t next = 0;
    {
        auto last = db.prepare("SELECT max(pos) FROM " + table(className) + " WHERE id = ? AND field = ?");
        last.bindAll({id, op.field});
        if (last.step() && !last.columnIsNull(0)) next = last.columnInt(0) + 1;
        if (last.failed()) return failed(db);
    }
    for (const auto& e : op.elements) {
        const std::string json = jsonOf(e);
        if (op.kind == RowOp::Kind::AddUnique) {
            // The rows written for an earlier object of this operation are seen here too.
            auto rows = rowsOf(className, id, op.field, e, json);
            auto held = db.prepare("SELECT 1 FROM " + rows.from + rows.where + " LIMIT 1");
            held.bindAll(rows.params);
            const bool present = held.step();
            if (held.failed() || !held.valid()) return failed(db);
            if (present) continue;
        }
        auto error = e.isText ? insertRow(db, className, id, op.field, next++, nullptr, nullptr, json)
                              : insertRow(db, className, id, op.field, next++, e.cls, e.oid, nullptr);
        if (error) return error;
    }
    return std::nullopt;
}

std::string onRows(std::string sql, const Schema& schema, const std::string& className) {
    const std::string self = QueryCompiler::table(className), rows = table(className);
    for (const auto& field : schema.listsAside(className)) {
        const std::string path = "'$." + field + "'", quoted = "'" + field + "'";
        // A list holding a pointer (the like of a user): looked up by id in the rows. The document's
        // own value is still asked (a value that is not a list stays there), written so that the
        // step below leaves it.
        const std::string holds = "EXISTS (SELECT 1 FROM json_each(doc, " + path +
                                  ") AS e WHERE json_extract(e.value, '$.objectId') = ?)";
        const std::string byRow = "EXISTS (SELECT 1 FROM (SELECT ? AS want) AS w WHERE EXISTS (SELECT 1 FROM " + rows +
                                  " AS s INDEXED BY \"a_" + className + "_oid\" WHERE s.id = " + self + ".id AND s.field = " + quoted +
                                  " AND s.oid = w.want) OR EXISTS (SELECT 1 FROM json_each(doc," + path +
                                  ") AS e WHERE json_extract(e.value, '$.objectId') = w.want))";
        for (auto at = sql.find(holds); at != std::string::npos; at = sql.find(holds, at + byRow.size()))
            sql.replace(at, holds.size(), byRow);
        // Any other reading of the field reads the whole list, put together from the rows.
        const std::string whole = "(CASE WHEN json_type(doc, " + path +
                                  ") = 'array' THEN (SELECT json_group_array(json(CASE WHEN s.elem IS NULL THEN "
                                  "json_object('__type', 'Pointer', 'className', s.cls, 'objectId', s.oid) ELSE s.elem END)) "
                                  "FROM (SELECT cls, oid, elem FROM " + rows + " AS s0 WHERE s0.id = " + self +
                                  ".id AND s0.field = " + quoted + " ORDER BY s0.pos) AS s) ELSE doc -> " + path + " END)";
        const std::string read = "(doc, '$." + field;
        std::string out;
        size_t from = 0;
        for (size_t at = sql.find(read); at != std::string::npos; at = sql.find(read, at + 1)) {
            const size_t end = at + read.size();
            const char next = end < sql.size() ? sql[end] : '\0';
            const bool function = (at >= 12 && sql.compare(at - 12, 12, "json_extract") == 0) ||
                                  (at >= 9 && sql.compare(at - 9, 9, "json_each") == 0);
            if (!function || (next != '\'' && next != '.' && next != '[')) continue;
            out += sql.substr(from, at + 1 - from) + whole + ", '$";
            from = end;
        }
        sql = out + sql.substr(from);
    }
    return sql;
}

}  // namespace backend::recordarrays
