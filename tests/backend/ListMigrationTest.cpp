// A store that keeps its lists in the documents (as stores were written before the lists had
// rows of their own) is brought over on open a batch of documents at a time: every list lands
// in its rows, whatever the number of batches. A document that cannot be read stops the open
// with an error naming the record, and the file is left as it was.
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/backend/service/records/RecordArrays.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Paths.h"
#include "tests/backend/BackendFixture.h"
#include "tests/backend/OldStoreLayout.h"
#include "tests/backend/PackedCopies.h"
#include "tests/backend/WireJson.h"

namespace backendtest {
namespace {

using backend::Json;
using backend::recordarrays::kBringOverBatch;

int64_t count(backend::Database& db, const std::string& sql) {
    auto stmt = db.prepare(sql);
    return stmt.step() ? stmt.columnInt(0) : -1;
}

// The lists of the i-th activity: empty, absent, of pointers, of every kind of element, or not
// a list at all.
Json activityFields(size_t i, size_t textBytes) {
    Json fields{{"activityContent", textBytes ? std::string(textBytes, char('a' + i % 26)) : "第" + std::to_string(i) + "条"},
                {"isDel", 0},
                {"likeNum", i % 5}};
    Json likes = Json::array();
    for (size_t n = 0; n < i % 5; ++n) likes.push_back(pointer("_User", "u" + std::to_string((i + n) % 17)));
    if (i % 11 == 0) {
        // no likes at all
    } else if (i % 13 == 0) {
        fields["likes"] = "not a list";
    } else {
        fields["likes"] = likes;
    }
    if (i % 7 == 0)
        fields["comments"] = Json::array({pointer("TQComment", "c" + std::to_string(i)), "text", 2.5, nullptr,
                                          Json{{"objectId", "x"}, {"n", 1}}, Json::array({1, pointer("_User", "u1")}),
                                          pointer("_User", "q\"uo\\te\n\u0001")});
    else if (i % 3 == 0)
        fields["comments"] = Json::array();
    return fields;
}

size_t listElements(const Json& fields) {
    size_t n = 0;
    for (const char* f : {"likes", "comments"})
        if (auto it = fields.find(f); it != fields.end() && it->is_array()) n += it->size();
    return n;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ListMigrationTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        path = fnd::paths::join(env.root(), "older.sqlite");
        config = backend::serviceConfigFromSettings(path);
        config.serverCode = servercode::appServerCode();
        config.seedDir.clear();
        config.limits.maxRecordBytes = 1 << 20;
        config.limits.maxStringBytes = 1 << 20;
    }

