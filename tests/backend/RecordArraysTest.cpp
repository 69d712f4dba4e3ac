// The lists kept one element a row beside the document (an activity's likes and comments):
// every change reads back as the same change made to the whole document, queries on the lists
// find what they found in whole documents, and the size limits count the whole record.
#include <sqlite3.h>

#include <mutex>
#include <set>
#include <thread>

#include "platform/backend/service/records/FieldOps.h"
#include "platform/backend/service/records/QueryCompiler.h"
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

int64_t count(backend::Database& db, const std::string& sql, const std::vector<backend::SqlValue>& params = {}) {
    auto stmt = db.prepare(sql);
    stmt.bindAll(params);
    return stmt.step() ? stmt.columnInt(0) : -1;
}


// A list of every kind of element the rows keep: plain pointers, pointers in another form,
// texts, numbers, objects with and without an id, a nested list, texts that need escapes.
Json mixedList() {
    return Json::array({pointer("_User", "u1"),
                        "u1",
                        2,
                        2.5,
                        nullptr,
                        true,
                        Json{{"objectId", "u2"}, {"n", 1}},
                        Json::array({1, pointer("_User", "u3")}),
                        pointer("_User", "q\"uo\\te\n\u0001"),
                        Json{{"className", "_User"}, {"objectId", "u4"}, {"__type", "Pointer"}},
                        pointer("_User", "u5")});
}

// `count` pointers to users over `distinct` ids (u0, u1, ... again and again).
Json manyPointers(int count, int distinct) {
    Json out = Json::array();
    for (int i = 0; i < count; ++i) out.push_back(pointer("_User", "u" + std::to_string(i % distinct)));
    return out;
}

struct ListCase {
    std::string name;
    Json start;    // the record's fields when made
    Json changes;  // one save
};

