// A stored file (a feed photo) is served beside the writes: a download never waits for the
// write lock, nor takes it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>

#include "platform/backend/service/Service.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Value.h"
#include "servercode/AppServerCode.h"
#include "tests/support/TestEnvironment.h"

namespace backendtest {
namespace {

using backend::Json;

// Each test starts with its own store in the test's directory, holding one user and one uploaded
// photo, whose address the test then requests through answerHttp.
class FileDownloadTest : public testenv::Test {
protected:
    void SetUp() override {
        backend::ServiceConfig config;
        config.databasePath = fnd::paths::join(env.root(), "files.sqlite");
        config.serverCode = servercode::appServerCode();
        config.baseUrl = "https://files.test";
        auto [opened, error] = backend::Service::open(config);
        ASSERT_FALSE(error) << error->description;
        service = opened;
        // The upload below carries the session token this sign-up returns, so the user has to be
        // made first.
        auto made = service->handleAsOperator("users.signUp", {{"fields", {{"username", "ann"}, {"password", "pw"}}}});
        ASSERT_TRUE(made.ok()) << made.message;
        backend::Request upload;
        upload.kind = "files.upload";
        upload.sessionToken = made.body["sessionToken"];
        upload.body = {{"name", "photo.jpg"}, {"data", fnd::base64::encode(photo)}};
        auto uploaded = service->handle(upload);
        ASSERT_TRUE(uploaded.ok()) << uploaded.message;
        url = uploaded.body["url"];
    }
    void TearDown() override {
        // A fatal assertion in SetUp still leads here, and service is null if the store failed to
        // open.
        if (service) service->stop();
    }
    // Answered on another thread while this one holds the write lock; nothing when it waited.
    std::optional<fnd::UrlResponse> answeredBesideTheLock(const std::string& method, const std::string& at) {
        // Taken before the request starts, so the whole answer has to be made with the lock held
        // elsewhere.
        std::unique_lock held(service->lock());
        auto answer = std::async(std::launch::async, [&] { return service->answerHttp(fnd::UrlRequest{method, at, {}, {}, 5}); });
        // A generous bound: a download that waits for the lock never ends while it is held.
        const bool ready = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        // Released before get(): a download that did wait can then finish, where get() under the
        // lock would block forever. The late answer is still collected, so the thread ends before
        // the locals it refers to, but the result is nullopt.
        held.unlock();
        auto response = answer.get();
        if (!ready) return std::nullopt;
        return response;
    }
    // Seven bytes with a zero among them: a body cut at the zero would hold two bytes and fail the
    // comparison, and Content-Length has to be "7".
    const fnd::Data photo{0xff, 0xd8, 0x00, 0x01, 0x02, 0xff, 0xd9};
    std::shared_ptr<backend::Service> service;
    std::string url;
};

TEST_F(FileDownloadTest, IsServedWhileAWriteHoldsTheLock) {
    auto got = answeredBesideTheLock("GET", url);
    ASSERT_TRUE(got) << "the download waited for the write lock";
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, photo);
    EXPECT_EQ(got->headers["Content-Length"], std::to_string(photo.size()));

    // HEAD sends no body but still states the full length, 7 here.
    auto head = answeredBesideTheLock("HEAD", url);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.empty());
    EXPECT_EQ(head->headers["Content-Length"], std::to_string(photo.size()));

    // Ids that match no stored file, including SQL text and one with a zero byte, kept by giving
    // the length 3. Each has to get a 404 without waiting for the lock, so a failed lookup is held
    // to the same rule as a hit.
    for (const std::string& missing : {std::string("nope"), std::string("' OR 1=1 --"), std::string("a\0b", 3), std::string()}) {
        auto none = answeredBesideTheLock("GET", "https://files.test/files/" + missing + "/photo.jpg");
        ASSERT_TRUE(none) << missing;
        EXPECT_EQ(none->status, 404) << missing;
    }
}

}  // namespace
}  // namespace backendtest
