// A refused request changes nothing: the application's keys and the session are checked
// before anything is written, an installation's secret included; files need an uploader and
// only the uploader (or the operator) deletes one.
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Value.h"
#include "tests/backend/BackendFixture.h"
#include "tests/backend/DatabaseSnapshot.h"

namespace backendtest {
namespace {

using backend::Json;
namespace errc = backend::errc;

struct RefusedCase {
    std::string name;
    std::string appId, clientKey, sessionToken;
    int64_t code;
};

class RefusedRequestTest : public testenv::Test, public ::testing::WithParamInterface<RefusedCase> {
protected:
    void SetUp() override {
        backend::ServiceConfig config;
        config.databasePath = fnd::paths::join(env.root(), "refused.sqlite");
        config.appId = "the-app";
        config.clientKey = "the-key";
        auto [opened, error] = backend::Service::open(config);
        ASSERT_FALSE(error) << error->description;
        service = opened;
    }
    void TearDown() override {
        if (service) service->stop();
    }
    std::shared_ptr<backend::Service> service;
};

TEST_P(RefusedRequestTest, WriteNoRow) {
    const auto& c = GetParam();
    auto before = databaseSnapshot(*service);
    for (int i = 0; i < 2000; ++i) {
        backend::Request request;
        request.kind = i % 2 ? "records.save" : "records.find";
        request.body = {{"className", "TQActivity"}, {"changes", {{"activityContent", "x"}}}};
        request.appId = c.appId;
        request.clientKey = c.clientKey;
        request.sessionToken = c.sessionToken;
        // A fresh installation each time, as an attacker would send them.
        request.installationId = "installation-" + std::to_string(i);
        request.installationSecret = "secret-" + std::to_string(i);
        auto answer = service->handle(request);
        ASSERT_EQ(answer.code, c.code) << answer.message;
    }
    EXPECT_EQ(rowCount(*service, "installation_secrets"), 0);
    EXPECT_EQ(databaseSnapshot(*service), before);
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedRequestTest,
                         ::testing::Values(RefusedCase{"wrong app id", "another-app", "the-key", "", errc::kOperationForbidden},
                                           RefusedCase{"wrong client key", "the-app", "guess", "", errc::kOperationForbidden},
                                           RefusedCase{"invalid session", "the-app", "the-key", "forged-token", errc::kInvalidSession}),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             return testenv::caseName(info.index, info.param.name);
                         });

class FileOwnerTest : public TwoUserTest {
protected:
    std::string upload(const std::shared_ptr<backend::Client>& client, int64_t expected) {
        auto answer = client->send(client->makeRequest(
            "files.upload", {{"name", "photo.jpg"}, {"data", fnd::base64Encode(fnd::Data{1, 2, 3})}}));
        EXPECT_EQ(answer.code, expected) << answer.message;
        return answer.body.value("id", "");
    }
    int64_t remove(const std::shared_ptr<backend::Client>& client, const std::string& id) {
        return client->send(client->makeRequest("files.delete", {{"id", id}})).code;
    }
    bool stored(const std::string& id) {
        return service()->handleAsOperator("files.get", {{"id", id}}).ok();
    }
};

TEST_F(FileOwnerTest, UploadsNeedASessionAndOnlyTheUploaderDeletes) {
    auto nobody = device("no-session-phone");
    nobody->send(nobody->makeRequest("records.count", {{"className", "TQConfig_Card"}}));
    auto before = databaseSnapshot(*service());
    upload(nobody, errc::kSessionMissing);
    EXPECT_EQ(databaseSnapshot(*service()), before) << "a refused upload stored something";

    const std::string mine = upload(a, 0);
    ASSERT_FALSE(mine.empty());
    EXPECT_EQ(remove(b, mine), errc::kOperationForbidden);
    EXPECT_EQ(remove(nobody, mine), errc::kSessionMissing);
    EXPECT_TRUE(stored(mine));
    EXPECT_EQ(remove(a, mine), 0);
    EXPECT_FALSE(stored(mine));

    // The operator deletes anyone's file; a file from before uploads had owners is his only.
    const std::string another = upload(b, 0);
    EXPECT_TRUE(service()->handleAsOperator("files.delete", {{"id", another}}).ok());
    EXPECT_FALSE(stored(another));
    {
        std::lock_guard lock(service()->lock());
        ASSERT_FALSE(service()->db().exec("INSERT INTO files (id, name, data, ownerId, createdAt) VALUES ('old', 'a.jpg', x'01', '', 0)"));
    }
    EXPECT_EQ(remove(a, "old"), errc::kOperationForbidden);
    EXPECT_TRUE(stored("old"));
}

}  // namespace
}  // namespace backendtest