std::vector<ListCase> listCases() {
    const Json base{{"activityContent", "x"}, {"likes", Json::array({pointer("_User", "u1"), pointer("_User", "u2")})},
                    {"likeNum", 2}};
    const Json mixed{{"likes", mixedList()}, {"comments", Json::array({pointer("TQComment", "c1")})}};
    return {{"add_unique_new", base, {{"likes", op("AddUnique", {pointer("_User", "u3")})}}},
            {"add_unique_present", base, {{"likes", op("AddUnique", {pointer("_User", "u2")})}}},
            {"add_unique_twice", base, {{"likes", op("AddUnique", {pointer("_User", "u9"), pointer("_User", "u9")})}}},
            {"add_duplicate", base, {{"likes", op("Add", {pointer("_User", "u1"), "text"})}}},
            {"remove_present", base, {{"likes", op("Remove", {pointer("_User", "u1")})}}},
            {"remove_absent", base, {{"likes", op("Remove", {pointer("_User", "zz")})}}},
            {"remove_after_add", base, {{"likes", {{"__op", "Batch"}, {"ops", {op("Add", {pointer("_User", "u7")}), op("Remove", {pointer("_User", "u1")})}}}}}},
            {"remove_full_object", base, {{"likes", op("Remove", {Json{{"__type", "Object"}, {"className", "_User"}, {"objectId", "u2"}, {"nickname", "b"}}})}}},
            {"remove_other_forms", mixed, {{"likes", op("Remove", {pointer("_User", "u4"), pointer("_User", "q\"uo\\te\n\u0001")})}}},
            {"remove_values", mixed, {{"likes", op("Remove", {"u1", 2, 2.5, nullptr, Json{{"objectId", "u2"}, {"n", 1}}})}}},
            {"add_to_mixed", mixed, {{"likes", op("AddUnique", {2.0, pointer("_User", "u5"), pointer("_User", "u6")})}}},
            {"add_to_absent", {{"activityContent", "x"}}, {{"likes", op("AddUnique", {pointer("_User", "u1")})}}},
            {"remove_from_absent", {{"activityContent", "x"}}, {{"likes", op("Remove", {pointer("_User", "u1")})}}},
            {"add_to_null", {{"likes", nullptr}}, {{"comments", op("Add", {pointer("TQComment", "c2")})}, {"likes", op("Add", {1})}}},
            {"set_list", base, {{"likes", Json::array({pointer("_User", "u8"), 3})}}},
            {"set_empty", base, {{"likes", Json::array()}}},
            {"set_text", base, {{"likes", "not a list"}}},
            {"set_object", base, {{"likes", Json{{"a", pointer("_User", "u1")}}}}},
            {"delete", base, {{"likes", {{"__op", "Delete"}}}}},
            {"list_from_text", {{"likes", "text"}}, {{"likes", Json::array({pointer("_User", "u1")})}}},
            {"other_field_only", mixed, {{"likeNum", {{"__op", "Increment"}, {"amount", 1}}}}},
            // Made on the rows alone, and the hostile forms that must not be.
            {"add_unique_full_object", base, {{"likes", op("AddUnique", {Json{{"__type", "Object"}, {"className", "_User"}, {"objectId", "u1"}, {"nickname", "a"}}, Json{{"__type", "Object"}, {"className", "_User"}, {"objectId", "u8"}, {"nickname", "b"}}})}}},
            {"add_unique_not_pointers", mixed, {{"likes", op("AddUnique", {"u1", 3, Json{{"objectId", "u1"}}, Json{{"__type", "Pointer"}, {"className", "_User"}, {"objectId", 5}}})}}},
            {"add_unique_many_repeats", base, {{"likes", op("AddUnique", manyPointers(3000, 40))}}},
            {"add_unique_escaped_ids", base, {{"likes", op("AddUnique", {pointer("_User", std::string("n\0l\"\\\n\u0001", 7)), pointer("我", "é")})}}},
            {"add_unique_nothing", base, {{"likes", op("AddUnique", Json::array())}}},
            {"add_after_a_number", {{"likes", Json::array({5})}}, {{"likes", op("AddUnique", {pointer("_User", "u1")})}}},
            {"remove_every_copy", {{"likes", Json::array({pointer("_User", "u1"), pointer("_User", "u2"), pointer("_User", "u1"), pointer("_User", "u1")})}}, {{"likes", op("Remove", {pointer("_User", "u1"), pointer("_User", "u1")})}}},
            {"remove_with_a_text", base, {{"likes", op("Remove", {pointer("_User", "u1"), "u2"})}}},
            {"remove_other_class", base, {{"likes", op("Remove", {pointer("TQComment", "u1")})}}},
            {"remove_many_absent", base, {{"likes", op("Remove", manyPointers(3000, 3000))}}},
            {"both_lists_and_counter", base, {{"likes", op("AddUnique", {pointer("_User", "u3")})}, {"comments", op("Add", {pointer("TQComment", "c1"), pointer("TQComment", "c1")})}, {"likeNum", {{"__op", "Increment"}, {"amount", 1}}}}},
            {"text_kept_other_change", {{"likes", "text"}}, {{"activityContent", "y"}}},
            // Texts, made on the rows alone as pointers are: equal only to the same text.
            {"add_unique_texts", mixed, {{"likes", op("AddUnique", {"u1", "u9", "u9", "2", "", "null", "{\"__type\":\"Pointer\",\"className\":\"_User\",\"objectId\":\"u5\"}"})}}},
            {"add_unique_escaped_texts", {{"likes", Json::array({"q\"uo\\te\n\u0001", "我"})}}, {{"likes", op("AddUnique", {"q\"uo\\te\n\u0001", std::string("n\0l", 3), "我", "é", "\u00e9"})}}},
            {"add_unique_texts_and_pointers", base, {{"likes", op("AddUnique", {"u1", pointer("_User", "u1"), "u1", pointer("_User", "u3"), "u3"})}}},
            {"add_texts_again", {{"likes", Json::array({"a", "b"})}}, {{"likes", op("Add", {"a", "a", pointer("_User", "a")})}}},
            {"add_text_to_absent", {{"activityContent", "x"}}, {{"likes", op("AddUnique", {"u1"})}}},
            {"remove_texts", mixed, {{"likes", op("Remove", {"u1", "u5", "2", "true"})}}},
            {"remove_every_copy_of_a_text", {{"likes", Json::array({"a", pointer("_User", "a"), "a", "b", "a"})}}, {{"likes", op("Remove", {"a", "a"})}}},
            {"remove_text_and_pointer", mixed, {{"likes", op("Remove", {"u1", pointer("_User", "u5")})}}}};
}

class RecordListsTest : public BackendTest, public ::testing::WithParamInterface<ListCase> {};

