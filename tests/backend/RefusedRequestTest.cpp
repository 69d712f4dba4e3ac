// A refused request changes nothing: the application's keys and the session are checked
// before anything is written, an installation's secret included; files need an uploader and
// only the uploader (or the operator) deletes one.
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Value.h"
#include "tests/backend/BackendFixture.h"
#include "tests/backend/DatabaseSnapshot.h"

namespace backendtest {
namespace {

using backend::Json;
namespace errc = backend::errc;

// The three credentials of a request and the code they must be refused with. Each row gets exactly
// one of them wrong. The two key rows leave the session empty, so a bad token can't be what
// refused them.
struct RefusedCase {
    std::string name;
    std::string appId, clientKey, sessionToken;
    int64_t code;
};

// Calls Service::handle() directly on a database of its own, without a network or any users. As
// nobody has signed in, no session token can be valid here.
class RefusedRequestTest : public testenv::Test, public ::testing::WithParamInterface<RefusedCase> {
protected:
    void SetUp() override {
        backend::ServiceConfig config;
        config.databasePath = fnd::paths::join(env.root(), "refused.sqlite");
        config.serverCode = servercode::appServerCode();
        // The rows are measured against this pair: "the-app" with "the-key" passes the key check,
        // which is how the third row gets as far as its session.
        config.appId = "the-app";
        config.clientKey = "the-key";
        auto [opened, error] = backend::Service::open(config);
        ASSERT_FALSE(error) << error->description;
        service = opened;
    }
    void TearDown() override {
        // SetUp() leaves the pointer null when opening fails, and TearDown() runs even then.
        if (service) service->stop();
    }
    std::shared_ptr<backend::Service> service;
};

TEST_P(RefusedRequestTest, WriteNoRow) {
    const auto& c = GetParam();
    auto before = databaseSnapshot(*service);
    // Odd numbers save and even ones find, 1,000 of each, so reads are held to the same rule as
    // writes.
    for (int i = 0; i < 2000; ++i) {
        backend::Request request;
        request.kind = i % 2 ? "records.save" : "records.find";
        request.body = {{"className", "TQActivity"}, {"changes", {{"activityContent", "x"}}}};
        request.appId = c.appId;
        request.clientKey = c.clientKey;
        request.sessionToken = c.sessionToken;
        // A fresh installation each time, as an attacker would send them.
        request.installationId = "installation-" + std::to_string(i);
        // Each id comes with its own secret. Were secrets bound before the credentials are
        // checked, the loop would leave 2,000 rows.
        request.installationSecret = "secret-" + std::to_string(i);
        auto answer = service->handle(request);
        // Fatal, so a wrong code stops at the first request instead of being reported up to 2,000
        // times.
        ASSERT_EQ(answer.code, c.code) << answer.message;
    }
    // Exactly zero, not merely unchanged, because this service has answered no request yet that
    // could bind a secret. The snapshot below covers the other tables.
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

// Requests that pass the application's keys and the session but that a handler refuses (a
// permission, a missing session, a bad body): each one from an installation never seen before,
// and none of them binds that installation's secret or changes anything else.
struct HandlerRefusal {
    // Also the key by which bodyFor() picks the request's body. Renamed here alone, a row would
    // send an empty object and no longer test what it says.
    std::string name;
    std::string kind;
    bool signedIn;  // sent with Bob's session
    int64_t code;
};

// Alice, through client a, owns a post and a file. Bob's client b builds the request under test,
// so the rows about her things fail on ownership and not on a missing record.
class HandlerRefusalTest : public TwoUserTest, public ::testing::WithParamInterface<HandlerRefusal> {
protected:
    void SetUp() override {
        TwoUserTest::SetUp();
        // The creator is set to Alice explicitly; the save and delete rows rely on the post being
        // hers.
        auto activity = a->send(a->makeRequest(
            "records.save", {{"className", "TQActivity"},
                             {"changes", {{"activityContent", "alice's"}, {"creator", alicePointer()}}}}));
        ASSERT_TRUE(activity.ok()) << activity.message;
        aliceActivity = activity.body["record"].value("objectId", "");
        auto file = a->send(a->makeRequest(
            "files.upload", {{"name", "photo.jpg"}, {"data", fnd::base64::encode(fnd::Data{1, 2, 3})}}));
        ASSERT_TRUE(file.ok()) << file.message;
        aliceFile = file.body.value("id", "");
    }
    Json alicePointer() const { return {{"__type", "Pointer"}, {"className", "_User"}, {"objectId", alice->objectId()}}; }
    // The bodies are built here and not in the table because they need ids that exist only after
    // SetUp().
    Json bodyFor(const std::string& name) const {
        if (name == "save over Alice's post")
            return {{"className", "TQActivity"}, {"objectId", aliceActivity}, {"changes", {{"activityContent", "bob's"}}}};
        if (name == "delete Alice's post")
            return {{"objects", Json::array({{{"className", "TQActivity"}, {"objectId", aliceActivity}}})}};
        if (name == "post in Alice's name")
            return {{"className", "TQActivity"}, {"changes", {{"activityContent", "x"}, {"creator", alicePointer()}}}};
        // An empty where narrows nothing, which makes this a push to everyone. The next body names
        // an owner, so that row is left with the missing session as its subject.
        if (name == "push to everyone")
            return {{"where", Json::object()}, {"data", {{"alert", "hi"}}}};
        if (name == "push without a session")
            return {{"where", {{"owner", alicePointer()}}}, {"data", {{"alert", "hi"}}}};
        if (name == "delete Alice's file") return {{"id", aliceFile}};
        if (name == "upload without a session")
            return {{"name", "a.jpg"}, {"data", fnd::base64::encode(fnd::Data{1})}};
        if (name == "save with a bad key") return {{"className", "TQActivity"}, {"changes", {{"$bad", 1}}}};
        // Used by "an unknown request", whose kind is refused whatever it carries.
        return Json::object();
    }
    std::string aliceActivity, aliceFile;
};

TEST_P(HandlerRefusalTest, BindsNoSecret) {
    const auto& c = GetParam();
    // Taken after SetUp(), so it already holds whatever Alice's and Bob's own devices stored.
    auto before = databaseSnapshot(*service());
    const auto secretsBefore = rowCount(*service(), "installation_secrets");
    auto request = b->makeRequest(c.kind, bodyFor(c.name));
    // makeRequest() fills in Bob's session, so a row without one has to take it out again.
    if (!c.signedIn) request.sessionToken.clear();
    // Replaces the identity of Bob's device. With his own installation, already known, a wrongly
    // bound secret could go unnoticed.
    request.installationId = "never-seen-installation";
    request.installationSecret = "its-secret";
    auto answer = service()->handle(request);
    EXPECT_EQ(answer.code, c.code) << answer.message;
    EXPECT_EQ(rowCount(*service(), "installation_secrets"), secretsBefore) << "the refused request bound a secret";
    // Compared inside EXPECT_TRUE, so a failure prints the message and not two whole snapshots.
    EXPECT_TRUE(databaseSnapshot(*service()) == before) << "the refused request changed the database";

    // The installation's first request that is answered binds the secret it carries.
    request = b->makeRequest("records.count", {{"className", "TQActivity"}});
    request.installationId = "never-seen-installation";
    request.installationSecret = "its-secret";
    ASSERT_TRUE(service()->handle(request).ok());
    // The counterpart that gives the check above its meaning: the same id and secret now add
    // exactly one row, say from 2 to 3. Had the refused request bound them already, the count
    // would not rise here.
    EXPECT_EQ(rowCount(*service(), "installation_secrets"), secretsBefore + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HandlerRefusalTest,
    ::testing::Values(HandlerRefusal{"save over Alice's post", "records.save", true, errc::kOperationForbidden},
                      HandlerRefusal{"delete Alice's post", "records.delete", true, errc::kOperationForbidden},
                      HandlerRefusal{"post in Alice's name", "records.save", true, errc::kOperationForbidden},
                      HandlerRefusal{"push to everyone", "push.send", true, errc::kOperationForbidden},
                      HandlerRefusal{"push without a session", "push.send", false, errc::kSessionMissing},
                      HandlerRefusal{"delete Alice's file", "files.delete", true, errc::kOperationForbidden},
                      HandlerRefusal{"upload without a session", "files.upload", false, errc::kSessionMissing},
                      HandlerRefusal{"save with a bad key", "records.save", true, errc::kInvalidKeyName},
                      HandlerRefusal{"an unknown request", "nothing.here", true, errc::kCommandUnavailable}),
    [](const ::testing::TestParamInfo<HandlerRefusal>& info) { return testenv::caseName(info.index, info.param.name); });

class FileOwnerTest : public TwoUserTest {
protected:
    // Checks the code itself and returns the new file's id, or an empty string when the upload was
    // refused. The check isn't fatal, so a caller that needs the id must test it.
    std::string upload(const std::shared_ptr<backend::Client>& client, int64_t expected) {
        auto answer = client->send(client->makeRequest(
            "files.upload", {{"name", "photo.jpg"}, {"data", fnd::base64::encode(fnd::Data{1, 2, 3})}}));
        EXPECT_EQ(answer.code, expected) << answer.message;
        return answer.body.value("id", "");
    }
    // Returns the code unchecked, since the tests expect a different one for each caller.
    int64_t remove(const std::shared_ptr<backend::Client>& client, const std::string& id) {
        return client->send(client->makeRequest("files.delete", {{"id", id}})).code;
    }
    // Asks as the operator, so the answer tells whether the file exists and doesn't depend on who
    // owns it.
    bool stored(const std::string& id) {
        return service()->handleAsOperator("files.get", {{"id", id}}).ok();
    }
};

TEST_F(FileOwnerTest, UploadsNeedASessionAndOnlyTheUploaderDeletes) {
    auto nobody = device("no-session-phone");
    // An answered request binds the device's secret. Doing that before the snapshot leaves the
    // refused upload as the only thing between the two comparisons.
    nobody->send(nobody->makeRequest("records.count", {{"className", "TQConfig_Card"}}));
    auto before = databaseSnapshot(*service());
    upload(nobody, errc::kSessionMissing);
    EXPECT_EQ(databaseSnapshot(*service()), before) << "a refused upload stored something";

    const std::string mine = upload(a, 0);
    // With an empty id the refusals below would no longer be about ownership.
    ASSERT_FALSE(mine.empty());
    // Bob has a session but isn't the uploader, while the next device has no session at all, so
    // the two get different codes. Both come before Alice's own delete, and the file must outlast
    // them.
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
        // Direct use of the database takes the service's lock. The block ends before the next
        // request so that the lock isn't held while the service handles it.
        std::lock_guard lock(service()->lock());
        // exec() returns an error, so false means the row went in. The empty ownerId matches no
        // user, which is why Alice is refused below although nobody else owns the file.
        ASSERT_FALSE(service()->db().exec("INSERT INTO files (id, name, data, ownerId, createdAt) VALUES ('old', 'a.jpg', x'01', '', 0)"));
    }
    EXPECT_EQ(remove(a, "old"), errc::kOperationForbidden);
    EXPECT_TRUE(stored("old"));
}

}  // namespace
}  // namespace backendtest
