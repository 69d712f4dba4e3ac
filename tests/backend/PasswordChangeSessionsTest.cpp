// A password change over the network signs out every other session of the account: a device
// signed in before the change can neither post nor set the password again, while the device
// that changed it goes on. Whoever else sets the password (the operator) ends every session.
#include "platform/backend/sdk/ErrorCodes.h"
#include "tests/backend/DatabaseSnapshot.h"
#include "tests/backend/ServedFixture.h"
#include "tests/backend/WireJson.h"

namespace backendtest {
namespace {

using backend::Json;
namespace errc = backend::errc;

enum class Changer { Self, Operator };

struct ChangeCase {
    std::string name;
    Changer changer;
};

class PasswordChangeSessionsTest : public ServedTest, public ::testing::WithParamInterface<ChangeCase> {
protected:
    void SetUp() override {
        ServedTest::SetUp();
        phone = remote("phone");
        aliceId = signUp(phone, "alice")->objectId();
        for (const char* name : {"tablet", "stolen"}) {
            auto device = remote(name);
            ASSERT_TRUE(backend::BackendUser::logIn("alice", "secret-alice", device).ok());
            others.push_back(device);
        }
    }
    // The binding screen's request: the account's record saved with the password alone.
    static backend::Answer setPassword(const std::shared_ptr<backend::Client>& device, const std::string& id,
                                       const std::string& password) {
        return device->send(device->makeRequest(
            "records.save", {{"className", "_User"}, {"objectId", id}, {"changes", {{"password", password}}}}));
    }
    backend::Answer postFrom(const std::shared_ptr<backend::Client>& device, const std::string& text) {
        return device->send(device->makeRequest(
            "records.save", {{"className", "TQActivity"},
                             {"changes", {{"creator", pointer("_User", aliceId)}, {"activityContent", text}}}}));
    }

    std::shared_ptr<backend::Client> phone;
    std::vector<std::shared_ptr<backend::Client>> others;
    std::string aliceId;
};

TEST_P(PasswordChangeSessionsTest, SessionsOpenedBeforeTheChangeEnd) {
    for (const auto& device : others) ASSERT_TRUE(postFrom(device, "before").ok());
    if (GetParam().changer == Changer::Self) {
        auto changed = setPassword(phone, aliceId, "new-secret");
        ASSERT_TRUE(changed.ok()) << changed.message;
    } else {
        ASSERT_TRUE(service()
                        ->handleAsOperator("records.save",
                                           {{"className", "_User"}, {"objectId", aliceId}, {"changes", {{"password", "new-secret"}}}})
                        .ok());
    }
    const auto before = databaseSnapshot(*service());
    for (const auto& device : others) {
        EXPECT_EQ(postFrom(device, "after").code, errc::kInvalidSession);
        EXPECT_EQ(setPassword(device, aliceId, "taken-back").code, errc::kInvalidSession);
    }
    EXPECT_EQ(databaseSnapshot(*service()), before) << "an ended session stored something";

    // The changer's own session stays; the operator's change ends the phone's too.
    if (GetParam().changer == Changer::Self) {
        EXPECT_TRUE(postFrom(phone, "still here").ok());
        EXPECT_TRUE(setPassword(phone, aliceId, "newer-secret").ok());
    } else {
        EXPECT_EQ(postFrom(phone, "after").code, errc::kInvalidSession);
    }
    // The old password opens nothing; the new one opens a session that works.
    auto tablet = others.front();
    EXPECT_EQ(backend::BackendUser::logIn("alice", "secret-alice", tablet).error->code, errc::kUsernamePasswordMismatch);
    const std::string now = GetParam().changer == Changer::Self ? "newer-secret" : "new-secret";
    ASSERT_TRUE(backend::BackendUser::logIn("alice", now, tablet).ok());
    EXPECT_TRUE(postFrom(tablet, "signed in again").ok());
}

INSTANTIATE_TEST_SUITE_P(By, PasswordChangeSessionsTest,
                         ::testing::Values(ChangeCase{"self", Changer::Self}, ChangeCase{"operator", Changer::Operator}),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

// A save that keeps the password as it was (none given, or refused) ends no session.
class PasswordKeptSessionsTest : public ServedTest {};

TEST_F(PasswordKeptSessionsTest, ASaveWithoutANewPasswordEndsNoSession) {
    auto phone = remote("phone");
    const std::string id = signUp(phone, "alice")->objectId();
    auto tablet = remote("tablet");
    ASSERT_TRUE(backend::BackendUser::logIn("alice", "secret-alice", tablet).ok());
    const Json saves[] = {
        {{"nickname", "Alice"}},
        {{"password", ""}},
        {{"password", 12345}},
        {{"password", {{"__op", "Batch"}, {"ops", Json::array({"x"})}}}},
    };
    for (const auto& changes : saves) {
        SCOPED_TRACE(changes.dump());
        phone->send(phone->makeRequest("records.save", {{"className", "_User"}, {"objectId", id}, {"changes", changes}}));
        auto answer = tablet->send(tablet->makeRequest(
            "records.save", {{"className", "TQActivity"}, {"changes", {{"creator", pointer("_User", id)}, {"activityContent", "x"}}}}));
        EXPECT_TRUE(answer.ok()) << answer.message;
    }
}

}  // namespace
}  // namespace backendtest
