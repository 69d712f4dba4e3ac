// One device folder used with the embedded backend and then with a served one (and back):
// each backend keeps its own installation and signed-in user for the device, so the server
// gets an installation of its own and a return finds the first backend's session again.
#include <gtest/gtest.h>

#include "platform/backend/server/Server.h"
#include "platform/backend/service/records/RecordStore.h"
#include "platform/foundation/Settings.h"
#include "tests/backend/BackendFixture.h"

namespace backendtest {
namespace {

using backend::PushInstallation;

class BackendSwitchTest : public BackendTest {
protected:
    void SetUp() override {
        // The served backend is another service with its own database, as on another machine.
        auto config = backend::serviceConfigFromSettings(env.root() + "/server.sqlite");
        config.serverCode = servercode::appServerCode();
        auto [opened, error] = backend::Service::open(config);
        ASSERT_FALSE(error) << error->description;
        remoteService = opened;
        backend::ServerOptions options;
        options.port = 0;
        options.threads = 2;
        auto [bound, bindError] = backend::Server::bind(options);
        ASSERT_FALSE(bindError) << bindError->description;
        server = std::move(bound);
        server->serve(remoteService);
    }
    void TearDown() override {
        fnd::Settings::shared()->set("backend_url", "");
        server.reset();
        if (remoteService) remoteService->stop();
    }
    // The device started again on the embedded backend or on the served one.
    std::shared_ptr<backend::Client> startOn(bool served) {
        fnd::Settings::shared()->set("backend_url", served ? server->url() : "");
        return backend::makeEmbeddedClient("BackendClient.json");
    }
    // The installation rows a backend keeps for `installationId`.
    static size_t installationRows(const std::shared_ptr<backend::Service>& service, const std::string& installationId) {
        std::lock_guard lock(service->lock());
        backend::QuerySpec query;
        query.className = "_Installation";
        query.where = backend::Json{{"installationId", installationId}};
        query.limit = 10;
        auto found = service->records().find(query);
        return found.error ? 0 : found.value.size();
    }

    std::shared_ptr<backend::Service> remoteService;
    std::unique_ptr<backend::Server> server;
};

TEST_F(BackendSwitchTest, EachBackendKeepsItsOwnInstallationAndUser) {
    auto embedded = startOn(false);
    auto local = signUp(embedded, "local-user");
    auto localInstallation = PushInstallation::currentInstallation(embedded);
    localInstallation->set("owner", local);
    ASSERT_TRUE(localInstallation->save().ok());
    std::string localId = embedded->installationId();
    embedded.reset();

    // Served: a fresh installation the server takes, nobody signed in.
    auto served = startOn(true);
    EXPECT_NE(served->installationId(), localId);
    EXPECT_FALSE(served->currentUser()) << "the embedded backend's session is not the server's";
    auto remote = signUp(served, "remote-user");
    auto remoteInstallation = PushInstallation::currentInstallation(served);
    remoteInstallation->set("owner", remote);
    auto saved = remoteInstallation->save();
    ASSERT_TRUE(saved.ok()) << saved.error->description;
    std::string remoteId = served->installationId();
    EXPECT_EQ(installationRows(remoteService, remoteId), 1u);
    EXPECT_EQ(installationRows(remoteService, localId), 0u);
    served.reset();

    // Back on the embedded backend: its own installation and user again.
    auto again = startOn(false);
    EXPECT_EQ(again->installationId(), localId);
    ASSERT_TRUE(again->currentUser());
    EXPECT_EQ(again->currentUser()->objectId(), local->objectId());
    EXPECT_TRUE(PushInstallation::currentInstallation(again)->save().ok());
    again.reset();

    // And the served one keeps its own as well.
    auto servedAgain = startOn(true);
    EXPECT_EQ(servedAgain->installationId(), remoteId);
    ASSERT_TRUE(servedAgain->currentUser());
    EXPECT_EQ(servedAgain->currentUser()->objectId(), remote->objectId());
}

}  // namespace
}  // namespace backendtest
