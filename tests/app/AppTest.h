#pragma once

#include <memory>
#include <string>

#include "app/model/TQCustomUser.h"
#include "app/model/TQRecordClasses.h"
#include "platform/backend/embedded/EmbeddedBackend.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/backend/sdk/Client.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Singletons.h"
#include "servercode/AppServerCode.h"
#include "tests/support/TestEnvironment.h"

namespace apptest {

// The fresh world plus the in-process backend with the record classes registered, as
// start-up leaves them.
class AppTest : public testenv::Test {
protected:
    void SetUp() override {
        backend::setEmbeddedServerCode(servercode::appServerCode());
        service = backend::embeddedService();
        ASSERT_TRUE(service);
        tq::registerRecordClasses();
    }

    // Signs up and signs in an account on `client` (the default client when none is given).
    std::shared_ptr<backend::BackendUser> signUp(const std::string& name, std::shared_ptr<backend::Client> client = nullptr,
                                                 int64_t gender = 0, const std::string& location = "北京") {
        auto user = backend::BackendUser::user(client);
        user->setUsername(name);
        user->setPassword("secret-" + name);
        TQCustomUser fields(user);
        fields.setNickname(name + "的昵称");
        fields.setGender(gender);
        fields.setLocationStr(location);
        fields.setCardNo(7);
        fields.setCardNumber("0420");
        auto result = user->signUp();
        EXPECT_TRUE(result.ok()) << (result.error ? result.error->localizedDescription() : "");
        return user;
    }

    // A new run of the app on the same device: every shared instance is dropped and made
    // again from disk (the test's folders and zone stay in place).
    void restartApp() {
        fnd::Singletons::reset();
        auto settings = fnd::Settings::shared();
        settings->set("app_home", env.root() + "/home");
        settings->set("data_folder", env.root() + "/data");
        settings->set("keychain_folder", env.root() + "/keychain");
        settings->set("time_zone", "Asia/Shanghai");
        backend::setEmbeddedServerCode(servercode::appServerCode());
        service = backend::embeddedService();
        tq::registerRecordClasses();
    }

    // Fields of a stored record that only the operator sets (what is counted on a post or a
    // channel follows its lists for everyone else), written as the operator into the store's
    // copy only: `record` stays as it was loaded.
    void setAsOperator(const std::shared_ptr<backend::BackendObject>& record, const backend::Json& changes) {
        auto answer = service->handleAsOperator(
            "records.save", {{"className", record->className()}, {"objectId", record->objectId()}, {"changes", changes}});
        EXPECT_TRUE(answer.ok()) << answer.message;
    }

    std::shared_ptr<backend::Service> service;
};

}  // namespace apptest
