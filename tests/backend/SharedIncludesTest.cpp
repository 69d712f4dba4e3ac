// Answers whose includes show a record in many places hold it once: the served text, the
// expanded body and what the SDK hands the app are exactly what a copy in every place gave.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>

#include "platform/backend/protocol/JsonParser.h"
#include "platform/backend/protocol/SharedRecords.h"
#include "platform/backend/protocol/StoredJsonReader.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/sdk/Codec.h"
#include "platform/backend/service/records/FieldOps.h"
#include "platform/backend/service/records/OwnLists.h"
#include "platform/backend/service/Service.h"
#include "tests/backend/BackendFixture.h"
#include "tests/backend/WireJson.h"

namespace backendtest {
namespace {

using backend::Json;
using backend::SharedRecords;

std::string wireText(const Json& tree) { return tree.dump(-1, ' ', false, Json::error_handler_t::replace); }

size_t markersIn(const Json& node) {
    if (SharedRecords::markerIndex(node)) return 1;
    size_t n = 0;
    if (node.is_object() || node.is_array())
        for (const auto& item : node) n += markersIn(item);
    return n;
}

bool holdsBinary(const Json& node) {
    if (node.is_binary()) return true;
    if (node.is_object() || node.is_array())
        for (const auto& item : node)
            if (holdsBinary(item)) return true;
    return false;
}

// Includes as a copy in every place: along the path, each pointer whose record the caller may
// read becomes a fresh read of it (without the lists it serves others only), then the path goes
// on inside it (and inside records written out whole); the others stay.
void includeInPlace(backend::Service& service, Json& node, const std::vector<std::string>& keys, size_t at) {
    if (at == keys.size() || !node.is_object() || !backend::fieldops::validKey(keys[at])) return;
    auto it = node.find(keys[at]);
    if (it == node.end()) return;
    auto visit = [&](Json& value) {
        if (!backend::fieldops::isPointer(value)) return;
        if (value["__type"] == "Pointer") {
            const auto& cls = value["className"];
            const auto& id = value["objectId"];
            if (!cls.is_string() || !id.is_string() || cls == "_Installation") return;
            auto record = service.records().get(cls.get<std::string>(), id.get<std::string>());
            if (!record) return;
            const std::string className = cls.get<std::string>();
            value = record->takeWire();
            // An included record brings no list that serves only others.
            for (const auto& list : backend::ownlists::leftOut(service.records().schema(), className, backend::ownlists::Place::included, false))
                value.erase(list);
        }
        includeInPlace(service, value, keys, at + 1);
    };
    if (it->is_array()) {
        for (auto& e : *it) visit(e);
    } else {
        visit(*it);
    }
}

std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> keys;
    size_t start = 0;
    while (true) {
        size_t dot = path.find('.', start);
        keys.push_back(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) return keys;
        start = dot + 1;
    }
}

// The same two records of a class as the SDK hands them: fields, their records in turn.
void expectSameRecord(const backend::BackendObjectPtr& got, const backend::BackendObjectPtr& want, int depth = 0);

void expectSameValue(const fnd::Value& got, const fnd::Value& want, int depth) {
    ASSERT_EQ(got.kind(), want.kind());
    if (auto record = want.as<backend::BackendObject>()) {
        expectSameRecord(got.as<backend::BackendObject>(), record, depth + 1);
    } else if (want.isArray()) {
        ASSERT_EQ(got.asArray().size(), want.asArray().size());
        for (size_t i = 0; i < want.asArray().size(); ++i) expectSameValue(got.asArray()[i], want.asArray()[i], depth);
    } else if (want.isDictionary()) {
        ASSERT_EQ(got.asDictionary().keys(), want.asDictionary().keys());
        for (const auto& [key, value] : want.asDictionary()) expectSameValue(got.asDictionary()[key], value, depth);
    } else {
        EXPECT_EQ(got, want);
    }
}

void expectSameRecord(const backend::BackendObjectPtr& got, const backend::BackendObjectPtr& want, int depth) {
    ASSERT_TRUE(got);
    ASSERT_TRUE(want);
    ASSERT_LT(depth, 10);
    SCOPED_TRACE(want->className() + " " + want->objectId());
    EXPECT_EQ(typeid(*got), typeid(*want));
    EXPECT_EQ(got->className(), want->className());
    EXPECT_EQ(got->objectId(), want->objectId());
    EXPECT_EQ(got->createdAt(), want->createdAt());
    EXPECT_EQ(got->updatedAt(), want->updatedAt());
    EXPECT_EQ(got->isDataAvailable(), want->isDataAvailable());
    ASSERT_EQ(got->allKeys(), want->allKeys());
    for (const auto& key : want->allKeys()) expectSameValue(got->get(key), want->get(key), depth);
}

// Three activities whose includes meet every case: a user in many places, a missing record, a
// record the caller may not include, comments with their users, a cycle (alice pins the
// activity she wrote), a record written out whole in a list, and stored values that look
// like markers or pointers.
class SharedIncludesTest : public TwoUserTest {
protected:
    void SetUp() override {
        TwoUserTest::SetUp();
        auto svc = service();
        std::lock_guard lock(svc->lock());
        auto& records = svc->records();
        const std::string aliceId = alice->objectId();
        const std::string bobId = bob->objectId();
        ASSERT_FALSE(records
                         .create("_User",
                                 {{"username", "odd"},
                                  {"nickname", "é\"\\\u0001\u007f中"},
                                  {"bytes", Json::array()},
                                  {"subtype", 0},
                                  {"fake", {{"bytes", Json::array({1})}, {"subtype", 2}}},
                                  {"marker", {{"__type", "Pointer"}, {"className", "_User"}}},
                                  {"numbers", Json::array({0.1, 1e300, -0.0, -5, 18446744073709551615ull, 1.5e-7})},
                                  {"followChannels", Json::array({pointer("TQChannel", "ch1")})}},
                                 1000.0, "odd1")
                         .error);
        ASSERT_FALSE(records.create("_Installation", {{"deviceToken", "secret-token"}}, 1000.0, "inst1").error);
        ASSERT_FALSE(records.create("TQChannel", {{"channelName", "频道"}, {"creator", pointer("_User", bobId)}}, 1000.0, "ch1").error);
        ASSERT_FALSE(records
                         .create("TQComment",
                                 {{"content", "first"}, {"commentCreator", pointer("_User", aliceId)}, {"toUser", pointer("_User", "odd1")}},
                                 1001.0, "c1")
                         .error);
        ASSERT_FALSE(records
                         .create("TQComment",
                                 {{"content", "second"}, {"commentCreator", pointer("_User", "odd1")}, {"toUser", pointer("_User", "gone")}},
                                 1002.0, "c2")
                         .error);
        const Json written = {{"__type", "Object"}, {"className", "_User"}, {"objectId", "inline1"}, {"pin", pointer("_User", bobId)}};
        auto first = records.create(
            "TQActivity",
            {{"isDel", 0},
             {"activityContent", "text"},
             {"creator", pointer("_User", aliceId)},
             {"likes", Json::array({pointer("_User", aliceId), pointer("_User", "gone"), pointer("_User", bobId), pointer("_User", "odd1"),
                                    pointer("_Installation", "inst1"), Json{{"__type", "Pointer"}, {"className", "_User"}},
                                    "plain", 5, written, pointer("_User", aliceId)})},
             {"comments", Json::array({pointer("TQComment", "c1"), pointer("TQComment", "c2")})},
             {"channel", pointer("TQChannel", "ch1")}},
            1003.0);
        ASSERT_FALSE(first.error);
        firstId = first.value.objectId;
        ASSERT_FALSE(records.update("_User", aliceId, {{"pinned", pointer("TQActivity", firstId)}}, 1004.0).error);
        ASSERT_FALSE(records
                         .create("TQActivity",
                                 {{"isDel", 0},
                                  {"creator", pointer("_User", "odd1")},
                                  {"likes", Json::array({pointer("_User", "odd1"), pointer("_User", aliceId)})},
                                  {"comments", Json::array({pointer("TQComment", "c1")})},
                                  {"channel", pointer("TQChannel", "ch1")}},
                                 1005.0)
                         .error);
        ASSERT_FALSE(records
                         .create("TQActivity", {{"isDel", 0}, {"creator", pointer("TQChannel", "ch1")}, {"channel", "not a pointer"}},
                                 1006.0)
                         .error);
    }

