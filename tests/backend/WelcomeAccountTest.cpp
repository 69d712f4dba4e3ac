// The operator's welcome account, the partner of a new device's first chat: the service names
// it to devices, and only the account the operator made counts, never one that took its name.
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/Seeder.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "servercode/AppServerCode.h"
#include "tests/backend/ServedFixture.h"

namespace backendtest {
namespace {

using backend::Json;
namespace errc = backend::errc;

class WelcomeAccountTest : public BackendTest {
protected:
    // A new device's question (it has no session yet).
    backend::Answer askWelcome(backend::Service& service) {
        return service.handle(phone->makeRequest("params.welcome", Json::object()));
    }
    std::shared_ptr<backend::Client> phone = device("phone");
};

TEST_F(WelcomeAccountTest, TheSeededWelcomeAccountIsNamedUntilItIsGone) {
    auto answer = askWelcome(*service());
    ASSERT_TRUE(answer.ok()) << answer.message;
    EXPECT_EQ(answer.body["objectId"], "welcome000");
    ASSERT_TRUE(service()->handleAsOperator("records.delete", {{"objects", {{{"className", "_User"}, {"objectId", "welcome000"}}}}}).ok());
    EXPECT_EQ(askWelcome(*service()).code, errc::kObjectNotFound);
}

TEST_F(WelcomeAccountTest, AnAccountThatTookTheWelcomeNameIsNotWelcome) {
    auto config = backend::serviceConfigFromSettings(fnd::paths::join(env.root(), "unseeded.sqlite"));
    config.serverCode = servercode::appServerCode();
    config.seedDir.clear();
    auto [svc, error] = backend::Service::open(config);
    ASSERT_FALSE(error);
    auto made = svc->handle(phone->makeRequest("users.signUp", {{"fields", {{"username", "welcome"}, {"password", "pretender"}}}}));
    ASSERT_TRUE(made.ok()) << made.message;
    EXPECT_EQ(askWelcome(*svc).code, errc::kObjectNotFound);
    // The operator taking that account on makes it the welcome account.
    auto file = fnd::paths::join(env.root(), "welcome.json");
    ASSERT_FALSE(fnd::paths::writeFileAtomically(file, std::string(R"({"username": "welcome"})")));
    auto taken = backend::Seeder::createWelcomeAccount(*svc, file, "");
    ASSERT_FALSE(taken.error);
    auto answer = askWelcome(*svc);
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer.body["objectId"], made.body["record"]["objectId"]);
    svc->stop();
}

class ServedWelcomeTest : public ServedTest {
protected:
    void SetUp() override {
        ServedTest::SetUp();
        settings->set("backend_url", server->url());
    }
    std::shared_ptr<fnd::Settings> settings = fnd::Settings::shared();
};

TEST_F(ServedWelcomeTest, ADeviceOnAServedBackendLearnsTheWelcomeAccount) {
    settings->set("welcome_account_id", "");
    auto device = backend::makeEmbeddedClient("served-phone.json");
    ASSERT_TRUE(arrives([&] { return !settings->get("welcome_account_id").empty(); }));
    EXPECT_EQ(settings->get("welcome_account_id"), "welcome000");
}

TEST_F(ServedWelcomeTest, AWelcomeAccountNamedBySettingIsKept) {
    settings->set("welcome_account_id", "chosenByHand");
    auto device = backend::makeEmbeddedClient("served-phone.json");
    // A request after any the device made at start: its answer comes after theirs.
    bool answered = false;
    device->sendAsync(device->makeRequest("params.fetch", Json::object()), [&](backend::Answer) { answered = true; });
    ASSERT_TRUE(arrives([&] { return answered; }));
    EXPECT_EQ(settings->get("welcome_account_id"), "chosenByHand");
}

}  // namespace
}  // namespace backendtest