// The store's answer and the record read again are the change made in memory to the whole
// document; the document holds the list's length in its place.
TEST_P(RecordListsTest, ReadsAsWhole) {
    auto svc = service();
    std::lock_guard lock(svc->lock());
    auto& records = svc->records();
    ASSERT_TRUE(backend::recordarrays::present(svc->db(), svc->records().schema(), "TQActivity"));
    Json expected = Json::object();
    for (auto it = GetParam().start.begin(); it != GetParam().start.end(); ++it)
        ASSERT_FALSE(backend::fieldops::apply(expected, it.key(), it.value()));
    auto made = records.create("TQActivity", GetParam().start, 1000.0);
    ASSERT_FALSE(made.error) << made.error->description;
    EXPECT_EQ(made.value.fields.dump(), expected.dump());
    for (auto it = GetParam().changes.begin(); it != GetParam().changes.end(); ++it)
        ASSERT_FALSE(backend::fieldops::apply(expected, it.key(), it.value()));

    auto saved = records.update("TQActivity", made.value.objectId, GetParam().changes, 1001.0);
    ASSERT_FALSE(saved.error) << saved.error->description;
    EXPECT_EQ(saved.value.fields.dump(), expected.dump());
    auto again = records.get("TQActivity", made.value.objectId);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->fields.dump(), expected.dump());

    for (const char* field : {"likes", "comments"}) {
        const int64_t rows = count(svc->db(), "SELECT count(*) FROM \"a_TQActivity\" WHERE id = ? AND field = ?",
                                   {made.value.objectId, std::string(field)});
        auto stored = svc->db().prepare("SELECT json_extract(doc, '$." + std::string(field) + "') FROM \"c_TQActivity\" WHERE id = ?");
        stored.bind(1, made.value.objectId);
        ASSERT_TRUE(stored.step());
        auto it = expected.find(field);
        // The totals kept for the size limits are the list's length and the length of its text.
        auto totals = backend::recordarrays::totals(svc->db(), svc->records().schema(), "TQActivity", made.value.objectId)[field];
        if (it != expected.end() && it->is_array()) {
            EXPECT_EQ(rows, int64_t(it->size())) << field;
            EXPECT_EQ(stored.columnText(0), it->empty() ? "[]" : "[" + std::to_string(it->size()) + "]") << field;
            EXPECT_EQ(totals.n, int64_t(it->size())) << field;
            EXPECT_EQ(totals.textBytes(), int64_t(it->dump().size())) << field;
        } else {
            EXPECT_EQ(rows, 0) << field;
            EXPECT_EQ(totals.n, 0) << field;
        }
    }
    expectPackedCopiesAreTheRows(svc->db(), "TQActivity");
}

INSTANTIATE_TEST_SUITE_P(Changes, RecordListsTest, ::testing::ValuesIn(listCases()),
                         [](const auto& info) { return testenv::caseName(info.index, info.param.name); });

// A list element that is a text makes a whole document's pointer condition fail ("malformed
// JSON": the text is read as JSON), so the lists compared below hold none.
Json withoutTexts(Json list) {
    Json out = Json::array();
    for (auto& e : list)
        if (!e.is_string()) out.push_back(std::move(e));
    return out;
}

// Records with lists of every shape, kept in the store and, as whole documents, in a table of
// the test's own; each condition finds the same records in both.
class ListQueryTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        svc = service();
        std::lock_guard lock(svc->lock());
        auto& records = svc->records();
        const std::vector<Json> lists{Json::array(),
                                      Json::array({pointer("_User", "u1")}),
                                      Json::array({pointer("_User", "u2"), pointer("_User", "u1")}),
                                      Json(),
                                      Json(7),
                                      Json{{"a", Json{{"objectId", "u1"}}}},
                                      Json::array({Json{{"objectId", "u1"}}, 3}),
                                      Json::array({3, 4.5, true, nullptr, Json::array({1})}),
                                      withoutTexts(mixedList()),
                                      Json::array({pointer("_User", "u2")})};
        svc->db().exec("CREATE TEMP TABLE whole (id TEXT, doc TEXT)");
        int n = 0;
        for (const auto& list : lists) {
            Json fields{{"n", n++}, {"isDel", 0}};
            if (!list.is_null()) fields["likes"] = list;
            if (n % 2) fields["comments"] = Json::array({pointer("TQComment", "c" + std::to_string(n))});
            auto made = records.create("TQActivity", fields, 1000.0 + n);
            ASSERT_FALSE(made.error);
            svc->db().exec("INSERT INTO whole VALUES (?, ?)", {made.value.objectId, made.value.fields.dump()});
        }
    }

    std::vector<std::string> fromStore(const Json& where, const std::vector<std::string>& order) {
        backend::QuerySpec q;
        q.className = "TQActivity";
        q.where = where;
        q.order = order;
        q.order.push_back("n");
        auto found = svc->records().find(q);
        EXPECT_FALSE(found.error) << (found.error ? found.error->description : "");
        std::vector<std::string> out;
        for (const auto& r : found.value) out.push_back(r.objectId);
        return out;
    }

    std::vector<std::string> fromWhole(const Json& where, const std::vector<std::string>& order) {
        auto [cond, error] = backend::QueryCompiler::compileWhere(where);
        EXPECT_FALSE(error);
        auto orderBy = order;
        orderBy.push_back("n");
        auto sql = "SELECT id FROM whole WHERE " + cond.sql + " ORDER BY " + backend::QueryCompiler::compileOrder(orderBy).first;
        auto stmt = svc->db().prepare(sql);
        EXPECT_TRUE(stmt.valid()) << sql;
        stmt.bindAll(cond.params);
        std::vector<std::string> out;
        while (stmt.step()) out.push_back(stmt.columnText(0));
        EXPECT_FALSE(stmt.failed()) << sql;
        return out;
    }

    std::shared_ptr<backend::Service> svc;
};

