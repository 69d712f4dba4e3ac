#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/foundation/Value.h"

namespace sqlite {

class Statement;

// The cursor of one query. Use it inside the block that made it; closing (or destroying) it
// hands the statement back for reuse. A failed query gives a cursor without rows.
class ResultSet {
public:
    ResultSet() = default;
    explicit ResultSet(std::shared_ptr<Statement> statement);
    ~ResultSet();
    ResultSet(ResultSet&& other) noexcept;
    ResultSet& operator=(ResultSet&& other) noexcept;
    ResultSet(const ResultSet&) = delete;
    ResultSet& operator=(const ResultSet&) = delete;

    bool next();
    void close();

    // Column by name: as text (empty for NULL), as integer (0 for NULL), as object
    // (integer, double, string, data for a blob, null).
    std::string stringForColumn(const std::string& name) const;
    int64_t longLongIntForColumn(const std::string& name) const;
    int intForColumn(const std::string& name) const { return static_cast<int>(longLongIntForColumn(name)); }
    fnd::Value objectForColumnName(const std::string& name) const;
    int64_t longLongIntForColumnIndex(int index) const;
    bool columnIsNull(const std::string& name) const;

    // Column by position, for rows read many at a time: the position of a name (-1 when absent
    // or off a row), found once and used for every row; text (empty for NULL); a blob's bytes
    // viewed in place, valid until the cursor moves (empty for NULL or another type).
    int columnIndexForName(const std::string& name) const { return indexOf(name); }
    std::string stringForColumnIndex(int index) const;
    std::span<const uint8_t> dataViewForColumnIndex(int index) const;

private:
    bool hasColumn(int index) const;
    int indexOf(const std::string& name) const;
    std::shared_ptr<Statement> statement_;
    bool hasRow_ = false;
};

}  // namespace sqlite
