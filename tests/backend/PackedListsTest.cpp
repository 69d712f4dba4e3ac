// The packed copy each list kept aside has beside its totals: an include of the list reads it in
// place of the rows, so it must be the rows exactly whatever was done to the list, in stores
// written before it was kept too, and a copy that is not whole rows is never taken.
#include <sqlite3.h>

#include <map>

#include "platform/backend/service/records/RecordArrays.h"
#include "platform/backend/service/records/RecordStore.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Paths.h"
#include "tests/backend/BackendFixture.h"
#include "tests/backend/OldStoreLayout.h"
#include "tests/backend/PackedCopies.h"
#include "tests/backend/WireJson.h"

namespace backendtest {
namespace {

using backend::Json;


// Each activity's likes as a query including them answers them (users left as pointers).
std::map<std::string, Json> includedLikes(backend::RecordStore& store) {
    backend::QuerySpec query;
    query.className = "TQActivity";
    query.include = {"likes"};
    auto found = store.find(query);
    EXPECT_FALSE(found.error);
    std::vector<Json> wire;
    for (auto& r : found.value) wire.push_back(r.takeWire());
    auto shared = store.resolveIncludes(wire, query.include, [](const std::string&) { return false; });
    std::map<std::string, Json> out;
    for (auto& w : wire) out[w["objectId"].get<std::string>()] = shared.expanded(w).value("likes", Json());
    return out;
}

// Lists of every kind of element, hostile ids among them, long enough to leave their page.
std::vector<Json> likesLists() {
    Json odd = Json::array({pointer("_User", std::string("n\0l", 3)), pointer("我", "\xff\xfe"), "text", 7, nullptr,
                            Json{{"__type", "Pointer"}, {"className", "_User"}, {"objectId", 5}},
                            Json{{"objectId", "x"}, {"deep", Json::array({Json::array({Json::array()})})}},
                            pointer("_User", "12:3"), pointer("", ""), pointer("_User", "p5:_User")});
    Json many = Json::array();
    for (int n = 0; n < 400; ++n) many.push_back(pointer("_User", "liker\"" + std::to_string(n)));
    return {odd, many, Json::array({pointer("_User", "only")}), Json::array()};
}

struct StoreOnDisk {
    std::string path;
    backend::ServiceConfig config;
    std::map<std::string, Json> likes;  // each activity's, as made
};

// A store with one activity per list of likesLists, as stores were written before the packed
// copies were kept.
void writeOldStore(StoreOnDisk& store) {
    {
        auto [svc, error] = backend::Service::open(store.config);
        ASSERT_FALSE(error);
        std::lock_guard lock(svc->lock());
        for (const auto& list : likesLists()) {
            auto made = svc->records().create("TQActivity", {{"likes", list}, {"comments", Json::array({pointer("TQComment", "c")})}}, 1000.0);
            ASSERT_FALSE(made.error);
            store.likes[made.value.objectId] = made.value.fields["likes"];
        }
        svc->stop();
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(withoutPackedLists(db, "TQActivity"), "");
    sqlite3_close(db);
}

// A reader's view of such a store reads the rows; the writer opening it packs every list from
// its rows, in one go, and keeps the copies in step from then on.
TEST_F(BackendTest, StoreWithoutPackedListsIsReadAndGainsThemOnOpen) {
    StoreOnDisk old{fnd::paths::join(env.root(), "packed.sqlite"), {}, {}};
    old.config = backend::serviceConfigFromSettings(old.path);
    old.config.serverCode = servercode::appServerCode();
    old.config.seedDir.clear();
    writeOldStore(old);
    {
        auto [reader, error] = backend::Database::openReader(old.path);
        ASSERT_FALSE(error);
        backend::RecordStore store(*reader, {}, servercode::appSchema());
        EXPECT_EQ(includedLikes(store), old.likes);
        EXPECT_FALSE(reader->prepare("SELECT packed FROM \"p_TQActivity\"").valid());  // a reader cannot make them
    }
    auto [svc, error] = backend::Service::open(old.config);
    ASSERT_FALSE(error);
    std::lock_guard lock(svc->lock());
    expectPackedCopiesAreTheRows(svc->db(), "TQActivity");
    // The 400 likes in 13 chunks, the 10 and the 1 in one each; the empty list has none.
    auto copies = svc->db().prepare("SELECT count(*) FROM \"p_TQActivity\" WHERE field = 'likes' AND packed IS NOT NULL");
    ASSERT_TRUE(copies.step());
    EXPECT_EQ(copies.columnInt(0), 15);
    EXPECT_EQ(includedLikes(svc->records()), old.likes);
    // The triggers made again keep them: a like and an unlike of every list.
    for (auto& [id, likes] : old.likes) {
        for (const char* name : {"AddUnique", "Remove", "Add"}) {
            ASSERT_FALSE(svc->records().update("TQActivity", id, {{"likes", op(name, {pointer("_User", "new:1")})}}, 2000.0).error);
            expectPackedCopiesAreTheRows(svc->db(), "TQActivity");
        }
        likes.push_back(pointer("_User", "new:1"));
    }
    EXPECT_EQ(includedLikes(svc->records()), old.likes);
}

// Every way a list changes, in any place of the list: the copy is the rows after each.
TEST_F(BackendTest, PackedCopyIsTheRowsAfterEveryChange) {
    auto svc = service();
    std::lock_guard lock(svc->lock());
    auto& records = svc->records();
    auto made = records.create("TQActivity", {{"likes", likesLists()[0]}}, 1000.0);
    ASSERT_FALSE(made.error);
    const std::string id = made.value.objectId;
    const std::vector<Json> changes = {
        {{"likes", op("AddUnique", {pointer("_User", "a"), pointer("_User", "b")})}},
        {{"likes", op("Remove", {pointer("_User", "b")})}},                  // the last row
        {{"likes", op("Remove", {pointer("_User", std::string("n\0l", 3))})}},  // the first
        {{"likes", op("Remove", {pointer("_User", "12:3")})}},               // one between
        {{"likes", op("Add", {pointer("_User", "a"), pointer("_User", "a"), "x"})}},
        {{"likes", op("Remove", {pointer("_User", "a")})}},                  // every copy
        {{"likes", op("Remove", {"x", 7, nullptr})}},                       // in memory
        {{"likes", op("AddUnique", {Json{{"__type", "Object"}, {"className", "_User"}, {"objectId", "o"}}})}},
        {{"likes", likesLists()[1]}},                                       // replaced
        {{"likes", Json::array({pointer("_User", "one")})}},
        {{"likes", op("Remove", {pointer("_User", "one")})}},                // down to none
        {{"likes", op("Add", {pointer("_User", "back")})}},
        {{"likes", "not a list"}},
        {{"likes", likesLists()[0]}},
    };
    Json expected = made.value.fields["likes"];
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        auto saved = records.update("TQActivity", id, changes[i], 1001.0 + double(i));
        ASSERT_FALSE(saved.error) << saved.error->description;
        expectPackedCopiesAreTheRows(svc->db(), "TQActivity");
        EXPECT_EQ(includedLikes(records)[id], saved.value.fields["likes"]);
    }
    // Rows taken or changed by any statement (nothing does it today; the triggers keep the copy
    // all the same): a first row that reads as the last one, then a row changed in place.
    ASSERT_FALSE(records.update("TQActivity", id, {{"likes", Json::array({pointer("_User", "a"), 1, pointer("_User", "a")})}}, 3000.0).error);
    ASSERT_FALSE(svc->db().exec("DELETE FROM \"a_TQActivity\" WHERE id = ? AND pos = 0", {id}));
    expectPackedCopiesAreTheRows(svc->db(), "TQActivity");
    ASSERT_FALSE(svc->db().exec("INSERT INTO \"a_TQActivity\" (id, field, pos, cls, oid, elem) VALUES (?, 'likes', -1, "
                                "'_User', 'before', NULL)",
                                {id}));
    expectPackedCopiesAreTheRows(svc->db(), "TQActivity");
    ASSERT_FALSE(records.update("TQActivity", id, {{"likes", likesLists()[0]}}, 3001.0).error);
    ASSERT_FALSE(svc->db().exec("UPDATE \"a_TQActivity\" SET oid = 'changed' WHERE id = ? AND pos = (SELECT min(pos) FROM "
                                "\"a_TQActivity\" WHERE id = ? AND elem IS NULL)",
                                {id, id}));
    expectPackedCopiesAreTheRows(svc->db(), "TQActivity");
    ASSERT_FALSE(records.remove("TQActivity", id));
    for (const char* kept : {"l_", "p_"})
        EXPECT_FALSE(svc->db().prepare("SELECT 1 FROM \"" + std::string(kept) + "TQActivity\" WHERE id = '" + id + "'").step());
}

// A copy that is not the list's whole rows (none, cut short, another count, bytes that are not
// rows) is not taken: the rows are read. An unlike packs a missing copy again.
TEST_F(BackendTest, CopyThatIsNotWholeRowsIsNotTaken) {
    auto svc = service();
    std::lock_guard lock(svc->lock());
    auto& records = svc->records();
    auto made = records.create("TQActivity", {{"likes", likesLists()[0]}}, 1000.0);
    ASSERT_FALSE(made.error);
    const std::string id = made.value.objectId;
    const Json likes = made.value.fields["likes"];
    const std::string copy = "UPDATE \"p_TQActivity\" SET ", total = "UPDATE \"l_TQActivity\" SET ";
    const std::vector<std::string> spoiled = {
        copy + "packed = NULL",
        copy + "packed = substr(packed, 1, length(packed) - 1)",
        total + "n = n + 1",
        total + "n = 0",
        copy + "packed = CAST(packed || 'p' AS BLOB)",
        copy + "packed = CAST(packed || 'x1:a' AS BLOB)",
        copy + "packed = CAST('p99999999999:' AS BLOB)",
        copy + "packed = CAST('e-1:' AS BLOB)",
        copy + "packed = x''",
        "DELETE FROM \"p_TQActivity\"",
    };
    for (const auto& sql : spoiled) {
        SCOPED_TRACE(sql);
        {
            backend::Transaction tx(svc->db());
            ASSERT_FALSE(svc->db().exec(sql + " WHERE id = '" + id + "' AND field = 'likes'"));
            EXPECT_EQ(includedLikes(records)[id], likes);
        }  // rolled back
    }
    ASSERT_FALSE(svc->db().exec("UPDATE \"p_TQActivity\" SET packed = NULL WHERE id = ?", {id}));
    ASSERT_FALSE(records.update("TQActivity", id, {{"likes", op("Remove", {pointer("_User", "12:3")})}}, 2000.0).error);
    expectPackedCopiesAreTheRows(svc->db(), "TQActivity");
}

}  // namespace
}  // namespace backendtest