TEST_F(ListQueryTest, ConditionsFindWhatWholeDocumentsGave) {
    const std::vector<Json> conditions{
        {{"likes", {{"$all", {pointer("_User", "u1")}}}}},
        {{"likes", {{"$all", {pointer("_User", "u1"), pointer("_User", "u2")}}}}},
        {{"likes", {{"$not", {{"$all", {pointer("_User", "u1")}}}}}}},
        {{"likes", {{"$all", {3}}}}},
        {{"likes", {{"$all", {true}}}}},
        {{"likes", {{"$exists", true}}}},
        {{"likes", {{"$exists", false}}}},
        {{"likes", pointer("_User", "u1")}},
        {{"likes", "u1"}},
        {{"likes", {{"$ne", "u1"}}}},
        {{"likes", {{"$in", {"u1", "x"}}}}},
        {{"likes", {{"$gt", "["}}}},
        {{"likes", nullptr}},
        {{"comments", {{"$all", {pointer("TQComment", "c3")}}}}, {"likes", {{"$exists", true}}}},
        {{"comments", {{"$exists", false}}}, {"isDel", 0}},
    };
    std::lock_guard lock(svc->lock());
    for (const auto& where : conditions) {
        for (const auto& order : std::vector<std::vector<std::string>>{{}, {"-likes"}}) {
            auto whole = fromWhole(where, order);
            EXPECT_EQ(fromStore(where, order), whole) << where.dump() << " order " << order.size();
        }
    }
    // At least one condition finds something, and not everything.
    EXPECT_EQ(fromStore(conditions[0], {}).size(), 5u);
}

