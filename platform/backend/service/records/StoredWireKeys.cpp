/*
 * Rewrites stored documents that still hold wire keys at their top level, in a pass named by its
 * meta key. Class tables are listed from SQLite's catalogue, a SQL condition picks the records,
 * and each picked document is read, stripped and written back by its id.
 */
#include "platform/backend/service/records/StoredWireKeys.h"

#include <string>
#include <vector>

#include "platform/backend/protocol/StoredJsonReader.h"
#include "platform/backend/service/records/FieldOps.h"
#include "platform/backend/service/store/StorePass.h"

namespace backend::storedwirekeys {

namespace {

std::vector<std::string> storedClasses(Database& db) {
    std::vector<std::string> out;
    // A table "c_Post" yields "Post", since substr counts from 1. The underscore is escaped
    // because LIKE would otherwise let it match any character.
    auto stmt = db.prepare("SELECT substr(name, 3) FROM sqlite_master WHERE type = 'table' AND name LIKE 'c\\_%' ESCAPE '\\'");
    while (stmt.step()) out.push_back(stmt.columnText(0));
    return out;
}

// The documents holding one of the keys at their top.
std::string holdingWireKeys() {
    std::string any;
    // A key holding JSON null is found too: json_type gives the text 'null' for it, and SQL NULL
    // only when the key is absent.
    for (const char* key : {"__type", "className", "objectId", "createdAt", "updatedAt"})
        any += std::string(any.empty() ? "" : " OR ") + "json_type(doc, '$.\"" + key + "\"') IS NOT NULL";
    // json_type raises an error on malformed text, so CASE tests validity first; with no ELSE such
    // a row gives NULL and is not picked.
    return "CASE WHEN json_valid(doc) THEN " + any + " END";
}

}  // namespace

fnd::MaybeError clear(Database& db, RecordStore& store, double now) {
    return storepass::once(db, "wire_keys_cleared", now, [&]() -> fnd::MaybeError {
        for (const auto& className : storedClasses(db)) {
            // The name becomes part of the SQL text, as a table name cannot be bound.
            if (!fieldops::validClassName(className)) continue;
            const std::string table = QueryCompiler::table(className);
            auto clean = [&](const std::string& id) -> fnd::MaybeError {
                std::string text;
                {
                    auto stmt = db.prepare("SELECT doc FROM " + table + " WHERE id = ?");
                    stmt.bind(1, id);
                    if (!stmt.step()) return std::nullopt;
                    text = stmt.columnText(0);
                }
                Json doc = readStoredJson(text);
                if (!doc.is_object()) return std::nullopt;
                // The same keys as in holdingWireKeys: the two lists have to change together.
                for (const char* key : {"__type", "className", "objectId", "createdAt", "updatedAt"}) doc.erase(key);
                return db.exec("UPDATE " + table + " SET doc = ? WHERE id = ?", {doc.dump(), id});
            };
            if (auto e = storepass::eachRecord(db, store, className, holdingWireKeys(), clean)) return e;
        }
        return std::nullopt;
    });
}

}  // namespace backend::storedwirekeys
