// A write the store fails to make (a full disk, a damaged file: here a trigger that refuses the
// statement) is answered as failed, and what it had begun is taken back.
#include <functional>
#include <mutex>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Base64.h"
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
                     t.a->makeRequest("files.upload", {{"name", "photo.jpg"}, {"data", fnd::base64::encode(fnd::Data{1, 2, 3})}}));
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
            // An acknowledgement the inbox cannot carry out leaves every event in it.
            {"inbox_acknowledged", "DELETE ON im_pending",
             [](StoreFailureTest& t) {
                 auto sent = t.sendToBob(t.conversation());
                 EXPECT_TRUE(sent.ok()) << sent.message;
                 auto opened = t.openBob();
                 EXPECT_TRUE(opened.ok()) << opened.message;
                 t.refuse();
                 return t.b->send(t.b->makeRequest("messaging.pending", {{"upTo", opened.body.value("through", 0)}}));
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

// Events stay in the inbox, and come with every open, until the client acknowledges them; an
// open whose acknowledgement the store cannot carry out fails and leaves them.
TEST_F(TwoUserTest, EventsComeWithEveryOpenUntilAcknowledged) {
    auto opened = a->send(a->makeRequest("messaging.open", {{"clientId", alice->objectId()}}));
    ASSERT_TRUE(opened.ok()) << opened.message;
    auto conv = a->send(a->makeRequest("messaging.createConversation", {{"m", Json::array({bob->objectId()})}}));
    ASSERT_TRUE(conv.ok()) << conv.message;
    for (const char* content : {"one", "two"})
        ASSERT_TRUE(a->send(a->makeRequest("messaging.send", {{"conv", conv.body["objectId"]}, {"content", content}})).ok());
    auto openBob = [&](Json body) {
        body["clientId"] = bob->objectId();
        return b->send(b->makeRequest("messaging.open", body));
    };
    auto contents = [](const backend::Answer& page) {
        std::vector<std::string> out;
        for (const auto& e : page.body["pending"]) out.push_back(e["message"]["content"]);
        return out;
    };
    auto first = openBob(Json::object());
    ASSERT_TRUE(first.ok()) << first.message;
    EXPECT_EQ(contents(first), (std::vector<std::string>{"one", "two"}));
    auto again = openBob(Json::object());
    EXPECT_EQ(contents(again), (std::vector<std::string>{"one", "two"})) << "an answer lost on the way loses nothing";
    const int64_t through = again.body.value("through", int64_t(0));
    EXPECT_EQ(through, again.body["pending"][1]["seq"].get<int64_t>());
    {
        std::lock_guard lock(service()->lock());
        ASSERT_FALSE(service()->db().exec(
            "CREATE TRIGGER refuse BEFORE DELETE ON im_pending BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    }
    EXPECT_EQ(openBob({{"upTo", through}}).code, backend::errc::kInternal);
    // A "received" is answered at once and written later: one the store cannot write leaves
    // the events where they were, and stays noted for the next commit.
    auto received = b->send(b->makeRequest("messaging.received", {{"upTo", through}}));
    EXPECT_TRUE(received.ok()) << received.message;
    EXPECT_EQ(rowCount(*service(), "im_pending"), 2);
    EXPECT_EQ(rowCount(*service(), "im_pending"), 2) << "written again, refused again";
    {
        std::lock_guard lock(service()->lock());
        ASSERT_FALSE(service()->db().exec("DROP TRIGGER refuse"));
    }
    EXPECT_TRUE(openBob(Json::object()).body["pending"].empty()) << "the place noted was written at last";
    EXPECT_EQ(rowCount(*service(), "im_pending"), 0);
    // Acknowledged with the open again: nothing changes, the client goes on after them.
    auto acknowledged = openBob({{"upTo", through}});
    ASSERT_TRUE(acknowledged.ok()) << acknowledged.message;
    EXPECT_TRUE(acknowledged.body["pending"].empty());
    EXPECT_EQ(acknowledged.body.value("through", int64_t(0)), through);
    EXPECT_TRUE(openBob(Json::object()).body["pending"].empty());
    EXPECT_EQ(rowCount(*service(), "im_pending"), 0);
}

INSTANTIATE_TEST_SUITE_P(Writes, StoreFailureTest, ::testing::ValuesIn(failures()),
                         [](const auto& info) { return testenv::caseName(info.index, info.param.name); });

}  // namespace
}  // namespace backendtest