// The lists kept aside are bound by their number of entries, not by the record's size: a list
// far longer than a record may be is kept, made whole or grown by a row. One entry past the
// list's own limit is refused and nothing changes; a request's own list keeps the request's.
TEST_F(BackendTest, ListsAreBoundByTheirEntriesNotTheRecordSize) {
    auto svc = service();
    std::lock_guard lock(svc->lock());
    Json fields{{"activityContent", "限"}, {"likes", mixedList()}, {"comments", Json::array({pointer("TQComment", "c\t1")})}};
    Json document = fields;
    document["likes"] = Json::array({mixedList().size()});
    document["comments"] = Json::array({1});
    for (const Json& added : {pointer("_User", "é\"9"), Json("é\"9\n\u0001")}) {
        SCOPED_TRACE(added.dump());
        backend::ServiceLimits limits;
        limits.maxRecordBytes = int64_t(document.dump().size());
        ASSERT_GT(int64_t(fields.dump().size()), limits.maxRecordBytes);
        limits.maxArrayElements = 2;
        limits.maxListEntries = int64_t(mixedList().size()) + 1;
        backend::RecordStore store(svc->db(), limits, servercode::appSchema());
        auto made = store.create("TQActivity", fields, 1000.0);
        ASSERT_FALSE(made.error) << made.error->description;
        auto saved = store.update("TQActivity", made.value.objectId, {{"likes", op("Add", {added})}}, 1001.0);
        ASSERT_FALSE(saved.error) << saved.error->description;
        const Json full = store.get("TQActivity", made.value.objectId)->fields;
        EXPECT_EQ(full["likes"].size(), mixedList().size() + 1);

        // One entry more, by a row or by the list in memory, is refused and changes nothing.
        for (const Json& change : {op("AddUnique", {"one more"}), Json{{"__op", "Batch"}, {"ops", {op("Add", {"one more"})}}}}) {
            auto refused = store.update("TQActivity", made.value.objectId, {{"likes", change}}, 1002.0);
            ASSERT_TRUE(refused.error) << change.dump();
            EXPECT_EQ(refused.error->code, backend::errc::kObjectTooLarge);
            EXPECT_EQ(store.get("TQActivity", made.value.objectId)->fields.dump(), full.dump());
        }
        // A request's own list past the request's limit.
        auto tooMany = store.update("TQActivity", made.value.objectId, {{"comments", op("Add", {"a", "b", "c"})}}, 1002.0);
        ASSERT_TRUE(tooMany.error);
        EXPECT_EQ(tooMany.error->code, backend::errc::kObjectTooLarge);
        // The document itself still within the record's size.
        auto tooLong = store.update("TQActivity", made.value.objectId, {{"activityContent", "限限"}}, 1002.0);
        ASSERT_TRUE(tooLong.error);
        EXPECT_EQ(tooLong.error->code, backend::errc::kObjectTooLarge);
        EXPECT_EQ(store.get("TQActivity", made.value.objectId)->fields.dump(), full.dump());
        // A new record with a list past its limit is refused too.
        limits.maxListEntries = int64_t(mixedList().size()) - 1;
        backend::RecordStore few(svc->db(), limits, servercode::appSchema());
        auto refused = few.create("TQActivity", fields, 1000.0);
        ASSERT_TRUE(refused.error);
        EXPECT_EQ(refused.error->code, backend::errc::kObjectTooLarge);
    }

    // A text past the longest a value may be is refused before anything is written.
    backend::ServiceLimits limits;
    limits.maxStringBytes = 8;
    backend::RecordStore shortTexts(svc->db(), limits, servercode::appSchema());
    auto made = shortTexts.create("TQActivity", {{"likes", Json::array({"12345678"})}}, 1000.0);
    ASSERT_FALSE(made.error) << made.error->description;
    for (const char* name : {"Add", "AddUnique"}) {
        auto refused = shortTexts.update("TQActivity", made.value.objectId, {{"likes", op(name, {"ok", "123456789"})}}, 1001.0);
        ASSERT_TRUE(refused.error) << name;
        EXPECT_EQ(refused.error->code, backend::errc::kObjectTooLarge) << name;
    }
    EXPECT_EQ(shortTexts.get("TQActivity", made.value.objectId)->fields["likes"], Json::array({"12345678"}));
    auto removed = shortTexts.update("TQActivity", made.value.objectId, {{"likes", op("Remove", {"123456789", "12345678"})}}, 1002.0);
    ASSERT_FALSE(removed.error) << removed.error->description;
    EXPECT_EQ(shortTexts.get("TQActivity", made.value.objectId)->fields["likes"], Json::array());
}

// Users liking and unliking one activity through the service, as the app's devices do.
class LikeToggleTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        svc = service();
        client = device("liker");
        for (int i = 0; i < 4; ++i) {
            auto made = svc->handle(client->makeRequest(
                "users.signUp", {{"fields", {{"username", "liker" + std::to_string(i)}, {"password", "liker-password"}}}}));
            ASSERT_TRUE(made.ok()) << made.message;
            users.emplace_back(made.body["record"]["objectId"], made.body["sessionToken"]);
        }
        std::lock_guard lock(svc->lock());
        auto made = svc->records().create("TQActivity", {{"activityContent", "x"}, {"likes", mixedList()},
                                                          {"comments", Json::array({pointer("TQComment", "c1")})},
                                                          {"likeNum", 0}, {"hotNum", 0}, {"isDel", 0},
                                                          {"creator", pointer("_User", users[3].first)}},
                                          1000.0);
        ASSERT_FALSE(made.error);
        id = made.value.objectId;
    }

    backend::Answer toggle(size_t user, const char* name, int step) {
        Json changes{{"likes", op(name, {pointer("_User", users[user].first)})},
                     {"likeNum", {{"__op", "Increment"}, {"amount", step}}},
                     {"hotNum", {{"__op", "Increment"}, {"amount", step}}}};
        auto request = client->makeRequest("records.save", {{"className", "TQActivity"}, {"objectId", id}, {"changes", changes}});
        request.sessionToken = users[user].second;
        return svc->handle(request);
    }

    Json stored() {
        std::lock_guard lock(svc->lock());
        return svc->records().get("TQActivity", id)->fields;
    }

    std::shared_ptr<backend::Service> svc;
    std::shared_ptr<backend::Client> client;
    std::vector<std::pair<std::string, std::string>> users;  // id, session token
    std::string id;
};

