// A list read as its rows gives back each row as written, whatever its texts hold, and is
// never taken for a marker nor for a value a client could store.
#include <gtest/gtest.h>

#include "platform/backend/protocol/SharedRecords.h"
#include "platform/backend/service/records/ListRows.h"

namespace backendtest {
namespace {

using backend::Json;
namespace listrows = backend::listrows;

TEST(ListRowsTest, RowsReadBackAsWritten) {
    struct Case {
        bool pointer;
        std::string className, objectId, text;
    };
    const std::vector<Case> cases = {
        {true, "_User", "u1", ""},
        {true, "", "", ""},
        {true, "_User", std::string("nul\0id", 6), ""},
        {false, "", "", R"({"__type":"Object","className":"_User","objectId":"x"})"},
        {false, "", "", ""},
        {true, "TQChannel", std::string(70000, 'x'), ""},
        {false, "", "", std::string("\0\1\2\xff", 4)},
        {true, "中文", "\"quoted\\", ""},
    };
    listrows::Builder builder;
    for (const auto& c : cases) {
        if (c.pointer) builder.pointer(c.className, c.objectId);
        else builder.element(c.text);
    }
    const Json value = builder.take();
    ASSERT_TRUE(listrows::isRows(value));
    EXPECT_FALSE(backend::SharedRecords::markerIndex(value));
    const auto rows = listrows::rows(value);
    ASSERT_EQ(rows.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].pointer, cases[i].pointer);
        EXPECT_EQ(rows[i].className, cases[i].className);
        EXPECT_EQ(rows[i].objectId, cases[i].objectId);
        EXPECT_EQ(rows[i].text, cases[i].text);
    }
    // The builder starts again empty.
    EXPECT_TRUE(listrows::rows(builder.take()).empty());
}

TEST(ListRowsTest, OnlyRowsAreRows) {
    const std::vector<Json> others = {backend::SharedRecords::marker(0), backend::SharedRecords::marker(3),
                                      Json::binary({1, 2}, 0), Json::array(), Json::array({1}), Json{{"bytes", Json::array()}},
                                      nullptr, "rows"};
    for (const auto& value : others) {
        EXPECT_FALSE(listrows::isRows(value)) << value.dump();
        EXPECT_TRUE(listrows::rows(value).empty());
    }
    // A value cut short gives the rows before the cut.
    listrows::Builder builder;
    builder.pointer("_User", "a");
    builder.pointer("_User", "b");
    Json value = builder.take();
    auto& bytes = value.get_binary();
    bytes.resize(bytes.size() - 1);
    const auto rows = listrows::rows(value);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].objectId, "a");
}

}  // namespace
}  // namespace backendtest