    // `activities` activities (and users following channels), their lists then put back into
    // the documents and the rows' tables dropped.
    void makeOlderStore(size_t activities, size_t textBytes = 0) {
        {
            auto [svc, error] = backend::Service::open(config);
            ASSERT_FALSE(error) << error->description;
            std::unique_lock lock(svc->lock());
            auto& records = svc->records();
            for (size_t i = 0; i < activities; ++i) {
                auto made = records.create("TQActivity", activityFields(i, textBytes), 1000.0 + double(i));
                ASSERT_FALSE(made.error) << made.error->description;
                expected[made.value.objectId] = made.value.fields;
                elements += listElements(made.value.fields);
                ids.push_back(made.value.objectId);
            }
            for (int i = 0; i < 5; ++i) {
                Json channels = Json::array();
                for (int n = 0; n < i; ++n) channels.push_back(pointer("TQChannel", "ch" + std::to_string(n)));
                auto made = records.create("_User", {{"username", "user" + std::to_string(i)}, {"followChannels", channels}}, 900.0);
                ASSERT_FALSE(made.error) << made.error->description;
                expected[made.value.objectId] = made.value.fields;
            }
            lock.unlock();
            svc->stop();
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        for (const char* cls : {"TQActivity", "_User"}) ASSERT_EQ(toWholeDocuments(db, cls), "") << cls;
        sqlite3_close(db);
        before = rows();
    }

    std::string rows() { return storedRows(path, {"TQActivity", "_User"}); }

    // The activity's stored document replaced by `text` (bytes as they are).
    void storeDocument(const std::string& id, const std::string& text) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE \"c_TQActivity\" SET doc = ? WHERE id = ?", -1, &stmt, nullptr), SQLITE_OK);
        sqlite3_bind_text(stmt, 1, text.data(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, id.data(), int(id.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }

    std::string storedDocument(const std::string& id) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT doc FROM \"c_TQActivity\" WHERE id = ?", -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, id.data(), int(id.size()), SQLITE_TRANSIENT);
        std::string out;
        if (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            out.assign(reinterpret_cast<const char*>(sqlite3_column_blob(stmt, 0)), size_t(sqlite3_column_bytes(stmt, 0)));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return out;
    }

    // Opens the store, which must bring every list over: the rows put back read as before,
    // each record reads as it was made, and the rows' copies agree with the rows.
    void expectBroughtOver() {
        auto [svc, error] = backend::Service::open(config);
        ASSERT_FALSE(error) << error->description;
        {
            std::lock_guard lock(svc->lock());
            EXPECT_EQ(count(svc->db(), "SELECT count(*) FROM \"a_TQActivity\""), int64_t(elements));
            // Each document keeps its list's length in its place.
            EXPECT_EQ(count(svc->db(), "SELECT count(*) FROM \"c_TQActivity\" AS c WHERE json_type(doc, '$.likes') = 'array' "
                                       "AND doc -> '$.likes' IS NOT (SELECT CASE n WHEN 0 THEN '[]' ELSE '[' || n || ']' END "
                                       "FROM (SELECT count(*) AS n FROM \"a_TQActivity\" AS a WHERE a.id = c.id AND "
                                       "a.field = 'likes'))"),
                      0);
            for (const auto& [id, fields] : expected) {
                auto cls = fields.contains("username") ? "_User" : "TQActivity";
                auto read = svc->records().get(cls, id);
                ASSERT_TRUE(read) << id;
                EXPECT_EQ(read->fields.dump(), fields.dump()) << id;
            }
            expectPackedCopiesAreTheRows(svc->db(), "TQActivity");
            expectPackedCopiesAreTheRows(svc->db(), "_User");
        }
        svc->stop();
        EXPECT_EQ(rows(), before);
    }

    std::string path;
    backend::ServiceConfig config;
    std::map<std::string, Json> expected;  // record id → its fields as made
    std::vector<std::string> ids;          // the activities in stored order
    size_t elements = 0;                   // the activities' list elements
    std::string before;
};

struct SizeCase {
    std::string name;
    size_t activities;
    size_t textBytes;  // of each activity's text; 0: a short one
};

class MigrationSizeTest : public ListMigrationTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(MigrationSizeTest, ListsMoveAsTheyWere) {
    makeOlderStore(GetParam().activities, GetParam().textBytes);
    ASSERT_EQ(count(*backend::Database::open(path).first, "SELECT count(*) FROM sqlite_master WHERE name = 'a_TQActivity'"), 0);
    expectBroughtOver();
}

INSTANTIATE_TEST_SUITE_P(
    Stores, MigrationSizeTest,
    ::testing::Values(SizeCase{"one_batch", kBringOverBatch, 0}, SizeCase{"batch_and_one", kBringOverBatch + 1, 0},
                      SizeCase{"several_batches", 3 * kBringOverBatch + 37, 0},
                      // More bytes than a batch holds, in fewer documents than a batch.
                      SizeCase{"batches_by_bytes", 40, 300 * 1024}),
    [](const auto& info) { return testenv::caseName(info.index, info.param.name); });

struct SpoiledCase {
    std::string name;
    std::string document;  // stored in place of one activity's
};

class MigrationRefusalTest : public ListMigrationTest, public ::testing::WithParamInterface<SpoiledCase> {};

TEST_P(MigrationRefusalTest, StopsAndChangesNothing) {
    makeOlderStore(2 * kBringOverBatch + 10);
    // In the second batch: the first is read (and, without the check first, written) before it.
    const std::string& spoiled = ids[kBringOverBatch + 5];
    const std::string original = storedDocument(spoiled);
    ASSERT_NE(original.find("likes"), std::string::npos);
    storeDocument(spoiled, GetParam().document);
    const std::string file = fileBytes(path);

    auto [svc, error] = backend::Service::open(config);
    EXPECT_FALSE(svc);
    ASSERT_TRUE(error);
    EXPECT_NE(error->description.find("TQActivity " + spoiled), std::string::npos) << error->description;
    EXPECT_NE(error->description.find("cannot be read"), std::string::npos) << error->description;
    EXPECT_EQ(fileBytes(path), file) << "the refused open wrote to the store";

    {
        // Moving the lists itself stops there, in its caller's transaction, which takes it all back.
        auto [db, opened] = backend::Database::open(path);
        ASSERT_FALSE(opened);
        {
            backend::Transaction tx(*db);
            ASSERT_TRUE(tx.began());
            auto moved = backend::recordarrays::bringOver(*db, *servercode::appSchema(), "TQActivity");
            ASSERT_TRUE(moved);
            EXPECT_NE(moved->description.find("TQActivity " + spoiled), std::string::npos) << moved->description;
        }
        EXPECT_EQ(count(*db, "SELECT count(*) FROM sqlite_master WHERE name = 'a_TQActivity'"), 0);
    }
    EXPECT_EQ(fileBytes(path), file);

    // The record mended, the store opens with every list.
    storeDocument(spoiled, original);
    expectBroughtOver();
}

INSTANTIATE_TEST_SUITE_P(
    Docs, MigrationRefusalTest,
    ::testing::Values(SpoiledCase{"not_json", "{\"likes\": [{\"__type\": \"Pointer\""},
                      SpoiledCase{"not_an_object", "[{\"likes\": [1, 2]}]"},
                      SpoiledCase{"a_number", "7"},
                      // Valid JSON to SQLite, which does not check the text's encoding.
                      SpoiledCase{"invalid_utf8", "{\"activityContent\": \"\xff\xfe\", \"likes\": [{\"__type\": \"Pointer\", "
                                                  "\"className\": \"_User\", \"objectId\": \"u1\"}]}"},
                      SpoiledCase{"empty", ""}),
    [](const auto& info) { return testenv::caseName(info.index, info.param.name); });

}  // namespace
}  // namespace backendtest
