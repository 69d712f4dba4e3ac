// The record tables keep the fields the hot queries test in columns of their own beside the
// document: every write keeps them equal to what the document holds, and a store written in
// the older layout (document only, indexes on expressions over it) is brought over on open
// with its rows, order and answers unchanged.
#include <sqlite3.h>

#include <algorithm>
#include <mutex>

#include "platform/backend/service/records/RecordColumns.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Paths.h"
#include "tests/backend/BackendFixture.h"
#include "tests/backend/OldStoreLayout.h"
#include "tests/backend/WireJson.h"

namespace backendtest {
namespace {

using backend::Json;

// Gives the first column of the first row. A count(*) always yields one row and is never negative,
// so -1 can only mean that the statement returned no row.
int64_t count(backend::Database& db, const std::string& sql) {
    auto stmt = db.prepare(sql);
    return stmt.step() ? stmt.columnInt(0) : -1;
}

// The field columns the table has (checked by name: SQLite reads an unknown quoted name as text).
int64_t fieldColumns(backend::Database& db, const std::string& className) {
    // The dot is no wildcard in LIKE, so a name counts only when it starts with "f."; the column
    // holding the document itself does not.
    return count(db, "SELECT count(*) FROM pragma_table_info('c_" + className + "') WHERE name LIKE 'f.%'");
}

// Rows of `className` whose column of some field differs from the document's value (in value
// or in type); -1 when the check itself fails or the columns are missing.
int64_t rowsOutOfStep(backend::Database& db, const std::string& className) {
    const auto schema = servercode::appSchema();
    // Must come before the comparison below: a missing column's quoted name would be read as a
    // text, and the rows would be judged against that text instead of failing plainly.
    if (fieldColumns(db, className) != int64_t(schema->columnsOf(className).size())) return -1;
    std::string differs;
    // Builds one test per field, joined by OR, so a row counts once however many of its fields
    // differ. IS NOT treats two NULLs as equal, where <> would give NULL and let a row with one
    // NULL side slip through. json_extract gives NULL both for an absent field and for a JSON
    // null, so both ask for a NULL column.
    for (const auto& f : schema->columnsOf(className)) {
        const std::string expr = "json_extract(doc, '$." + f.path() + "')";
        // Comparing types as well is needed because SQLite finds 0 equal to 0.0: without typeof, a
        // column holding the integer 0 beside a document holding 0.0 would pass.
        differs += std::string(differs.empty() ? "" : " OR ") + "(" + f.column() + " IS NOT " + expr + " OR typeof(" +
                   f.column() + ") IS NOT typeof(" + expr + "))";
    }
    auto stmt = db.prepare("SELECT count(*) FROM \"c_" + className + "\" WHERE " + differs);
    return stmt.step() ? stmt.columnInt(0) : -1;
}

// One set of changes, used twice by the test: as the fields of a new record and as an update of an
// existing one. The name becomes part of the test's name.
struct ChangeCase {
    std::string name;
    Json changes;
};

std::vector<ChangeCase> changeCases() {
    // Another id than the base record's ch1, so the update really moves the channel.
    auto channel = pointer("TQChannel", "ch9");
    // The values are chosen against the base record of ColumnsFollowEveryWrite. There hotNum is 7,
    // so "increment" adds 3 to a stored integer on update, while the record created from the same
    // changes has no earlier value to add to. "big_integer" is 2^53 + 1, which a double cannot
    // hold: a column written by way of a double would end in 992 and differ from the document.
    return {{"set_int", {{"creatorGender", 1}}},
            {"set_bool", {{"isDel", true}}},
            {"set_float", {{"hotNum", 2.5}}},
            {"set_text", {{"creatorLocation", "上海"}}},
            {"set_escaped_text", {{"creatorLocation", "a\"b\\c\n\u0001"}}},
            {"set_null", {{"isSpecial", nullptr}}},
            {"set_object", {{"creatorLocation", {{"a", Json::array({1, "x", 2.5})}}}}},
            {"set_array", {{"isDel", Json::array({1, 2})}}},
            {"big_integer", {{"hotNum", int64_t(9007199254740993)}}},
            {"delete", {{"isDel", {{"__op", "Delete"}}}}},
            {"increment", {{"hotNum", {{"__op", "Increment"}, {"amount", 3}}}}},
            {"increment_absent", {{"creatorGender", {{"__op", "Delete"}}}, {"hotNum", {{"__op", "Increment"}, {"amount", 1.5}}}}},
            {"channel_pointer", {{"channel", channel}}},
            {"channel_without_id", {{"channel", {{"name", "x"}}}}},
            {"channel_list", {{"channel", Json::array({channel})}}},
            {"channel_deleted", {{"channel", {{"__op", "Delete"}}}}},
            {"likes_added", {{"likes", {{"__op", "AddUnique"}, {"objects", {pointer("_User", "u1")}}}}}},
            // Equal to the stored value in SQLite's comparison, of another type: still written.
            {"int_as_real", {{"creatorGender", 0.0}}},
            {"int_as_text", {{"creatorGender", "0"}}},
            {"real_as_int", {{"hotNum", 7.0}}},
            {"unchanged_fields", {{"creatorGender", 0}, {"activityContent", "x"}}}};
}

class RecordColumnsTest : public BackendTest, public ::testing::WithParamInterface<ChangeCase> {};

// Runs once for each row of changeCases, writing the change by both routes, create and update, and
// then comparing the columns with the documents in SQL.
TEST_P(RecordColumnsTest, ColumnsFollowEveryWrite) {
    auto svc = service();
    // The test works on the records and the database directly, not through a request, so it holds
    // the service's lock itself until it ends.
    std::lock_guard lock(svc->lock());
    auto& records = svc->records();
    // Starts the hot fields with plain values, so that an update has something to replace. The
    // cases "int_as_real" and "real_as_int" depend on the 0 and the 7 here: they write the same
    // number in another type.
    Json base{{"isDel", 0},        {"creatorGender", 0}, {"isSpecial", 0},         {"creatorLocation", "北京"},
              {"hotNum", 7},       {"likes", Json::array()}, {"channel", pointer("TQChannel", "ch1")}};
    auto made = records.create("TQActivity", base, 1000.0);
    // The description is read only when the assertion fails, which is when there is an error to
    // describe.
    ASSERT_FALSE(made.error) << made.error->description;
    // A record made with the change, and one changed after it was made.
    auto direct = records.create("TQActivity", GetParam().changes, 1001.0);
    // Operations such as Delete and Increment must also be accepted in a create, where there is no
    // stored value for them to act on.
    ASSERT_FALSE(direct.error) << direct.error->description;
    auto updated = records.update("TQActivity", made.value.objectId, GetParam().changes, 1002.0);
    ASSERT_FALSE(updated.error) << updated.error->description;
    // Guards the next check: over an empty table, zero rows out of step would prove nothing.
    EXPECT_GE(count(svc->db(), "SELECT count(*) FROM \"c_TQActivity\""), 2);
    EXPECT_EQ(rowsOutOfStep(svc->db(), "TQActivity"), 0);
}

// The index goes into the name along with the case's own name, which keeps the names apart even if
// two rows were called the same.
INSTANTIATE_TEST_SUITE_P(Changes, RecordColumnsTest, ::testing::ValuesIn(changeCases()),
                         [](const auto& info) { return testenv::caseName(info.index, info.param.name); });

// A store written in the older layout, with a signed-up user, activities whose stored order
// differs from their dates, likes and a comment.
class OldLayoutStoreTest : public BackendTest {
protected:
    // Fills a store through the present service, stops it, rewrites the tables into the older
    // layout over a plain SQLite connection and records the rows as the tests' baseline. The tests
    // then open that file again with the same config.
    void SetUp() override {
        BackendTest::SetUp();
        path = fnd::paths::join(env.root(), "older.sqlite");
        config = backend::serviceConfigFromSettings(path);
        config.serverCode = servercode::appServerCode();
        config.seedDir.clear();
        client = device("reader");
        auto [svc, error] = backend::Service::open(config);
        ASSERT_FALSE(error);
        auto made = svc->handle(client->makeRequest(
            "users.signUp", {{"fields", {{"username", "liker"}, {"password", "liker-password"}, {"nickname", "甲"}}}}));
        ASSERT_TRUE(made.ok()) << made.message;
        userId = made.body["record"]["objectId"];
        {
            std::lock_guard lock(svc->lock());
            auto& records = svc->records();
            for (int i = 0; i < 12; ++i) {
                Json likes = Json::array();
                // Activity i gets i likes, from someone0 up to someone(i-1), so the twelve
                // activities cover the empty list and hold 66 likes together.
                for (int n = 0; n < i; ++n) likes.push_back(pointer("_User", "someone" + std::to_string(n)));
                // Activities 3, 7 and 11 hold isDel as the boolean true and the others as the
                // number 0, so the older store has both forms in one field. Gender and channel
                // alternate with i: the odd ones have gender 1 and channel ch1.
                Json doc{{"activityContent", "第" + std::to_string(i) + "条"},
                         {"isDel", i % 4 == 3 ? Json(true) : Json(0)},
                         {"creatorGender", i % 2},
                         {"isSpecial", i % 3 == 0 ? 1 : 0},
                         {"creatorLocation", i % 2 ? "北京" : "上海"},
                         {"likes", likes},
                         {"likeNum", i},
                         {"hotNum", i},
                         {"creator", pointer("_User", "author")},
                         {"channel", pointer("TQChannel", "ch" + std::to_string(i % 2))}};
                // Newer dates first: the stored order is not the order by date.
                auto r = records.create("TQActivity", doc, 2000.0 - i);
                ASSERT_FALSE(r.error);
                stored.push_back(r.value.objectId);
                // The feed is what the test's query should find: odd activities that are not
                // deleted, which are 1, 5 and 9.
                if (i % 2 == 1 && i % 4 != 3) feed.insert(feed.begin(), r.value.objectId);
            }
            // Inserting at the front left 9, 5, 1. Dates fall as i grows (1999, 1995, 1991), so
            // newest first is 1, 5, 9.
            std::reverse(feed.begin(), feed.end());
            ASSERT_FALSE(records.create("TQComment", {{"activity", pointer("TQActivity", stored[0])}}, 3000.0).error);
        }
        // The service has to be done with the file before another connection rewrites its tables.
        svc->stop();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        for (const char* cls : {"TQActivity", "TQComment", "_User"}) {
            // Both helpers answer with a text that is empty on success, so comparing it prints
            // their message when a step fails.
            ASSERT_EQ(toWholeDocuments(db, cls), "") << cls;
            ASSERT_EQ(toOldLayout(db, cls), "") << cls;
        }
        sqlite3_close(db);
        // Taken after the rewrite, so the baseline is the older store itself and not the one the
        // service first wrote.
        before = rows();
    }