// The answer carries what the device takes from it (id, dates, the counters' stored sums) and
// not the long lists, which a like would otherwise read whole; the stored lists are exact.
TEST_F(LikeToggleTest, AnswerLeavesOutTheListsAndTheLikeIsStored) {
    auto liked = toggle(0, "AddUnique", 1);
    ASSERT_TRUE(liked.ok()) << liked.message;
    const Json& record = liked.body["record"];
    EXPECT_FALSE(record.contains("likes"));
    EXPECT_FALSE(record.contains("comments"));
    Json expected = backend::fieldops::storedForm(mixedList());
    expected.push_back(pointer("_User", users[0].first));
    EXPECT_EQ(record["objectId"], id);
    // What is counted is what the lists hold: the likes, and one comment.
    EXPECT_EQ(record["likeNum"], expected.size());
    EXPECT_EQ(record["hotNum"], expected.size() + 1);
    EXPECT_EQ(record["activityContent"], "x");
    EXPECT_GT(record["updatedAt"].get<double>(), record["createdAt"].get<double>());

    EXPECT_EQ(stored()["likes"], expected);
    ASSERT_TRUE(toggle(0, "AddUnique", 1).ok());  // again: no second copy
    EXPECT_EQ(stored()["likes"], expected);
    ASSERT_TRUE(toggle(0, "Remove", -1).ok());
    EXPECT_EQ(stored()["likes"], backend::fieldops::storedForm(mixedList()));
    EXPECT_EQ(stored()["comments"], Json::array({pointer("TQComment", "c1")}));
    // A like of another user than the caller is still refused, and changes nothing.
    auto request = client->makeRequest("records.save", {{"className", "TQActivity"}, {"objectId", id},
                                                        {"changes", {{"likes", op("AddUnique", {pointer("_User", users[1].first)})}}}});
    request.sessionToken = users[0].second;
    EXPECT_FALSE(svc->handle(request).ok());
    EXPECT_EQ(stored()["likes"], backend::fieldops::storedForm(mixedList()));
}

// Likes, repeated likes and unlikes of several users at once: each user is in the list once
// or not at all, as his last operation left it, and the totals count the rows.
TEST_F(LikeToggleTest, ConcurrentTogglesKeepOneCopyPerUser) {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (size_t u = 0; u < users.size(); ++u)
        for (int copy = 0; copy < 2; ++copy)
            threads.emplace_back([&, u] {
                for (int round = 0; round < 15; ++round) {
                    // Every user ends on a like; users 0 and 2 remove it again at the end.
                    if (!toggle(u, "AddUnique", 1).ok() || !toggle(u, "AddUnique", 1).ok()) ++failures;
                    if (round < 14 && !toggle(u, "Remove", -1).ok()) ++failures;
                }
            });
    for (auto& t : threads) t.join();
    ASSERT_EQ(failures.load(), 0);
    ASSERT_TRUE(toggle(0, "Remove", -1).ok());
    ASSERT_TRUE(toggle(2, "Remove", -1).ok());
    Json expected = backend::fieldops::storedForm(mixedList());
    for (size_t u : {1, 3}) expected.push_back(pointer("_User", users[u].first));
    Json likes = stored()["likes"];
    std::multiset<std::string> got, want;
    for (const auto& e : likes) got.insert(e.dump());
    for (const auto& e : expected) want.insert(e.dump());
    EXPECT_EQ(got, want);
    std::lock_guard lock(svc->lock());
    auto totals = backend::recordarrays::totals(svc->db(), svc->records().schema(), "TQActivity", id)["likes"];
    EXPECT_EQ(totals.n, int64_t(expected.size()));
    EXPECT_EQ(totals.textBytes(), int64_t(likes.dump().size()));
}

// A list operation on a field that holds no list is refused as in memory; nothing changes.
TEST_F(LikeToggleTest, ListOperationOnTextIsRefused) {
    {
        std::lock_guard lock(svc->lock());
        ASSERT_FALSE(svc->records().update("TQActivity", id, {{"likes", "text"}}, 1001.0).error);
    }
    Json before = stored();
    // The creator's own like reaches the store; a plain add of a like is no like at all.
    const std::vector<std::pair<const char*, int64_t>> cases = {
        {"AddUnique", backend::errc::kIncorrectType},
        {"Add", backend::errc::kOperationForbidden},
        {"Remove", backend::errc::kIncorrectType},
    };
    for (const auto& [name, code] : cases) {
        auto answer = toggle(3, name, 1);
        EXPECT_FALSE(answer.ok()) << name;
        EXPECT_EQ(answer.code, code) << name;
        Json after = stored();
        EXPECT_EQ(after.dump(), before.dump()) << name;
    }
}