    backend::Request find(const std::vector<std::string>& include) {
        return b->makeRequest("records.find", {{"className", "TQActivity"}, {"order", "createdAt"}, {"include", include}});
    }

    // The records found, each include made by a copy in every place.
    Json copiedEverywhere(const std::vector<std::string>& include) {
        auto svc = service();
        auto plain = svc->handle(b->makeRequest("records.find", {{"className", "TQActivity"}, {"order", "createdAt"}}));
        EXPECT_TRUE(plain.ok()) << plain.message;
        std::lock_guard lock(svc->lock());
        for (auto& record : plain.body["results"])
            for (const auto& path : include) includeInPlace(*svc, record, split(path), 0);
        return plain.body;
    }

    std::string firstId;
    const std::vector<std::string> kIncludes = {"likes", "creator", "comments", "comments.commentCreator", "comments.toUser",
                                                "channel", "creator.pinned.creator", "likes.pin", "channel.creator",
                                                "activityContent.x", "likes.username.x", "$bad.likes", "", "channel..creator",
                                                "likes"};
};

TEST_F(SharedIncludesTest, ServedTextIsTheTextOfACopyInEveryPlace) {
    const Json expected = copiedEverywhere(kIncludes);
    auto shared = service()->handleShared(find(kIncludes));
    ASSERT_TRUE(shared.ok()) << shared.message;
    ASSERT_TRUE(shared.shared);
    // Alice alone is shown in several places of one path: fewer records than places.
    size_t places = markersIn(shared.body);
    for (size_t i = 0; i < shared.shared->size(); ++i) places += markersIn(shared.shared->at(i));
    EXPECT_LT(shared.shared->size(), places);
    EXPECT_EQ(shared.text(), wireText(backend::Answer::success(expected).toJson()));
    EXPECT_EQ(shared.expandedBody(), expected);
    // Those who read answers themselves get them expanded.
    auto plain = service()->handle(find(kIncludes));
    EXPECT_FALSE(plain.shared);
    EXPECT_FALSE(holdsBinary(plain.body));
    EXPECT_EQ(plain.body, expected);
    auto device = b->send(find(kIncludes));
    EXPECT_FALSE(device.shared);
    EXPECT_EQ(device.body, expected);
    auto operatorView = service()->handleAsOperator("records.find", find(kIncludes).body);
    EXPECT_FALSE(holdsBinary(operatorView.body));
}

TEST_F(SharedIncludesTest, FetchWithIncludesIsTheSameRecord) {
    const Json expected = copiedEverywhere({"likes", "creator.pinned.creator", "comments.toUser"});
    auto request = b->makeRequest("records.fetch", {{"className", "TQActivity"},
                                                    {"objectId", firstId},
                                                    {"include", {"likes", "creator.pinned.creator", "comments.toUser"}}});
    auto shared = service()->handleShared(request);
    ASSERT_TRUE(shared.ok()) << shared.message;
    const Json want = Json{{"record", expected["results"][0]}};
    EXPECT_EQ(shared.text(), wireText(backend::Answer::success(want).toJson()));
    EXPECT_EQ(service()->handle(request).body, want);
}

TEST_F(SharedIncludesTest, StoredLookAlikesStayWhatTheyAre) {
    auto answer = service()->handleShared(find({"likes"}));
    ASSERT_TRUE(answer.ok()) << answer.message;
    const Json body = answer.expandedBody();
    const auto& likes = body["results"][0]["likes"];
    ASSERT_EQ(likes.size(), 10u);
    EXPECT_EQ(likes[1], pointer("_User", "gone"));            // missing: stays a pointer
    EXPECT_EQ(likes[4], pointer("_Installation", "inst1"));  // not the caller's to include
    EXPECT_FALSE(likes[4].contains("deviceToken"));
    EXPECT_EQ(likes[5], (Json{{"__type", "Pointer"}, {"className", "_User"}}));
    EXPECT_EQ(likes[6], "plain");
    const auto& odd = likes[3];
    EXPECT_EQ(odd["fake"], (Json{{"bytes", Json::array({1})}, {"subtype", 2}}));
    EXPECT_EQ(odd["subtype"], 0);
    EXPECT_EQ(odd["marker"], (Json{{"__type", "Pointer"}, {"className", "_User"}}));
    EXPECT_FALSE(odd.contains("followChannels"));  // a liker's own list: not his to bring
    EXPECT_FALSE(holdsBinary(body));
}

// What the SDK hands the app: the records decoded from the expanded body, each place an
// object of its own that can change without the others changing.
TEST_F(SharedIncludesTest, SdkRecordsAreThoseOfACopyInEveryPlace) {
    backend::BackendQuery query("TQActivity", b);
    query.orderByAscending("createdAt");
    for (const auto& key : kIncludes) query.includeKey(key);
    query.setCachePolicy(backend::BackendQuery::CachePolicy::NetworkElseCache);
    auto found = query.findObjects();
    ASSERT_TRUE(found.ok());
    const Json expected = copiedEverywhere(kIncludes);
    ASSERT_EQ(found.value.size(), expected["results"].size());
    for (size_t i = 0; i < found.value.size(); ++i)
        expectSameRecord(found.value[i], backend::codec::decodeRecord(expected["results"][i], b));

    auto first = found.value[0];
    auto second = found.value[1];
    auto aliceInFirst = first->getArray("likes")[0].as<backend::BackendObject>();
    auto aliceAgain = first->getArray("likes")[9].as<backend::BackendObject>();
    auto aliceInSecond = second->getArray("likes")[1].as<backend::BackendObject>();
    ASSERT_TRUE(aliceInFirst && aliceAgain && aliceInSecond);
    EXPECT_NE(aliceInFirst.get(), aliceAgain.get());
    EXPECT_NE(aliceInFirst.get(), aliceInSecond.get());
    EXPECT_NE(aliceInFirst.get(), first->getPointer("creator").get());
    aliceInFirst->set("nickname", "changed");
    EXPECT_EQ(aliceInSecond->getString("nickname"), "alice");
    EXPECT_EQ(first->getPointer("creator")->getString("nickname"), "alice");
    // Records inside an included record are their own too (the channel of each activity).
    auto channel = first->getPointer("channel");
    ASSERT_TRUE(channel);
    EXPECT_NE(channel.get(), second->getPointer("channel").get());
    EXPECT_NE(channel->getPointer("creator").get(), second->getPointer("channel")->getPointer("creator").get());
    // Stored look-alikes of markers decode as what they are.
    auto odd = first->getArray("likes")[3].as<backend::BackendObject>();
    ASSERT_TRUE(odd);
    EXPECT_TRUE(odd->get("fake").isDictionary());
    EXPECT_TRUE(odd->get("marker").isDictionary());

    // The cached answer, used when the service fails, decodes to the same, again of its own.
    service()->faults().failNext(backend::errc::kInternal, "records.find");
    auto cached = query.findObjects();
    ASSERT_TRUE(cached.ok());
    ASSERT_EQ(cached.value.size(), expected["results"].size());
    for (size_t i = 0; i < cached.value.size(); ++i)
        expectSameRecord(cached.value[i], backend::codec::decodeRecord(expected["results"][i], b));
    EXPECT_NE(cached.value[0]->getArray("likes")[0].as<backend::BackendObject>().get(), aliceInFirst.get());
}

// Likes whose ids are hostile, point to records of other classes, to none, or to records the
// caller may not include, some twice: the answer is still a copy in every place.
TEST_F(SharedIncludesTest, HostileListsAreThoseOfACopyInEveryPlace) {
    struct Id {
        std::string cls, id;
        bool stored;  // a record of that class and id exists
    };
    const std::vector<Id> ids = {
        {"_User", std::string("nul\0inside", 11), true},
        {"_User", std::string("nul\0inside", 11).substr(0, 3), false},  // a prefix of a stored id
        {"_User", "quote\"back\\slash\u0001", true},
        {"_User", "中文\xe2\x80\xa8id", true},
        {"_User", "[\"x\"]", true},
        {"_User", "1", true},
        {"_User", "' OR 1=1 --", false},
        {"_User", std::string(3000, 'x'), true},
        {"_User", "", false},
        {"_user", "1", false},  // another spelling of the class
        {"No Such\"Class", "1", false},
        {"TQChannel", "ch1", true},      // a list of another class, on the path further
        {"_Installation", "inst1", true},  // not the caller's to include
    };
    Json likes = Json::array();
    {
        auto svc = service();
        std::lock_guard lock(svc->lock());
        for (const auto& id : ids) {
            if (id.stored && id.cls == "_User") {
                ASSERT_FALSE(svc->records().create("_User", {{"nickname", id.id}, {"mobilePhoneNumber", "13900000000"}}, 1010.0, id.id).error);
            }
            likes.push_back(pointer(id.cls, id.id));
        }
        for (const auto& id : ids) likes.push_back(pointer(id.cls, id.id));  // each twice
        likes.push_back(Json{{"__type", "Pointer"}, {"className", "_User"}, {"objectId", 7}});
        ASSERT_FALSE(svc->records().create("TQActivity", {{"isDel", 0}, {"likes", likes}}, 1020.0).error);
    }
    for (const std::vector<std::string>& include :
         {std::vector<std::string>{"likes"}, {"likes.creator", "comments"}, {"likes.creator.pinned", "likes"}, kIncludes}) {
        SCOPED_TRACE(include.front());
        Json expected = copiedEverywhere(include);
        auto shared = service()->handleShared(find(include));
        ASSERT_TRUE(shared.ok()) << shared.message;
        // Others' numbers are hidden in what is included: the copy keeps them, so take them out.
        Json body = shared.expandedBody();
        auto& mine = body["results"].back()["likes"];
        auto& copy = expected["results"].back()["likes"];
        ASSERT_EQ(mine.size(), likes.size());
        ASSERT_EQ(copy.size(), likes.size());
        for (size_t i = 0; i < likes.size(); ++i)
            if (copy[i].is_object() && copy[i].value("__type", "") == "Object" && copy[i].value("className", "") == "_User") {
                EXPECT_FALSE(mine[i].contains("mobilePhoneNumber")) << i;
                copy[i].erase("mobilePhoneNumber");
            }
        EXPECT_EQ(body, expected) << Json::diff(body, expected).dump();
        EXPECT_EQ(shared.text(), wireText(backend::Answer::success(expected).toJson()));
        EXPECT_EQ(service()->handle(find(include)).body, expected);
    }
}

// Included users whose stored documents take every shape a store may hold (written by hand,
// by older code, or bent): the served text, the trees and the SDK's records are those of a
// copy in every place, whether a record is answered from its stored text or read into a tree.
TEST_F(SharedIncludesTest, StoredDocumentsOfEveryShapeAreThoseOfACopy) {
    const std::vector<std::string> docs = {
        "{}",
        R"({"nickname":"用户","gender":1,"cardNo":0,"on":true,"none":null,"o":{"a":[1,{"b":[]}]}})",
        R"({"s":"q\"b\\c\b\f\n\r\t\u0001\u001f","f":0.1,"h":100000.0,"i":1e+300,"n":-5,"u":18446744073709551615})",
        R"({ "nickname" : "spaced" })",
        R"({"s":"\/ \u00e9 \u001F \u000a \ud83d\ude00"})",
        std::string("{\"s\":\"a\0b\"}", 11),
        "{\"s\":\"bad \xff\xfe utf-8 \xc3\"}",
        "{\"\xed\xa0\x80\":1}",
        R"({"n":-0,"e":1E5,"m":1.0e5,"big":18446744073709551616,"neg":-9223372036854775809})",
        R"({"a":1,"a":2,"o":{"k":1,"k":[3]}})",
        R"({"objectId":"spoof","createdAt":"then","__type":"Pointer","className":"TQChannel"})",
        R"({"followChannels":[2]})",
        R"({"followChannels":[],"tags":["a"]})",
        R"({"deep":)" + std::string(300, '[') + std::string(300, ']') + "}",
        R"({"n":1e400})",
        "[1,2]",
        "\"text\"",
        "not json",
        "",
        "\xef\xbb\xbf{\"bom\":1}",
        R"({"a":{"__type":"Object","className":"_User","objectId":"other","mobilePhoneNumber":"13700000000"}})",
    };
    const std::string bad = "bad\xff";  // an id the writer replaces
    {
        auto svc = service();
        std::lock_guard lock(svc->lock());
        Json likes = Json::array();
        for (size_t i = 0; i < docs.size(); ++i) {
            const std::string id = "doc" + std::to_string(i);
            ASSERT_FALSE(svc->records().create("_User", {{"nickname", id}}, 1010.0, id).error);
            ASSERT_FALSE(svc->db().exec("UPDATE \"c__User\" SET doc = ? WHERE id = ?", {docs[i], id}));
            likes.push_back(pointer("_User", id));
        }
        ASSERT_FALSE(svc->records().create("_User", {{"nickname", "bad id"}}, 1010.0, bad).error);
        ASSERT_FALSE(svc->records().create("_User", {{"nickname", "never"}}, 1010.0, "endless").error);
        ASSERT_FALSE(svc->db().exec("UPDATE \"c__User\" SET createdAt = 9e999 WHERE id = 'endless'"));
        likes.push_back(pointer("_User", bad));
        likes.push_back(pointer("_User", "endless"));
        likes.push_back(pointer("_User", "doc1"));  // again
        ASSERT_FALSE(svc->records().create("TQActivity", {{"isDel", 0}, {"likes", likes}, {"creator", pointer("_User", "doc2")}}, 1020.0).error);
    }
    for (const std::vector<std::string>& include :
         {std::vector<std::string>{"likes"}, {"likes", "creator"}, {"likes.followChannels", "creator.o"}}) {
        SCOPED_TRACE(include.back());
        Json expected = copiedEverywhere(include);
        // The number inside the last document is another user's: hidden.
        auto& copied = expected["results"].back()["likes"][docs.size() - 1]["a"];
        ASSERT_EQ(copied.value("mobilePhoneNumber", ""), "13700000000");
        copied.erase("mobilePhoneNumber");
        auto shared = service()->handleShared(find(include));
        ASSERT_TRUE(shared.ok()) << shared.message;
        EXPECT_EQ(shared.text(), wireText(backend::Answer::success(expected).toJson()));
        const Json body = shared.expandedBody();
        EXPECT_EQ(body, expected) << wireText(Json::diff(body, expected));
        EXPECT_EQ(service()->handle(find(include)).body, expected);

        backend::BackendQuery query("TQActivity", b);
        query.orderByAscending("createdAt");
        for (const auto& key : include) query.includeKey(key);
        auto found = query.findObjects();
        ASSERT_TRUE(found.ok());
        ASSERT_EQ(found.value.size(), expected["results"].size());
        expectSameRecord(found.value.back(), backend::codec::decodeRecord(expected["results"].back(), b));
    }
}

