#pragma once

#include <memory>
#include <string>

#include "platform/backend/Backend.h"
#include "platform/backend/embedded/EmbeddedBackend.h"
#include "platform/backend/service/records/RecordStore.h"
#include "platform/backend/service/Service.h"
#include "servercode/AppServerCode.h"
#include "tests/support/TestEnvironment.h"

namespace backendtest {

// A fresh embedded service (seeded, running the app's server code) and helpers to make devices
// and accounts on it.
class BackendTest : public testenv::Test {
protected:
    BackendTest() { backend::setEmbeddedServerCode(servercode::appServerCode()); }
    std::shared_ptr<backend::Service> service() { return backend::embeddedService(); }
    std::shared_ptr<backend::Client> device(const std::string& name) {
        return backend::makeEmbeddedClient(name + ".json");
    }
    // Signs a new account up on `client` (blocking) and answers it.
    std::shared_ptr<backend::BackendUser> signUp(const std::shared_ptr<backend::Client>& client, const std::string& name,
                                                 const std::string& phone = {}) {
        auto user = backend::BackendUser::user(client);
        user->setUsername(name);
        user->setPassword("secret-" + name);
        user->set("nickname", name);
        if (!phone.empty()) user->setMobilePhoneNumber(phone);
        auto r = user->signUp();
        EXPECT_TRUE(r.ok()) << (r.error ? r.error->description : "");
        return user;
    }
    // Devices write only the classes the store has: the operator makes one a test writes.
    void operatorMakesClass(const std::string& className) {
        auto svc = service();
        std::lock_guard lock(svc->lock());
        ASSERT_FALSE(svc->records().ensureClass(className)) << className;
    }
    // Waits for a background call's callback on the main loop.
    template <class F>
    void waitFor(F&& done) {
        ASSERT_TRUE(runUntil(std::forward<F>(done)));
    }
};

// Two devices, "a" with alice signed in and "b" with bob.
class TwoUserTest : public BackendTest {
protected:
    void SetUp() override {
        a = device("a");
        b = device("b");
        alice = signUp(a, "alice");
        bob = signUp(b, "bob");
    }
    std::shared_ptr<backend::Client> a, b;
    std::shared_ptr<backend::BackendUser> alice, bob;
};

}  // namespace backendtest