// A store written before the totals were kept gains them on open, counted from its rows, and
// its lists go on counting towards their limit.
TEST_F(BackendTest, StoreWithoutListTotalsGainsThemOnOpen) {
    const std::string path = fnd::paths::join(env.root(), "totals.sqlite");
    auto config = backend::serviceConfigFromSettings(path);
    config.serverCode = servercode::appServerCode();
    config.seedDir.clear();
    std::vector<std::pair<std::string, Json>> made;
    {
        auto [svc, error] = backend::Service::open(config);
        ASSERT_FALSE(error);
        std::lock_guard lock(svc->lock());
        for (int i = 0; i < 4; ++i) {
            Json likes = mixedList();
            for (int n = 0; n < i * 50; ++n) likes.push_back(pointer("_User", "someone\"" + std::to_string(n)));
            Json fields{{"likes", likes}, {"comments", i % 2 ? Json::array() : Json::array({pointer("TQComment", "c")})}};
            auto r = svc->records().create("TQActivity", fields, 1000.0 + i);
            ASSERT_FALSE(r.error);
            made.emplace_back(r.value.objectId, r.value.fields);
        }
        svc->stop();
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(withoutListTotals(db, "TQActivity"), "");
    sqlite3_close(db);

    auto [svc, error] = backend::Service::open(config);
    ASSERT_FALSE(error);
    std::lock_guard lock(svc->lock());
    for (const auto& [id, fields] : made) {
        auto totals = backend::recordarrays::totals(svc->db(), svc->records().schema(), "TQActivity", id);
        for (const char* field : {"likes", "comments"}) {
            EXPECT_EQ(totals[field].n, int64_t(fields[field].size())) << field;
            EXPECT_EQ(totals[field].textBytes(), int64_t(fields[field].dump().size())) << field;
        }
    }
    // A like past the list's limit by one is refused; at the limit it is kept.
    Json grown = made.back().second;
    ASSERT_FALSE(backend::fieldops::apply(grown, "likes", op("AddUnique", {pointer("_User", "new")})));
    backend::ServiceLimits limits;
    limits.maxListEntries = int64_t(grown["likes"].size()) - 1;
    backend::RecordStore tight(svc->db(), limits, servercode::appSchema());
    auto refused = tight.update("TQActivity", made.back().first, {{"likes", op("AddUnique", {pointer("_User", "new")})}}, 2000.0);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, backend::errc::kObjectTooLarge);
    limits.maxListEntries += 1;
    backend::RecordStore exact(svc->db(), limits, servercode::appSchema());
    auto kept = exact.update("TQActivity", made.back().first, {{"likes", op("AddUnique", {pointer("_User", "new")})}}, 2000.0);
    ASSERT_FALSE(kept.error) << kept.error->description;
    EXPECT_EQ(kept.value.fields.dump(), grown.dump());
}

// Totals gone while the service runs (the writer read them before, so its statement for them is
// kept): the lists are counted from their rows, and their limit still holds.
TEST_F(BackendTest, ListTotalsGoneWhileRunningAreCountedFromRows) {
    auto svc = service();
    std::lock_guard lock(svc->lock());
    Json likes = mixedList();
    auto made = svc->records().create("TQActivity", {{"likes", likes}}, 1000.0);
    ASSERT_FALSE(made.error);
    const std::string id = made.value.objectId;
    ASSERT_FALSE(svc->records().update("TQActivity", id, {{"likes", op("AddUnique", {pointer("_User", "a")})}}, 1001.0).error);
    ASSERT_EQ(withoutListTotals(svc->db().handle(), "TQActivity"), "");

    likes.push_back(pointer("_User", "a"));
    auto totals = backend::recordarrays::totals(svc->db(), svc->records().schema(), "TQActivity", id)["likes"];
    EXPECT_EQ(totals.n, int64_t(likes.size()));
    EXPECT_EQ(totals.textBytes(), int64_t(backend::fieldops::storedForm(likes).dump().size()));
    // One element more than the limit allows is refused; the list stays as it was.
    backend::ServiceLimits limits;
    limits.maxListEntries = int64_t(likes.size());
    backend::RecordStore tight(svc->db(), limits, servercode::appSchema());
    auto refused = tight.update("TQActivity", id, {{"likes", op("AddUnique", {pointer("_User", "b")})}}, 1002.0);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, backend::errc::kObjectTooLarge);
    EXPECT_EQ(backend::recordarrays::totals(svc->db(), svc->records().schema(), "TQActivity", id)["likes"].n, int64_t(likes.size()));
}

