/*
 * Finds list fields that hold something other than a list, or entries that do not fit the field's
 * kind, and rewrites the records concerned. clean walks the schema's classes under
 * storepass::once; for a class with list fields, suspects builds an SQL condition that narrows the
 * records, and cleanRecord loads a picked record whole and lets fitsList decide. The condition may
 * pick a record too many, but must not miss one, since cleanRecord sees nothing else.
 */
#include "servercode/ListEntries.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/backend/service/records/FieldSchema.h"
#include "platform/backend/service/records/RecordArrays.h"
#include "platform/backend/service/store/StorePass.h"
#include "platform/backend/service/hooks/Schema.h"
#include "servercode/RecordCounters.h"

namespace servercode::listentries {

namespace fieldschema = backend::fieldschema;
namespace recordarrays = backend::recordarrays;
namespace storepass = backend::storepass;
using backend::Json;
using backend::QueryCompiler;
using backend::Schema;

namespace {

std::string quoted(const std::string& text) { return "'" + text + "'"; }  // fixed names only

// SQL true for a text that is not an id as the service makes them (`x` an SQL expression).
std::string notIdForm(const std::string& x) {
    // A NULL has the typeof 'null', so the first test is already true for it, where length and
    // GLOB would give NULL. The GLOB is true as soon as one character falls outside the set: 'ab
    // c' is caught by its space.
    return "(typeof(" + x + ") != 'text' OR length(" + x + ") NOT BETWEEN 1 AND 64 OR " + x +
           " GLOB '*[^A-Za-z0-9_-]*')";
}

// The records of the class that may hold a list entry (or a list field) not of its kind: a
// superset, each record judged again in full.
std::string suspects(Database& db, const Schema& schema, const std::string& className) {
    std::string any;
    auto orAdd = [&](const std::string& condition) { any += (any.empty() ? "(" : " OR (") + condition + ")"; };
    const bool aside = recordarrays::present(db, schema, className);
    const auto& asideFields = schema.listsAside(className);
    for (const auto& key : schema.listFields(className)) {
        const auto& field = schema.fieldOf(className, key);
        const std::string path = quoted("$." + key);
        orAdd("json_valid(doc) AND json_type(doc, " + path + ") IS NOT NULL AND json_type(doc, " + path + ") != 'array'");
        const bool inRows = aside && std::find(asideFields.begin(), asideFields.end(), key) != asideFields.end();
        if (inRows) {
            // For a list kept aside, doc holds a placeholder such as [3], whose number would look
            // like a wrong entry, so the rows of the side table are tested instead.
            orAdd("id IN (SELECT id FROM " + recordarrays::table(className) + " WHERE field = " + quoted(key) +
                  " AND (elem IS NOT NULL OR cls IS NOT " + quoted(field.pointsTo) + " OR " + notIdForm("oid") + "))");
            continue;
        }
        // IS NOT, unlike !=, is true when json_extract finds nothing and gives NULL, so a pointer
        // without a className is picked too.
        std::string wrong = field.kind == fieldschema::Kind::idList
                                ? notIdForm("e.value")
                                : "e.type != 'object' OR json_extract(e.value, '$.__type') IS NOT 'Pointer' OR "
                                  "json_extract(e.value, '$.className') IS NOT " +
                                      quoted(field.pointsTo) + " OR " + notIdForm("json_extract(e.value, '$.objectId')");
        orAdd("json_valid(doc) AND json_type(doc, " + path + ") = 'array' AND EXISTS (SELECT 1 FROM json_each(doc, " +
              path + ") AS e WHERE " + wrong + ")");
    }
    return any;
}

fnd::MaybeError cleanRecord(Database& db, RecordStore& store, const std::string& className, const std::string& id,
                            double now) {
    auto record = store.get(className, id);
    if (!record) return std::nullopt;
    Json changes = Json::object();
    for (const auto& key : store.schema().listFields(className)) {
        auto it = record->fields.find(key);
        if (it == record->fields.end()) continue;
        if (!it->is_array()) {
            changes[key] = Json{{"__op", "Delete"}};
            continue;
        }
        const auto& field = store.schema().fieldOf(className, key);
        Json kept = Json::array();
        for (auto& entry : *it)
            if (fieldschema::fitsList(field, entry)) kept.push_back(std::move(entry));
        // Moving entries out of the old array does not change its size, so the sizes differ
        // exactly when an entry was dropped: 5 entries with 2 unfit leave 3, and the list is
        // written.
        if (kept.size() != it->size()) changes[key] = std::move(kept);
    }
    if (changes.empty()) return std::nullopt;
    const double updatedAt = record->updatedAt;
    auto saved = store.update(className, id, changes, now);
    if (saved.error) return saved.error;
    // The record's own channel is passed as the one before, so settle sees no move and recounts
    // the post without stepping a channel.
    if (counters::isCounted(className))
        if (auto e = counters::settle(store, saved.value, counters::channelOf(saved.value.fields), now)) return e;
    // Comes last, because both update and settle write the record with `now`; the date read before
    // them is put back here.
    return db.exec("UPDATE " + QueryCompiler::table(className) + " SET updatedAt = ? WHERE id = ?", {updatedAt, id});
}

}  // namespace

fnd::MaybeError clean(Database& db, RecordStore& store, double now) {
    return storepass::once(db, "list_entries_cleaned", now, [&]() -> fnd::MaybeError {
        for (const auto& className : store.schema().classes()) {
            if (store.schema().listFields(className).empty()) continue;
            auto each = [&](const std::string& id) { return cleanRecord(db, store, className, id, now); };
            if (auto e = storepass::eachRecord(db, store, className, suspects(db, store.schema(), className), each))
                return e;
        }
        return std::nullopt;
    });
}

}  // namespace servercode::listentries
