#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/records/ListRows.h"

namespace backendtest {

// A list's rows of positions [from, to) in their order, in the form the store packs them.
inline std::string packedFromRows(backend::Database& db, const std::string& className, const std::string& id,
                                  const std::string& field, int64_t from, int64_t to) {
    backend::listrows::Builder rows;
    auto stmt = db.prepare("SELECT cls, oid, elem FROM \"a_" + className +
                           "\" WHERE id = ? AND field = ? AND pos >= ? AND pos < ? ORDER BY pos");
    stmt.bindAll({id, field, from, to});
    while (stmt.step()) {
        if (stmt.columnIsNull(2)) rows.pointer(stmt.columnTextView(0), stmt.columnTextView(1));
        else rows.element(stmt.columnTextView(2));
    }
    const auto bytes = rows.take().get_binary();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Every chunk of 32 positions of a list that has rows has its packed copy, which is exactly
// those rows, and no other chunk has one.
inline void expectPackedCopiesAreTheRows(backend::Database& db, const std::string& className) {
    const std::string rows = "\"a_" + className + "\"", packed = "\"p_" + className + "\"";
    auto chunks = db.prepare("SELECT id, field, pos >> 5 AS chunk FROM " + rows + " UNION SELECT id, field, chunk FROM " + packed);
    ASSERT_TRUE(chunks.valid()) << db.lastError();
    while (chunks.step()) {
        const std::string id = chunks.columnText(0), field = chunks.columnText(1);
        const int64_t chunk = chunks.columnInt(2);
        auto copy = db.prepare("SELECT packed FROM " + packed + " WHERE id = ? AND field = ? AND chunk = ?");
        copy.bindAll({id, field, chunk});
        ASSERT_TRUE(copy.step()) << "no copy of " << id << " " << field << " " << chunk;
        ASSERT_FALSE(copy.columnIsNull(0)) << id << " " << field << " " << chunk;
        const std::string expected = packedFromRows(db, className, id, field, chunk * 32, (chunk + 1) * 32);
        EXPECT_FALSE(expected.empty()) << "a copy of no rows: " << id << " " << field << " " << chunk;
        EXPECT_EQ(copy.columnTextView(0), std::string_view(expected)) << id << " " << field << " " << chunk;
    }
    EXPECT_EQ(chunks.failed(), false);
}

}  // namespace backendtest
