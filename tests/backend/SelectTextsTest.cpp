// A store builds each shape of query's SELECT text once and binds the values of each call: the
// text kept must be the one built afresh for that call, whatever was asked before it.
#include <gtest/gtest.h>

#include "platform/backend/service/records/RecordArrays.h"
#include "platform/backend/service/records/RecordPlan.h"
#include "servercode/AppServerCode.h"
#include "tests/backend/WireJson.h"

namespace backendtest {
namespace {

using backend::Json;
using backend::QuerySpec;
using backend::SqlCondition;
using backend::recordcolumns::Columns;

struct SelectCase {
    std::string name;
    std::string className;
    Json where;
    std::vector<std::string> order;
    SqlCondition extra;
    bool arraysAside = false;
};

QuerySpec querySpec(const SelectCase& c, int64_t limit, int64_t skip) {
    QuerySpec q;
    q.className = c.className;
    q.where = c.where;
    q.order = c.order;
    q.limit = limit;
    q.skip = skip;
    return q;
}

// The text and values of `q` built afresh, as the store built them before it kept any.
SqlCondition afresh(const QuerySpec& q, const SqlCondition& extra, const Columns& columns, bool arraysAside) {
    auto [select, error] = backend::recordplan::selectStatement(q, extra, columns);
    EXPECT_FALSE(error);
    if (arraysAside) select.sql = backend::recordarrays::onRows(std::move(select.sql), *servercode::appSchema(), q.className);
    return select;
}

const Columns kActivityColumns{{"creatorGender", "\"f.creatorGender\""},
                               {"creatorLocation", "\"f.creatorLocation\""},
                               {"isDel", "\"f.isDel\""},
                               {"isSpecial", "\"f.isSpecial\""}};

SqlCondition onlyMine() { return {"\"f.isDel\" = ?", {int64_t{7}}}; }

// Shapes that differ in one thing only: each must get a text of its own.
std::vector<SelectCase> selectCases() {
    const Json feed{{"creatorGender", 1}, {"isDel", 0}};
    return {
        {"feed", "TQActivity", feed, {"-createdAt"}, {}, true},
        {"feed_lists_in_documents", "TQActivity", feed, {"-createdAt"}, {}, false},
        {"feed_ascending", "TQActivity", feed, {"createdAt"}, {}, true},
        {"feed_two_orders", "TQActivity", feed, {"-createdAt", "hotNum"}, {}, true},
        {"feed_stored_order", "TQActivity", feed, {}, {}, true},
        {"feed_with_extra", "TQActivity", feed, {"-createdAt"}, onlyMine(), true},
        {"feed_keys_swapped", "TQActivity", Json{{"isDel", 0}, {"creatorGender", 1}}, {"-createdAt"}, {}, true},
        {"feed_greater", "TQActivity", Json{{"creatorGender", {{"$gt", 1}}}, {"isDel", 0}}, {"-createdAt"}, {}, true},
        {"feed_in", "TQActivity", Json{{"creatorLocation", {{"$in", {"北京", "上海"}}}}}, {"-createdAt"}, {}, true},
        {"liked_by", "TQActivity", Json{{"likes", pointer("_User", "u1")}}, {"-createdAt"}, {}, true},
        {"liked_by_lists_in_documents", "TQActivity", Json{{"likes", pointer("_User", "u1")}}, {"-createdAt"}, {}, false},
        {"everything", "TQActivity", Json::object(), {}, {}, true},
        {"other_class", "TQChannel", feed, {"-createdAt"}, {}, false},
    };
}

TEST(SelectTextsTest, EachShapeGetsTheTextBuiltAfreshWithItsValues) {
    backend::recordplan::SelectTexts texts{servercode::appSchema()};
    const auto cases = selectCases();
    // Every shape twice, in turn, with other values the second time: a text kept for one
    // shape must never answer for another.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name + " round " + std::to_string(round));
            const auto q = querySpec(c, 5 + round, 10 * round);
            auto [got, error] = texts.statement(q, c.extra, kActivityColumns, c.arraysAside);
            ASSERT_FALSE(error) << error->description;
            const auto expected = afresh(q, c.extra, kActivityColumns, c.arraysAside);
            EXPECT_EQ(got.sql, expected.sql);
            EXPECT_EQ(got.params, expected.params);
        }
    }
}

