#pragma once

#include <memory>
#include <string>

#include "platform/backend/service/Service.h"
#include "platform/foundation/Paths.h"
#include "servercode/AppServerCode.h"
#include "tests/support/TestEnvironment.h"

namespace backendtest {

// A service of its own on a file in the test's folder, opened again by restart(), with Alice
// and Bob signed up by the operator ("right-alice", "right-bob"). Derived fixtures set the login
// limits in `config` before calling start().
class LoginServiceTest : public testenv::Test {
protected:
    // Each account's fields may carry more (a phone number).
    void start(const backend::Json& aliceExtra = backend::Json::object(), const backend::Json& bobExtra = backend::Json::object()) {
        config.databasePath = fnd::paths::join(env.root(), "logins.sqlite");
        config.serverCode = servercode::appServerCode();
        open();
        for (const auto& [name, extra] : {std::pair{"alice", aliceExtra}, std::pair{"bob", bobExtra}}) {
            backend::Json fields{{"username", name}, {"password", std::string("right-") + name}};
            fields.update(extra);
            auto made = service->handleAsOperator("users.signUp", {{"fields", fields}});
            ASSERT_TRUE(made.ok()) << made.message;
        }
    }
    void TearDown() override {
        if (service) service->stop();
    }
    void open() {
        auto [opened, error] = backend::Service::open(config);
        ASSERT_FALSE(error) << error->description;
        service = opened;
    }
    void restart() {
        service->stop();
        service.reset();
        open();
    }

    backend::ServiceConfig config;
    std::shared_ptr<backend::Service> service;
};

}  // namespace backendtest