// Records written out whole inside a list's elements are the caller's to see as they are, less
// the numbers of others, whether the list is on an include path or not.
TEST_F(SharedIncludesTest, RecordsWrittenInListsHideOthersNumbers) {
    const std::string aliceId = alice->objectId(), bobId = bob->objectId();
    auto user = [](const std::string& id) {
        return Json{{"__type", "Object"}, {"className", "_User"}, {"objectId", id}, {"mobilePhoneNumber", "13800000001"}};
    };
    auto comment = [](const Json& by) { return Json{{"__type", "Object"}, {"className", "TQComment"}, {"commentCreator", by}}; };
    {
        auto svc = service();
        std::lock_guard lock(svc->lock());
        const Json likes = Json::array({comment(user(aliceId)), comment(user(bobId)), Json{{"note", user(aliceId)}},
                                        pointer("_User", aliceId), Json::array({user(aliceId)})});
        ASSERT_FALSE(svc->records().create("TQActivity", {{"isDel", 0}, {"likes", likes}}, 1020.0).error);
    }
    for (const std::vector<std::string>& include :
         {std::vector<std::string>{"likes"}, {"comments"}, {"likes.commentCreator", "channel"}}) {
        SCOPED_TRACE(include.front());
        auto answer = service()->handle(find(include));  // bob asks
        ASSERT_TRUE(answer.ok()) << answer.message;
        const auto& likes = answer.body["results"].back()["likes"];
        ASSERT_EQ(likes.size(), 5u) << likes.dump();
        EXPECT_EQ(likes[0]["commentCreator"]["objectId"], aliceId);
        EXPECT_FALSE(likes[0]["commentCreator"].contains("mobilePhoneNumber"));
        EXPECT_EQ(likes[1]["commentCreator"].value("mobilePhoneNumber", ""), "13800000001");  // his own
        EXPECT_FALSE(likes[2]["note"].contains("mobilePhoneNumber"));
        EXPECT_FALSE(likes[4][0].contains("mobilePhoneNumber"));
        EXPECT_EQ(likes[3].value("__type", ""), include.front() == "comments" ? "Pointer" : "Object");
    }
}