TEST(SelectTextsTest, ValuesOfTheSameShapeAreBoundNotKeptInTheText) {
    backend::recordplan::SelectTexts texts{servercode::appSchema()};
    SelectCase c{"feed", "TQActivity", Json{{"creatorLocation", "北京"}}, {"-createdAt"}, {}, true};
    auto [first, e1] = texts.statement(querySpec(c, 5, 0), {}, kActivityColumns, true);
    c.where["creatorLocation"] = "上海";
    auto [second, e2] = texts.statement(querySpec(c, 20, 40), {}, kActivityColumns, true);
    ASSERT_FALSE(e1);
    ASSERT_FALSE(e2);
    EXPECT_EQ(first.sql, second.sql);
    const std::vector<backend::SqlValue> values{std::string("上海"), int64_t{20}, int64_t{40}};
    EXPECT_EQ(second.params, values);
}

// A class whose table gains field columns (an older store brought up to date) is read from
// them by the next query of a shape asked before.
TEST(SelectTextsTest, TextFollowsTheColumnsTheTableHas) {
    backend::recordplan::SelectTexts texts{servercode::appSchema()};
    const SelectCase c{"feed", "TQActivity", Json{{"creatorGender", 1}, {"isDel", 0}}, {"-createdAt"}, {}, true};
    const auto q = querySpec(c, 5, 0);
    const std::vector<Columns> layouts{{}, {{"isDel", "\"f.isDel\""}}, kActivityColumns, {}};
    for (size_t i = 0; i < layouts.size(); ++i) {
        SCOPED_TRACE("layout " + std::to_string(i));
        auto [got, error] = texts.statement(q, {}, layouts[i], true);
        ASSERT_FALSE(error);
        EXPECT_EQ(got.sql, afresh(q, {}, layouts[i], true).sql);
    }
    auto [withColumns, error] = texts.statement(q, {}, kActivityColumns, true);
    ASSERT_FALSE(error);
    EXPECT_NE(withColumns.sql.find("\"f.creatorGender\""), std::string::npos);
}

// A shape known to be good does not let a bad key of the same text through.
TEST(SelectTextsTest, BadKeysAreRefusedAfterAGoodShapeWasKept) {
    backend::recordplan::SelectTexts texts{servercode::appSchema()};
    const SelectCase good{"feed", "TQActivity", Json{{"isDel", 0}}, {"-createdAt", "hotNum"}, {}, true};
    ASSERT_FALSE(texts.statement(querySpec(good, 5, 0), {}, kActivityColumns, true).second);
    struct Bad {
        std::string name;
        Json where;
        std::vector<std::string> order;
    };
    const std::vector<Bad> bad{
        {"order_key_with_nul", Json{{"isDel", 0}}, {std::string("-createdAt\0hotNum", 17)}},
        {"order_key_quote", Json{{"isDel", 0}}, {"-createdAt\" DESC, (SELECT 1)"}},
        {"order_key_empty", Json{{"isDel", 0}}, {"-"}},
        {"where_key_quote", Json{{"isDel\" OR 1 OR \"", 0}}, {"-createdAt"}},
        {"where_unknown_operator", Json{{"isDel", {{"$where", "1"}}}}, {"-createdAt"}},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        SelectCase c{b.name, "TQActivity", b.where, b.order, {}, true};
        EXPECT_TRUE(texts.statement(querySpec(c, 5, 0), {}, kActivityColumns, true).second);
    }
}

// A caller asking more shapes than are kept still gets the right text for each.
TEST(SelectTextsTest, ManyShapesStayRight) {
    backend::recordplan::SelectTexts texts{servercode::appSchema()};
    for (int i = 0; i < 700; ++i) {
        SelectCase c{"shape", "TQActivity", Json{{"k" + std::to_string(i % 350), i}}, {"-createdAt"}, {}, i % 2 == 0};
        const auto q = querySpec(c, 5, i);
        auto [got, error] = texts.statement(q, {}, kActivityColumns, c.arraysAside);
        ASSERT_FALSE(error);
        const auto expected = afresh(q, {}, kActivityColumns, c.arraysAside);
        ASSERT_EQ(got.sql, expected.sql) << i;
        ASSERT_EQ(got.params, expected.params) << i;
    }
}

}  // namespace
}  // namespace backendtest
