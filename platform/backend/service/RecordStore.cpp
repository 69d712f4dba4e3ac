/*
 * Keeps records in SQLite, one table per class and one JSON text per record. A write applies its
 * changes to the fields in memory, checks the limits on the result and then stores the whole
 * document; a read turns rows back into records through readRow. Class names become part of the
 * SQL text, so the public methods reach a table only after hasClass or ensureClass has accepted
 * the name. known_ remembers the names found so far, and resolveIncludes works afterwards on
 * records already in wire form.
 */
#include "platform/backend/service/RecordStore.h"

#include <map>
#include <optional>
#include <set>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/FieldOps.h"
#include "platform/backend/service/Random.h"
#include "platform/backend/service/RecordPlan.h"
#include "platform/foundation/Value.h"

namespace backend {

namespace {

fnd::Error error(int64_t code, const std::string& text) { return fnd::Error(code, kBackendErrorDomain, text); }

std::string ex(const std::string& key) { return QueryCompiler::fieldExpr(key); }

// Indexes for the hot queries: the feeds (live activities by time, with every mix of the
// gender, appearance and city conditions), a channel's activities (newest, hottest or in stored
// order), the channel lists, user lookups. Named by position, so new ones go at the end: an
// existing store gains them on open.
std::vector<std::vector<std::string>> hotIndexes(const std::string& className) {
    // Fields used as conditions come first in each index and the sort field last, so SQLite can
    // read the rows in order without sorting them. The index on channel and isDel alone serves the
    // stored order, because SQLite keeps entries with equal keys by rowid.
    if (className == "TQActivity") {
        const std::string del = ex("isDel"), gender = ex("creatorGender"), special = ex("isSpecial"),
                          city = ex("creatorLocation"), channel = QueryCompiler::fieldExpr("channel", "objectId");
        return {{del, "createdAt"},
                {del, gender, special, city, "createdAt"},
                {del, gender, special, "createdAt"},
                {del, special, city, "createdAt"},
                {del, gender, city, "createdAt"},
                {del, city, "createdAt"},
                {del, special, "createdAt"},
                {channel, del, "createdAt"},
                {channel, del, ex("hotNum")},
                {del, gender, "createdAt"},
                {channel, del}};
    }
    if (className == "TQChannel")
        return {{"updatedAt"}, {ex("channelContentSum")}, {ex("isSpecial"), "updatedAt"},
                {ex("isSpecial"), ex("channelContentSum")}};
    if (className == "TQComment") return {{QueryCompiler::fieldExpr("activity", "objectId")}};
    if (className == "_User") return {{ex("username")}, {ex("mobilePhoneNumber")}, {ex("nickname")}};
    if (className == "_Installation")
        return {{ex("installationId")}, {QueryCompiler::fieldExpr("owner", "objectId")}};
    if (className == "TQConfig_Card" || className == "TQConfig_Card_Review") return {{ex("cardNo")}};
    return {};
}

}  // namespace

Json StoredRecord::toWire() const {
    // takeWire empties the fields, so a const record is copied first.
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
        for (auto& [key, value] : fields.get_ref<Json::object_t&>()) list.emplace_back(key, std::move(value));
    fields = Json::object();
    return out;
}

std::string RecordStore::existingName(const std::string& className) {
    auto canonical = fieldops::canonicalClassName(className);
    // A hit needs no SQL. A miss is not remembered, so a class created later is found by the next
    // call.
    if (auto it = known_.find(canonical); it != known_.end()) return it->second;
    auto stmt = db_.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
    stmt.bind(1, "c_" + className);
    if (!stmt.step()) return {};
    // The table's own spelling without its "c_" prefix: asked for "_user", this gives "_User" when
    // that is the stored class.
    std::string name = stmt.columnText(0).substr(2);
    known_[canonical] = name;
    // A store written before an index was added gains it the first time the class is looked up
    // (on open, for the classes the service knows). A reader's connection cannot write: its
    // attempt changes nothing, and the writer has made them.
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
    // Another spelling has to be refused before CREATE TABLE IF NOT EXISTS, which ignores case and
    // would succeed without making a table, leaving two names for one.
    if (auto e = checkClassName(className)) return e;
    if (hasClass(className)) return std::nullopt;
    if (auto e = db_.exec("CREATE TABLE IF NOT EXISTS " + QueryCompiler::table(className) +
                          " (id TEXT PRIMARY KEY NOT NULL, createdAt REAL NOT NULL, updatedAt REAL NOT NULL,"
                          " doc TEXT NOT NULL)"))
        return e;
    createIndexes(className);
    known_[fieldops::canonicalClassName(className)] = className;
    return std::nullopt;
}

// IF NOT EXISTS compares names alone, and the names are numbered from "i_TQActivity_0" on: an
// entry put in the middle of the list would find its name taken and the older index left in place.
// Errors are not reported, as a missing index slows a query but does not change its answer.
void RecordStore::createIndexes(const std::string& className) {
    int n = 0;
    db_.exec("CREATE INDEX IF NOT EXISTS \"i_" + className + "_createdAt\" ON " + QueryCompiler::table(className) +
             " (createdAt)");
    for (const auto& columns : hotIndexes(className)) {
        std::string list;
        for (const auto& c : columns) list += (list.empty() ? "" : ", ") + c;
        db_.exec("CREATE INDEX IF NOT EXISTS \"i_" + className + "_" + std::to_string(n++) + "\" ON " +
                 QueryCompiler::table(className) + " (" + list + ")");
    }
}

std::optional<StoredRecord> RecordStore::readRow(const std::string& className, Statement& stmt) {
    StoredRecord r;
    r.className = className;
    r.objectId = stmt.columnText(0);
    r.createdAt = stmt.columnDouble(1);
    r.updatedAt = stmt.columnDouble(2);
    auto text = stmt.columnTextView(3);
    r.fields = Json::parse(text.begin(), text.end(), nullptr, false);
    // The parser is told not to throw: a document that does not parse, or is not an object, reads
    // as a record without fields that keeps its id and dates.
    if (r.fields.is_discarded() || !r.fields.is_object()) r.fields = Json::object();
    return r;
}

std::optional<StoredRecord> RecordStore::get(const std::string& className, const std::string& objectId) {
    if (!hasClass(className)) return std::nullopt;
    auto stmt = db_.prepare("SELECT id, createdAt, updatedAt, doc FROM " + QueryCompiler::table(className) +
                            " WHERE id = ?");
    stmt.bind(1, objectId);
    if (!stmt.step()) return std::nullopt;
    return readRow(className, stmt);
}

std::vector<StoredRecord> RecordStore::getMany(const std::string& className, const std::vector<std::string>& ids) {
    std::vector<StoredRecord> out;
    if (ids.empty() || !hasClass(className)) return out;
    // The ids travel as one JSON array in one parameter, so the statement is the same for 1 id or
    // 5000. An id given twice yields one record, unknown ids are left out, and the result does not
    // follow the order of `ids`.
    Json list = ids;
    auto stmt = db_.prepare("SELECT id, createdAt, updatedAt, doc FROM " + QueryCompiler::table(className) +
                            " WHERE id IN (SELECT value FROM json_each(?))");
    stmt.bind(1, list.dump());
    while (stmt.step())
        if (auto r = readRow(className, stmt)) out.push_back(std::move(*r));
    return out;
}

Result<StoredRecord> RecordStore::create(const std::string& className, const Json& changes, double now,
                                         const std::string& objectId) {
    if (auto e = ensureClass(className)) return {{}, e};
    StoredRecord r;
    r.className = className;
    r.objectId = objectId.empty() ? random::objectId() : objectId;
    r.createdAt = r.updatedAt = now;
    // The changes are applied in memory, so one that fails leaves nothing in the table. The limits
    // are measured on the finished document, since an operation does not show how large its result
    // is.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        if (auto e = fieldops::apply(r.fields, it.key(), it.value())) return {{}, e};
    if (auto e = limits_.checkRecord(r.fields)) return {{}, e};
    auto stmt = db_.prepare("INSERT INTO " + QueryCompiler::table(className) +
                            " (id, createdAt, updatedAt, doc) VALUES (?, ?, ?, ?)");
    stmt.bindAll({r.objectId, r.createdAt, r.updatedAt, r.fields.dump()});
    if (auto e = stmt.run()) return {{}, e};
    return {std::move(r), std::nullopt};
}

Result<StoredRecord> RecordStore::update(const std::string& className, const std::string& objectId,
                                         const Json& changes, double now) {
    // The document is read, changed and written back by separate statements, so a caller that must
    // keep other writes from coming between them holds a transaction.
    auto current = get(className, objectId);
    if (!current) return {{}, error(errc::kObjectNotFound, "object not found for update")};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        if (auto e = fieldops::apply(current->fields, it.key(), it.value())) return {{}, e};
    if (auto e = limits_.checkRecord(current->fields)) return {{}, e};
    // Strictly later than before, so that every save is seen to move updatedAt.
    current->updatedAt = std::max(now, current->updatedAt + 0.001);
    // With 100.0 stored, a save at 100.0 or at 90.0 writes 100.001, and one at 105.0 writes 105.0.
    auto stmt = db_.prepare("UPDATE " + QueryCompiler::table(className) + " SET updatedAt = ?, doc = ? WHERE id = ?");
    stmt.bindAll({current->updatedAt, current->fields.dump(), objectId});
    if (auto e = stmt.run()) return {{}, e};
    return {std::move(*current), std::nullopt};
}

bool RecordStore::remove(const std::string& className, const std::string& objectId) {
    if (!hasClass(className)) return false;
    auto stmt = db_.prepare("DELETE FROM " + QueryCompiler::table(className) + " WHERE id = ?");
    stmt.bind(1, objectId);
    // The count of changed rows belongs to the statement last run, hence the order of the two
    // tests. False covers both a failed delete and an id that was not there.
    return !stmt.run() && db_.changes() > 0;
}

Result<std::vector<StoredRecord>> RecordStore::find(const QuerySpec& query, const SqlCondition& extra) {
    std::vector<StoredRecord> out;
    // A class without a table simply has no records: an empty list here and 0 in count, not an
    // error.
    if (!hasClass(query.className)) return {out, std::nullopt};
    auto [select, error] = recordplan::selectStatement(query, extra);
    if (error) return {out, error};
    auto stmt = db_.prepare(select.sql);
    if (!stmt.valid()) return {out, fnd::Error(errc::kInvalidQuery, kBackendErrorDomain, db_.lastError())};
    stmt.bindAll(select.params);
    while (stmt.step())
        if (auto r = readRow(query.className, stmt)) out.push_back(std::move(*r));
    // The loop ends in the same way at the last row and on an error, so failed() has to tell them
    // apart; rows read before the error are dropped rather than passed off as the full answer.
    if (stmt.failed()) return {{}, fnd::Error(errc::kInvalidQuery, kBackendErrorDomain, db_.lastError())};
    return {std::move(out), std::nullopt};
}

Result<int64_t> RecordStore::count(const QuerySpec& query, const SqlCondition& extra) {
    if (!hasClass(query.className)) return {0, std::nullopt};
    auto [where, error] = QueryCompiler::compileWhere(query.where);
    if (error) return {0, error};
    std::string sql = "SELECT count(*) FROM " + QueryCompiler::table(query.className) + " WHERE " + where.sql;
    if (!extra.sql.empty()) sql += " AND (" + extra.sql + ")";
    auto stmt = db_.prepare(sql);
    if (!stmt.valid()) return {0, fnd::Error(errc::kInvalidQuery, kBackendErrorDomain, db_.lastError())};
    // Placeholders are numbered from 1 and the index runs on across both lists: with two
    // parameters in the query's conditions, those of `extra` start at 3. The query's limit and
    // skip play no part in a count.
    int index = 1;
    for (const auto& p : where.params) stmt.bind(index++, p);
    for (const auto& p : extra.params) stmt.bind(index++, p);
    // count(*) yields a row even for an empty table, so having none means the statement failed.
    if (!stmt.step()) return {0, fnd::Error(errc::kInternal, kBackendErrorDomain, db_.lastError())};
    return {stmt.columnInt(0), std::nullopt};
}

// Walks each path one key at a time for all records together, so a step costs one getMany per
// class instead of one read per pointer: 50 posts by 3 users take one statement for 3 records. A
// pointer whose record is absent or unreadable stays a pointer.
void RecordStore::resolveIncludes(std::vector<Json>& records, const std::vector<std::string>& paths,
                                  const std::function<bool(const std::string&)>& readable) {
    // Each record is read and parsed once for every path of the answer; absent (or unreadable)
    // ones are remembered as such.
    using Key = std::pair<std::string, std::string>;
    std::map<Key, Json> loaded;
    std::set<Key> absent;
    auto keyOf = [](const Json& slot) -> std::optional<Key> {
        if (!fieldops::isPointer(slot)) return std::nullopt;
        auto type = slot.find("__type"), cls = slot.find("className"), id = slot.find("objectId");
        if (type == slot.end() || *type != "Pointer" || cls == slot.end() || !cls->is_string() || id == slot.end() ||
            !id->is_string())
            return std::nullopt;
        return Key{cls->get<std::string>(), id->get<std::string>()};
    };
    for (const auto& path : paths) {
        std::vector<Json*> level;
        for (auto& r : records) level.push_back(&r);
        size_t start = 0;
        // For "channel.creator", 15 characters long, the first pass takes "channel" and sets start
        // to 8; the second takes "creator" and sets it to 16, past the end, which stops the loop.
        while (start <= path.size() && !level.empty()) {
            size_t dot = path.find('.', start);
            std::string key = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            start = dot == std::string::npos ? path.size() + 1 : dot + 1;
            if (!fieldops::validKey(key)) break;
            // Every pointer at this step, by class.
            std::vector<Json*> slots;
            for (Json* node : level) {
                if (!node->is_object()) continue;
                auto it = node->find(key);
                if (it == node->end()) continue;
                // The addresses collected here stay good because slots are later overwritten in
                // place, while the arrays and objects around them are not resized.
                if (it->is_array()) {
                    for (auto& e : *it) slots.push_back(&e);
                } else {
                    slots.push_back(&*it);
                }
            }
            std::map<std::string, std::set<std::string>> wanted;
            for (Json* slot : slots)
                if (auto k = keyOf(*slot); k && !loaded.contains(*k) && !absent.contains(*k)) wanted[k->first].insert(k->second);
            // getMany gets its own copy of the ids, so erasing from the set inside the loop is
            // allowed. What is left in it was not found, or was not asked for because the class is
            // unreadable, and goes to `absent` so that later steps and paths do not try again.
            for (auto& [cls, ids] : wanted) {
                if (fieldops::validClassName(cls) && readable(cls))
                    for (auto& r : getMany(cls, {ids.begin(), ids.end()})) {
                        ids.erase(r.objectId);
                        Key k{cls, r.objectId};
                        loaded.emplace(std::move(k), r.takeWire());
                    }
                for (const auto& id : ids) absent.emplace(cls, id);
            }
            std::vector<Json*> next;
            for (Json* slot : slots) {
                if (!fieldops::isPointer(*slot)) continue;
                // Anything isPointer accepts that is not typed "Pointer" goes on to the next key
                // as it stands.
                if ((*slot)["__type"] == "Pointer") {
                    auto k = keyOf(*slot);
                    if (!k) continue;
                    // Each slot receives its own copy, and later keys expand inside that copy
                    // while `loaded` keeps the record with its pointers untouched. Records that
                    // point at each other therefore open only as deep as the path goes.
                    auto it = loaded.find(*k);
                    if (it == loaded.end()) continue;
                    *slot = it->second;
                }
                next.push_back(slot);
            }
            level = std::move(next);
        }
    }
}

}  // namespace backend