// Records written out whole whose class or id is not a text are answered, not refused: a
// user's record whose id is no text is nobody's own, so its number is hidden.
TEST_F(SharedIncludesTest, WrittenRecordsOfOddTypesAreAnsweredAndHidden) {
    const std::string bobId = bob->objectId();
    // Inside a record without an id, where the store keeps a record as written.
    auto written = [](Json cls, Json id) {
        return Json{{"__type", "Object"}, {"className", "TQComment"}, {"by", {{"__type", "Object"}, {"className", std::move(cls)}, {"objectId", std::move(id)},
                            {"mobilePhoneNumber", "13800000002"}}}};
    };
    {
        auto svc = service();
        std::lock_guard lock(svc->lock());
        const Json likes = Json::array({written(5, bobId), written("_User", 7), written("_User", nullptr),
                                        written(Json::array({"_User"}), bobId), written("_User", bobId), written("_User", "x")});
        ASSERT_FALSE(svc->records().create("TQActivity", {{"isDel", 0}, {"likes", likes}, {"note", likes}}, 1020.0).error);
    }
    for (const std::vector<std::string>& include : {std::vector<std::string>{"comments"}, {"likes"}, {"note"}}) {
        SCOPED_TRACE(include.front());
        auto answer = service()->handle(find(include));  // bob asks
        ASSERT_TRUE(answer.ok()) << answer.message;
        for (const char* key : {"likes", "note"}) {
            const auto& list = answer.body["results"].back()[key];
            ASSERT_EQ(list.size(), 6u) << list.dump();
            auto shown = [&](size_t i) { return list[i]["by"].contains("mobilePhoneNumber"); };
            // Not a user's record by its class: nothing to hide.
            EXPECT_TRUE(shown(0)) << list.dump();
            EXPECT_TRUE(shown(3));
            // A user's, with an id that is not his (or no text at all): hidden.
            EXPECT_FALSE(shown(1));
            EXPECT_FALSE(shown(2));
            EXPECT_FALSE(shown(5));
            EXPECT_TRUE(shown(4));  // his own
        }
    }
}