// A removed record takes its lists' rows with it.
// A record made under an id its caller chose (a seeded account) holds only its own lists, even
// where rows were left under that id; one made under a drawn id holds its lists as given.
TEST_F(BackendTest, RecordMadeUnderChosenIdHoldsOnlyItsOwnLists) {
    auto svc = service();
    std::lock_guard lock(svc->lock());
    ASSERT_FALSE(svc->db().exec("INSERT INTO \"a_TQActivity\" (id, field, pos, cls, oid, elem) VALUES "
                                "('chosen', 'likes', 0, '_User', 'left', NULL), ('chosen', 'comments', 0, NULL, NULL, '\"left\"')"));
    const Json fields{{"likes", Json::array({pointer("_User", "u1"), "t"})}, {"comments", Json::array()}};
    auto chosen = svc->records().create("TQActivity", fields, 1000.0, "chosen");
    ASSERT_FALSE(chosen.error) << chosen.error->description;
    auto drawn = svc->records().create("TQActivity", fields, 1000.0);
    ASSERT_FALSE(drawn.error) << drawn.error->description;
    for (const auto& id : {std::string("chosen"), drawn.value.objectId}) {
        EXPECT_EQ(svc->records().get("TQActivity", id)->fields.dump(), fields.dump()) << id;
        EXPECT_EQ(count(svc->db(), "SELECT count(*) FROM \"a_TQActivity\" WHERE id = ?", {id}), 2) << id;
    }
    expectPackedCopiesAreTheRows(svc->db(), "TQActivity");
}

TEST_F(BackendTest, RemovedRecordLeavesNoListRows) {
    auto svc = service();
    std::lock_guard lock(svc->lock());
    auto made = svc->records().create("TQActivity", {{"likes", mixedList()}}, 1000.0);
    ASSERT_FALSE(made.error);
    ASSERT_GT(count(svc->db(), "SELECT count(*) FROM \"a_TQActivity\" WHERE id = ?", {made.value.objectId}), 0);
    ASSERT_FALSE(svc->records().remove("TQActivity", made.value.objectId));
    EXPECT_EQ(count(svc->db(), "SELECT count(*) FROM \"a_TQActivity\" WHERE id = ?", {made.value.objectId}), 0);
    EXPECT_EQ(count(svc->db(), "SELECT count(*) FROM \"l_TQActivity\" WHERE id = ?", {made.value.objectId}), 0);
}

}  // namespace
}  // namespace backendtest

namespace backendtest {
namespace {

// A user included in many slots (the likes of two activities, and the creator of one) is read
// once and shown in every slot; another user's number is hidden in each, the caller's own kept.
TEST_F(BackendTest, UserIncludedInManySlotsIsTheSameInEach) {
    auto svc = service();
    auto client = device("includer");
    auto signUp = [&](const std::string& name, const std::string& phone) {
        auto made = svc->handle(client->makeRequest(
            "users.signUp", {{"fields", {{"username", name}, {"password", name + "-password"}, {"mobilePhoneNumber", phone}}}}));
        EXPECT_TRUE(made.ok()) << made.message;
        return std::make_pair(made.body["record"]["objectId"].get<std::string>(), made.body["sessionToken"].get<std::string>());
    };
    auto [aliceId, aliceToken] = signUp("alice", "13800000001");
    auto [bobId, bobToken] = signUp("bob", "13800000002");
    {
        std::lock_guard lock(svc->lock());
        for (int i = 0; i < 2; ++i)
            ASSERT_FALSE(svc->records()
                             .create("TQActivity",
                                     {{"isDel", 0}, {"creator", pointer("_User", aliceId)},
                                      {"likes", Json::array({pointer("_User", aliceId), pointer("_User", "gone"), pointer("_User", bobId)})}},
                                     1000.0 + i)
                             .error);
    }
    auto request = client->makeRequest("records.find", {{"className", "TQActivity"},
                                                        {"include", Json::array({"likes", "creator"})}});
    request.sessionToken = bobToken;
    auto answer = svc->handle(request);
    ASSERT_TRUE(answer.ok()) << answer.message;
    ASSERT_EQ(answer.body["results"].size(), 2u);
    for (const auto& activity : answer.body["results"]) {
        const auto& likes = activity["likes"];
        ASSERT_EQ(likes.size(), 3u);
        EXPECT_EQ(likes[0]["__type"], "Object");
        EXPECT_EQ(likes[0]["username"], "alice");
        EXPECT_FALSE(likes[0].contains("mobilePhoneNumber"));
        EXPECT_EQ(likes[1], pointer("_User", "gone"));  // no such record: stays a pointer
        EXPECT_EQ(likes[2]["mobilePhoneNumber"], "13800000002");
        EXPECT_EQ(activity["creator"], likes[0]);
    }
}

}  // namespace
}  // namespace backendtest
