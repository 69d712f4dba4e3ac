#pragma once

#include <functional>
#include <optional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/sdk/Result.h"
#include "platform/backend/service/Database.h"
#include "platform/backend/service/QueryCompiler.h"
#include "platform/backend/service/ServiceLimits.h"

namespace backend {

struct StoredRecord {
    std::string className;
    std::string objectId;
    double createdAt = 0;
    double updatedAt = 0;
    Json fields = Json::object();

    // {"__type":"Object","className","objectId","createdAt","updatedAt", fields...}; the two
    // dates as seconds since 1970.
    Json toWire() const;
    Json takeWire();  // the same, moving the fields out
};

// Records of every class, one table per class: id, createdAt, updatedAt and the fields as a
// JSON document. Hot fields have expression indexes.
class RecordStore {
public:
    RecordStore(Database& db, ServiceLimits limits = {}) : db_(db), limits_(limits) {}

    // A valid name that is not another spelling of an existing class (table names ignore
    // case, so "_user" would be the users' table under a name no rule knows).
    fnd::MaybeError checkClassName(const std::string& className);
    fnd::MaybeError ensureClass(const std::string& className);
    bool hasClass(const std::string& className);  // exactly this name

    std::optional<StoredRecord> get(const std::string& className, const std::string& objectId);
    // Inserts a new record with the given fields (operations applied to an empty document).
    Result<StoredRecord> create(const std::string& className, const Json& changes, double now,
                                const std::string& objectId = {});
    // Applies the changes to the stored document; updatedAt moves even when only counters change.
    Result<StoredRecord> update(const std::string& className, const std::string& objectId, const Json& changes,
                                double now);
    bool remove(const std::string& className, const std::string& objectId);

    // `extra` narrows the query further (access rules); it is ANDed with the query's conditions.
    Result<std::vector<StoredRecord>> find(const QuerySpec& query, const SqlCondition& extra = {});
    Result<int64_t> count(const QuerySpec& query, const SqlCondition& extra = {});
    std::vector<StoredRecord> getMany(const std::string& className, const std::vector<std::string>& ids);

    // Replaces pointers along each include path by the records they point to.
    // `readable` says which classes the caller may see loaded.
    void resolveIncludes(std::vector<Json>& records, const std::vector<std::string>& paths,
                         const std::function<bool(const std::string&)>& readable);

private:
    std::optional<StoredRecord> readRow(const std::string& className, Statement& stmt);
    void createIndexes(const std::string& className);
    // The class's existing name under its canonical form; empty when there is none.
    std::string existingName(const std::string& className);
    std::map<std::string, std::string> known_;  // canonical form → name
    Database& db_;
    ServiceLimits limits_;
};

}  // namespace backend