    // Reads the file by its path, in whichever layout it is, in a form that can be compared
    // between the two.
    std::string rows() { return storedRows(path, {"TQActivity", "TQComment", "_User"}); }

    // Keeps the answer's order, which the tests compare along with the ids.
    std::vector<std::string> ids(const backend::Answer& answer) {
        std::vector<std::string> out;
        for (const auto& r : answer.body["results"]) out.push_back(r["objectId"]);
        return out;
    }

    // The token is empty until a test has logged in and stored it.
    backend::Request asUser(std::string kind, Json body) {
        auto r = client->makeRequest(std::move(kind), std::move(body));
        r.sessionToken = token;
        return r;
    }

    std::string path, userId, token;
    backend::ServiceConfig config;
    std::shared_ptr<backend::Client> client;
    std::vector<std::string> stored, feed;  // every activity in stored order; the feed's, newest first
    std::string before;
};

TEST_F(OldLayoutStoreTest, OpensWithItsRowsAndGainsTheColumns) {
    {
        // Looked at before any service opens the file, since opening is what changes the layout.
        // Without this check the test could pass on a store that had never been in the older form.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(wholeDocumentSql(db, "TQActivity"), "doc") << "the fixture's store keeps its lists in the documents";
        sqlite3_close(db);
    }
    // The first open brings the store over; the second meets a store already brought over and must
    // leave it as it is.
    for (int open = 0; open < 2; ++open) {
        auto [svc, error] = backend::Service::open(config);
        ASSERT_FALSE(error) << error->description;
        {
            std::lock_guard lock(svc->lock());
            for (const char* cls : {"TQActivity", "TQComment", "_User"}) {
                EXPECT_EQ(fieldColumns(svc->db(), cls), int64_t(servercode::appSchema()->columnsOf(cls).size())) << cls;
                EXPECT_EQ(rowsOutOfStep(svc->db(), cls), 0) << cls;
            }
            // No index reads the document any more.
            EXPECT_EQ(count(svc->db(), "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql LIKE '%json_extract%'"), 0);
            // The likes moved into rows of their own (0 + 1 + ... + 11); each document keeps its
            // list's length in its place.
            EXPECT_EQ(count(svc->db(), "SELECT count(*) FROM \"a_TQActivity\" WHERE field = 'likes'"), 66);
            // Compares JSON texts: activity 3, with three like rows, must keep [3], and activity 0
            // must keep []. All twelve have to match.
            EXPECT_EQ(count(svc->db(), "SELECT count(*) FROM \"c_TQActivity\" AS c WHERE doc -> '$.likes' = (SELECT CASE n "
                                       "WHEN 0 THEN '[]' ELSE '[' || n || ']' END FROM (SELECT count(*) AS n FROM "
                                       "\"a_TQActivity\" AS a WHERE a.id = c.id AND a.field = 'likes'))"),
                      12);
        }
        svc->stop();
        // The baseline came from the older layout and this reading from the new one, so equality
        // shows that no value was lost between them.
        EXPECT_EQ(rows(), before) << "open " << open;
    }
}

TEST_F(OldLayoutStoreTest, AnswersAsBeforeAndTakesLikes) {
    auto [svc, error] = backend::Service::open(config);
    ASSERT_FALSE(error) << error->description;
    // The user signed up before the rewrite, so this also shows that the stored account still
    // works.
    auto login = svc->handle(client->makeRequest("users.logIn", {{"username", "liker"}, {"password", "liker-password"}}));
    ASSERT_TRUE(login.ok()) << login.message;
    token = login.body["sessionToken"];

    auto page = svc->handle(asUser("records.find", {{"className", "TQActivity"},
                                                    {"where", {{"isDel", 0}, {"creatorGender", 1}}},
                                                    {"order", "-createdAt"}}));
    ASSERT_TRUE(page.ok()) << page.message;
    EXPECT_EQ(ids(page), feed);
    // Without an order the answer must follow the stored order, which runs against the dates here.
    auto all = svc->handle(asUser("records.find", {{"className", "TQActivity"}}));
    ASSERT_TRUE(all.ok()) << all.message;
    EXPECT_EQ(ids(all), stored);
    auto comments = svc->handle(asUser("records.find", {{"className", "TQComment"},
                                                        {"where", {{"activity", pointer("TQActivity", stored[0])}}}}));
    ASSERT_TRUE(comments.ok());
    EXPECT_EQ(comments.body["results"].size(), 1u);

    // Like, then unlike: the document comes back as it was.
    const std::string id = stored[5];
    // Activity 5 starts with five likes and a hotNum of 5, is in ch1 and is not deleted.
    auto original = svc->handle(asUser("records.fetch", {{"className", "TQActivity"}, {"objectId", id}}));
    ASSERT_TRUE(original.ok());
    // Sends the list change and both counter steps in one save, with opposite signs for like and
    // unlike.
    auto toggle = [&](bool like) {
        int step = like ? 1 : -1;
        Json changes{{"likes", {{"__op", like ? "AddUnique" : "Remove"}, {"objects", {pointer("_User", userId)}}}},
                     {"likeNum", {{"__op", "Increment"}, {"amount", step}}},
                     {"hotNum", {{"__op", "Increment"}, {"amount", step}}}};
        return svc->handle(asUser("records.save", {{"className", "TQActivity"}, {"objectId", id}, {"changes", changes}}));
    };
    auto liked = toggle(true);
    ASSERT_TRUE(liked.ok()) << liked.message;
    EXPECT_EQ(liked.body["record"]["hotNum"], 6);
    auto read = svc->handle(asUser("records.fetch", {{"className", "TQActivity"}, {"objectId", id}}));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.body["record"]["likes"].size(), 6u);
    // The new like joins at the end, behind the five that were brought over from the document.
    EXPECT_EQ(read.body["record"]["likes"].back(), pointer("_User", userId));
    auto hottest = svc->handle(asUser("records.find", {{"className", "TQActivity"},
                                                       {"where", {{"channel", pointer("TQChannel", "ch1")}, {"isDel", 0}}},
                                                       {"order", "-hotNum"}, {"limit", 1}}));
    ASSERT_TRUE(hottest.ok());
    // Of ch1's activities that are not deleted, 1, 5 and 9 now have hotNum 1, 6 and 9, so 9 leads.
    EXPECT_EQ(ids(hottest), (std::vector<std::string>{stored[9]}));
    auto unliked = toggle(false);
    ASSERT_TRUE(unliked.ok()) << unliked.message;
    auto reread = svc->handle(asUser("records.fetch", {{"className", "TQActivity"}, {"objectId", id}}));
    ASSERT_TRUE(reread.ok());
    EXPECT_EQ(reread.body["record"]["updatedAt"], unliked.body["record"]["updatedAt"]);
    // Both writes move updatedAt, so it is set aside. The rest is compared as text because JSON
    // numbers 5 and 5.0 compare equal but print differently.
    Json back = reread.body["record"], was = original.body["record"];
    back.erase("updatedAt");
    was.erase("updatedAt");
    EXPECT_EQ(back.dump(), was.dump());
    {
        std::lock_guard lock(svc->lock());
        EXPECT_EQ(rowsOutOfStep(svc->db(), "TQActivity"), 0);
    }
    svc->stop();
}

}  // namespace
}  // namespace backendtest
