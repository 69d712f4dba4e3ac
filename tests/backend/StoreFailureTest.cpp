// A write the store fails to make (a full disk, a damaged file: here a trigger that refuses the
// statement) is answered as failed, and what it had begun is taken back.
#include <functional>
#include <mutex>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Value.h"
#include "tests/backend/BackendFixture.h"
#include "tests/backend/DatabaseSnapshot.h"
#include "tests/backend/WireJson.h"

namespace backendtest {
namespace {

using backend::Json;

class StoreFailureTest;

struct StoreFailure {
    std::string name;
    std::string refused;  // the statement the store fails, as a trigger's event: "DELETE ON files"
    // Makes what the request needs, calls refuse(), and sends the request.
    std::function<backend::Answer(StoreFailureTest&)> send;
};

class StoreFailureTest : public TwoUserTest, public ::testing::WithParamInterface<StoreFailure> {
public:
    using TwoUserTest::a;
    using TwoUserTest::b;
    using TwoUserTest::bob;
    using TwoUserTest::service;

    // From here on the store fails the case's statement; the database as it is now is what the
    // failed request must leave.
    void refuse() {
        {
            std::lock_guard lock(service()->lock());
            ASSERT_FALSE(service()->db().exec("CREATE TRIGGER refuse BEFORE " + GetParam().refused +
                                              " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
        }
        before = databaseSnapshot(*service());
    }

    // Alice's activity with her like: its record and its list rows.
    std::string activity() {
        const Json alicePointer = pointer("_User", alice->objectId());
        auto posted = a->send(a->makeRequest(
            "records.save",
            {{"className", "TQActivity"}, {"changes", {{"activityContent", "x"}, {"creator", alicePointer}, {"isDel", 0}}}}));
        EXPECT_TRUE(posted.ok()) << posted.message;
        const std::string id = posted.body["record"].value("objectId", "");
        auto liked = a->send(a->makeRequest(
            "records.save", {{"className", "TQActivity"},
                             {"objectId", id},
                             {"changes", {{"likes", {{"__op", "AddUnique"}, {"objects", {alicePointer}}}}}}}));
        EXPECT_TRUE(liked.ok()) << liked.message;
        return id;
    }

    // Alice's messaging client opened and her conversation with Bob; Bob's client is not open.
    std::string conversation() {
        auto opened = a->send(a->makeRequest("messaging.open", {{"clientId", alice->objectId()}}));
        EXPECT_TRUE(opened.ok()) << opened.message;
        auto made = a->send(a->makeRequest("messaging.createConversation", {{"m", Json::array({bob->objectId()})}}));
        EXPECT_TRUE(made.ok()) << made.message;
        return made.body.value("objectId", "");
    }

    backend::Answer sendToBob(const std::string& conversationId, bool receipt = false) {
        return a->send(a->makeRequest("messaging.send", {{"conv", conversationId}, {"content", "hi"}, {"receipt", receipt}}));
    }

    backend::Answer openBob() { return b->send(b->makeRequest("messaging.open", {{"clientId", bob->objectId()}})); }

    std::string before;
};

backend::Answer deleteActivity(StoreFailureTest& t) {
    const std::string id = t.activity();
    t.refuse();
    return t.a->send(
        t.a->makeRequest("records.delete", {{"objects", Json::array({{{"className", "TQActivity"}, {"objectId", id}}})}}));
}

std::vector<StoreFailure> failures() {
    return {{"record", "DELETE ON \"c_TQActivity\"", deleteActivity},
            {"record_list_rows", "DELETE ON \"a_TQActivity\"", deleteActivity},
            {"file", "DELETE ON files",
             [](StoreFailureTest& t) {
                 auto uploaded = t.a->send(
                     t.a->makeRequest("files.upload", {{"name", "photo.jpg"}, {"data", fnd::base64Encode(fnd::Data{1, 2, 3})}}));
                 EXPECT_TRUE(uploaded.ok()) << uploaded.message;
                 t.refuse();
                 return t.a->send(t.a->makeRequest("files.delete", {{"id", uploaded.body.value("id", "")}}));
             }},
            {"session", "DELETE ON sessions",
             [](StoreFailureTest& t) {
                 t.refuse();
                 return t.a->send(t.a->makeRequest("users.logOut", Json::object()));
             }},
            // A message whose event for an offline member cannot be queued is not kept.
            {"message_event", "INSERT ON im_pending",
             [](StoreFailureTest& t) {
                 const std::string conv = t.conversation();
                 t.refuse();
                 return t.sendToBob(conv);
             }},
            // A receipt that cannot be queued leaves the message undelivered.
            {"receipt_event", "INSERT ON im_pending",
             [](StoreFailureTest& t) {
                 const std::string conv = t.conversation();
                 auto sent = t.sendToBob(conv, true);
                 EXPECT_TRUE(sent.ok()) << sent.message;
                 EXPECT_TRUE(t.openBob().ok());
                 t.refuse();
                 return t.b->send(t.b->makeRequest("messaging.ack", {{"id", sent.body.value("id", "")}}));
             }},
            // Events the inbox cannot give up stay in it, and the open fails.
            {"inbox_taken", "DELETE ON im_pending",
             [](StoreFailureTest& t) {
                 auto sent = t.sendToBob(t.conversation());
                 EXPECT_TRUE(sent.ok()) << sent.message;
                 t.refuse();
                 return t.openBob();
             }},
            {"notification_target", "INSERT ON notification_targets",
             [](StoreFailureTest& t) {
                 t.refuse();
                 return t.service()->handleAsOperator(
                     "push.send", {{"where", {{"owner", pointer("_User", t.bob->objectId())}}}, {"data", {{"alert", "hi"}}}});
             }}};
}

TEST_P(StoreFailureTest, FailsAndIsTakenBack) {
    auto answer = GetParam().send(*this);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(answer.code, backend::errc::kInternal) << answer.message;
    EXPECT_NE(answer.message.find("refused by the test"), std::string::npos) << answer.message;
    EXPECT_EQ(databaseSnapshot(*service()), before);
}

// After a failed open the client is not open, and the events it could not take come once with
// the next open that can.
TEST_F(TwoUserTest, EventsAnOpenCouldNotTakeComeWithTheNextOpen) {
    auto opened = a->send(a->makeRequest("messaging.open", {{"clientId", alice->objectId()}}));
    ASSERT_TRUE(opened.ok()) << opened.message;
    auto conv = a->send(a->makeRequest("messaging.createConversation", {{"m", Json::array({bob->objectId()})}}));
    ASSERT_TRUE(conv.ok()) << conv.message;
    for (const char* content : {"one", "two"})
        ASSERT_TRUE(a->send(a->makeRequest("messaging.send", {{"conv", conv.body["objectId"]}, {"content", content}})).ok());
    auto openBob = [&] { return b->send(b->makeRequest("messaging.open", {{"clientId", bob->objectId()}})); };
    {
        std::lock_guard lock(service()->lock());
        ASSERT_FALSE(service()->db().exec(
            "CREATE TRIGGER refuse BEFORE DELETE ON im_pending BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    }
    EXPECT_EQ(openBob().code, backend::errc::kInternal);
    auto query = b->send(b->makeRequest("messaging.queryConversations", {{"where", Json::object()}}));
    EXPECT_EQ(query.code, backend::errc::kOperationForbidden) << "the client opened though its events stayed";
    {
        std::lock_guard lock(service()->lock());
        ASSERT_FALSE(service()->db().exec("DROP TRIGGER refuse"));
    }
    auto again = openBob();
    ASSERT_TRUE(again.ok()) << again.message;
    ASSERT_EQ(again.body["pending"].size(), 2u);
    EXPECT_EQ(again.body["pending"][0]["message"]["content"], "one");
    EXPECT_EQ(again.body["pending"][1]["message"]["content"], "two");
    auto third = openBob();
    ASSERT_TRUE(third.ok()) << third.message;
    EXPECT_EQ(third.body["pending"].size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Writes, StoreFailureTest, ::testing::ValuesIn(failures()),
                         [](const auto& info) { return testenv::caseName(info.index, info.param.name); });

}  // namespace
}  // namespace backendtest