// A marker is a NaN with tagged bits: what JSON text, stored values and arithmetic make is
// never one, and values stored with a marker's very bits come back as what was stored.
TEST_F(SharedIncludesTest, NoNumberIsTakenForAMarker) {
    const double zero = std::stod("0");  // made at run time: arithmetic's own NaNs
    const double inf = std::numeric_limits<double>::infinity();
    const double tagged = SharedRecords::marker(3).get<double>();
    const std::vector<double> numbers = {zero / zero, -(zero / zero), inf - inf, inf * zero,
                                         std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::signaling_NaN(),
                                         std::nan("1"), std::nan("3"), inf, -inf, std::numeric_limits<double>::max(),
                                         std::numeric_limits<double>::denorm_min(), 0.0, -0.0, 3.0};
    for (double n : numbers) EXPECT_FALSE(SharedRecords::markerIndex(Json(n))) << std::hex << std::bit_cast<uint64_t>(n);
    // One bit off the tag anywhere above the index.
    for (int bit = 40; bit < 64; ++bit)
        EXPECT_FALSE(SharedRecords::markerIndex(Json(std::bit_cast<double>(std::bit_cast<uint64_t>(tagged) ^ (uint64_t(1) << bit)))))
            << bit;
    for (size_t index : {size_t(0), size_t(1), size_t(4096), SharedRecords::kMaxIndex})
        EXPECT_EQ(SharedRecords::markerIndex(SharedRecords::marker(index)), index);
    // No reader of JSON text makes a NaN or an infinity.
    for (const char* text : {"NaN", "-NaN", "nan", "Infinity", "-Infinity", "1e400", "-1e400", "[1e309]"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(backend::parseJson(text).ok());
        EXPECT_TRUE(backend::readStoredJson(text).is_discarded());
    }
    {
        auto svc = service();
        std::lock_guard lock(svc->lock());
        ASSERT_FALSE(svc->records()
                         .create("TQActivity",
                                 {{"isDel", 0},
                                  {"creator", SharedRecords::marker(0)},
                                  {"likes", Json::array({SharedRecords::marker(0), SharedRecords::marker(1), zero / zero})},
                                  {"channel", pointer("TQChannel", "ch1")}},
                                 1030.0)
                         .error);
    }
    const std::vector<std::string> include = {"creator", "likes", "channel"};
    auto answer = service()->handle(find(include));
    ASSERT_TRUE(answer.ok()) << answer.message;
    const Json& last = answer.body["results"].back();
    EXPECT_EQ(last["creator"], nullptr);
    EXPECT_EQ(last["likes"], Json::array({nullptr, nullptr, nullptr}));
    EXPECT_EQ(last["channel"]["channelName"], "频道");
    auto shared = service()->handleShared(find(include));
    ASSERT_TRUE(shared.ok()) << shared.message;
    EXPECT_EQ(shared.text(), answer.text());
}

// A list of texts written without making the list is the list's own text, in any order and
// whatever bytes the texts hold.
TEST(SharedRecordsTest, TextsWrittenAsTheirListIsWritten) {
    const std::vector<std::string> texts = {"liker1", "", "quote\" back\\ slash", std::string("nul\0in", 6), "\x01\x1f\x7f",
                                            "bad \xff\xfe utf-8 \xc3", "中文", std::string(300, 'x')};
    for (const std::vector<size_t>& at : {std::vector<size_t>{}, {0}, {7, 6, 5, 4, 3, 2, 1, 0}, {2, 2, 5}}) {
        Json list = Json::array();
        for (size_t i : at) list.push_back(texts[i]);
        std::string text;
        backend::writeJsonTexts(texts, at, text);
        EXPECT_EQ(text, wireText(list));
    }
}

// A marker only ever names a record added after the one holding it; any other reads null,
// in the text and in the tree alike.
TEST(SharedRecordsTest, MarkersNamingNoLaterRecordReadNull) {
    SharedRecords shared;
    const size_t outer = shared.add(Json::object());
    const size_t inner = shared.add(Json{{"name", "inner"}, {"self", SharedRecords::marker(1)}, {"back", SharedRecords::marker(0)}});
    shared.at(outer)["inner"] = SharedRecords::marker(inner);
    shared.at(outer)["self"] = SharedRecords::marker(outer);
    const Json tree = {{"a", SharedRecords::marker(outer)},
                       {"b", Json::array({SharedRecords::marker(inner), SharedRecords::marker(7)})},
                       {"bytes", Json::binary({1, 2}, 0)},
                       {"plain", Json::binary({})},
                       {"text", std::string("bad \xff\xfe utf-8 \xc3")},
                       {"numbers", Json::array({0.1, -0.0, 1e300, -7, 18446744073709551615ull})},
                       {"empty", Json::object()},
                       {"none", Json::array()}};
    const Json want = {{"a", {{"inner", {{"name", "inner"}, {"self", nullptr}, {"back", nullptr}}}, {"self", nullptr}}},
                       {"b", Json::array({{{"name", "inner"}, {"self", nullptr}, {"back", nullptr}}, nullptr})},
                       {"bytes", Json::binary({1, 2}, 0)},
                       {"plain", Json::binary({})},
                       {"text", std::string("bad \xff\xfe utf-8 \xc3")},
                       {"numbers", Json::array({0.1, -0.0, 1e300, -7, 18446744073709551615ull})},
                       {"empty", Json::object()},
                       {"none", Json::array()}};
    EXPECT_EQ(shared.expanded(tree), want);
    Json inPlace = tree;
    shared.expand(inPlace);
    EXPECT_EQ(inPlace, want);
    std::string text;
    shared.write(tree, text);
    EXPECT_EQ(text, wireText(want));
    std::string plain;
    backend::writeJson(want, plain);
    EXPECT_EQ(plain, wireText(want));
    EXPECT_FALSE(SharedRecords::markerIndex(Json::binary({0}, 0)));
    EXPECT_FALSE(SharedRecords::markerIndex(Json::binary({})));
    EXPECT_FALSE(SharedRecords::markerIndex(Json{{"bytes", Json::array()}, {"subtype", 0}}));
}

}  // namespace
}  // namespace backendtest
