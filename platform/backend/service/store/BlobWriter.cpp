/*
 * Wraps SQLite's incremental blob handle: opened for writing on construction, filled piece by
 * piece, closed on destruction.
 */
#include "platform/backend/service/store/BlobWriter.h"

#include <sqlite3.h>

#include "platform/backend/sdk/ErrorCodes.h"

namespace backend {

namespace {
fnd::Error storeError(Database& db) { return fnd::Error(errc::kInternal, kBackendErrorDomain, db.lastError()); }
}  // namespace

BlobWriter::BlobWriter(Database& db, const std::string& table, const std::string& column, int64_t rowid) : db_(db) {
    if (sqlite3_blob_open(db.handle(), "main", table.c_str(), column.c_str(), rowid, 1, &blob_) != SQLITE_OK) {
        // Taken at once, since a later call on the connection would replace its last error.
        error_ = storeError(db);
        blob_ = nullptr;
    }
}

BlobWriter::~BlobWriter() {
    if (blob_) sqlite3_blob_close(blob_);
}

fnd::MaybeError BlobWriter::write(const uint8_t* bytes, size_t count, size_t offset) {
    if (!blob_) return error_ ? error_ : storeError(db_);
    // An incremental write cannot grow the blob: a piece reaching past its end fails.
    if (sqlite3_blob_write(blob_, bytes, int(count), int(offset)) != SQLITE_OK) return storeError(db_);
    return std::nullopt;
}

}  // namespace backend
