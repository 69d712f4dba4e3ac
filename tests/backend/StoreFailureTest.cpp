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

INSTANTIATE_TEST_SUITE_P(Writes, StoreFailureTest, ::testing::ValuesIn(failures()),
                         [](const auto& info) { return testenv::caseName(info.index, info.param.name); });

}  // namespace
}  // namespace backendtest
