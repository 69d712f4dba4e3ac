/*
 * Gives a test two signed-up clients on one served backend and two ways to its records: requests
 * sent through a client, as a device sends them, and operator calls made straight on the service
 * without the network. Device writes go through save; made builds on it to expect success and
 * return the new id, and postBy builds on made. After a request, stored shows what the service
 * really holds, whatever the device was answered.
 */
#pragma once
// Two accounts on the served backend, Alice (the victim) and Mallory (who sends requests by
// hand), with the helpers that write and read records as a device and as the operator.

#include <memory>
#include <string>

#include "tests/backend/ServedFixture.h"
#include "tests/backend/WireJson.h"

namespace backendtest {

class ServedRecordsTest : public ServedTest {
protected:
    void SetUp() override {
        // Must come first: remote needs the running server's URL.
        ServedTest::SetUp();
        alice = remote("alice");
        mallory = remote("mallory");
        aliceId = signUp(alice, "alice")->objectId();
        malloryId = signUp(mallory, "mallory")->objectId();
    }

    backend::Answer save(const std::shared_ptr<backend::Client>& by, const std::string& className, const std::string& id,
                         backend::Json changes) {
        backend::Json body{{"className", className}, {"changes", std::move(changes)}};
        // Without an id the request makes a new record; with one it changes that record.
        if (!id.empty()) body["objectId"] = id;
        return by->send(by->makeRequest("records.save", std::move(body)));
    }
    std::string made(const std::shared_ptr<backend::Client>& by, const std::string& className, backend::Json changes) {
        auto answer = save(by, className, "", std::move(changes));
        EXPECT_TRUE(answer.ok()) << answer.message;
        return answer.body["record"].value("objectId", "");
    }
    backend::Answer asOperator(const std::string& kind, const backend::Json& body) {
        return service()->handleAsOperator(kind, body);
    }
    backend::Json stored(const std::string& className, const std::string& id) {
        return asOperator("records.fetch", {{"className", className}, {"objectId", id}}).body["record"];
    }
    // A file uploaded by the device, as the upload answers it.
    backend::Json upload(const std::shared_ptr<backend::Client>& by, const std::string& name) {
        auto answer = by->send(by->makeRequest("files.upload", {{"name", name}, {"data", "aGVsbG8="}}));
        EXPECT_TRUE(answer.ok()) << answer.message;
        return answer.body;
    }
    std::string postBy(const std::shared_ptr<backend::Client>& by, const std::string& userId, backend::Json extra = {}) {
        backend::Json changes{{"creator", pointer("_User", userId)}, {"activityContent", "hello"}, {"isDel", 0},
                              {"likes", backend::Json::array()}, {"comments", backend::Json::array()}};
        // Fields in extra replace defaults of the same name, so an isDel of 1 wins over the 0
        // above. The default extra is null, on which update would throw.
        if (extra.is_object()) changes.update(extra);
        return made(by, "TQActivity", std::move(changes));
    }

    std::shared_ptr<backend::Client> alice, mallory;
    std::string aliceId, malloryId;
};

}  // namespace backendtest
