// A write's caller is told apart before the write lock, from what the service already knows.
// Whatever changes while the write waits for the lock (a session ended, an installation's
// secret bound by another device) must be what the write acts on.
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/users/UserAccounts.h"
#include "tests/backend/BackendFixture.h"
#include "tests/backend/WireJson.h"

namespace backendtest {
namespace {

using backend::Answer;
using backend::Json;
using backend::Request;

class CallerBeforeLockTest : public BackendTest {
protected:
    // Holds the write lock while `request` is checked and queued on another thread, runs
    // `meanwhile` (on this thread, inside the lock), then lets the queued write run: its answer.
    template <class F>
    Answer answerQueuedAcross(const Request& request, F&& meanwhile) {
        auto svc = service();
        Answer late;
        std::unique_lock held(svc->lock());
        std::thread writer([&] { late = svc->handle(request); });
        for (int i = 0; i < 5000 && svc->queuedWrites() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(svc->queuedWrites(), 1);
        meanwhile();
        held.unlock();
        writer.join();
        return late;
    }
    int64_t postsSaying(const std::string& text) {
        auto svc = service();
        std::lock_guard lock(svc->lock());
        backend::QuerySpec q;
        q.className = "TQActivity";
        q.where = Json{{"activityContent", text}};
        return svc->records().count(q).value;
    }
};

TEST_F(CallerBeforeLockTest, SessionEndedWhileTheWriteWaitsIsRefused) {
    auto svc = service();
    auto client = device("a");
    const std::string aliceId = signUp(client, "alice")->objectId();
    auto post = [&](const std::string& text) {
        return client->makeRequest("records.save", {{"className", "TQActivity"},
                                                    {"changes", {{"activityContent", text}, {"creator", pointer("_User", aliceId)}}}});
    };
    // The session is known before the lock: a first write made it so.
    ASSERT_TRUE(svc->handle(post("first")).ok());
    const Request late = post("late");
    const Request logOut = client->makeRequest("users.logOut", Json::object());
    ASSERT_EQ(late.sessionToken, logOut.sessionToken);

    auto answer = answerQueuedAcross(late, [&] { ASSERT_TRUE(svc->handle(logOut).ok()); });
    EXPECT_FALSE(answer.ok());
    EXPECT_EQ(answer.code, backend::errc::kInvalidSession) << answer.message;
    EXPECT_EQ(postsSaying("late"), 0);
    // Ended by another account's password reset, every session of the user at once.
    auto again = device("b");
    const std::string bobId = signUp(again, "bob")->objectId();
    ASSERT_TRUE(svc->handle(again->makeRequest("records.save",
                                               {{"className", "TQActivity"},
                                                {"changes", {{"activityContent", "b1"}, {"creator", pointer("_User", bobId)}}}}))
                    .ok());
    auto bobsLate = again->makeRequest("records.save", {{"className", "TQActivity"},
                                         {"changes", {{"activityContent", "b2"}, {"creator", pointer("_User", bobId)}}}});
    answer = answerQueuedAcross(bobsLate, [&] { ASSERT_FALSE(svc->users().endAllSessions(bobId)); });
    EXPECT_EQ(answer.code, backend::errc::kInvalidSession) << answer.message;
    EXPECT_EQ(postsSaying("b2"), 0);
}

TEST_F(CallerBeforeLockTest, SecretBoundWhileTheWriteWaitsIsTheOneThatHolds) {
    auto svc = service();
    auto owner = device("owner");
    // Another device names the owner's installation with a secret of its own, before the owner
    // has been answered once: nothing is bound yet when it is checked.
    Request hostile = owner->makeRequest("records.save", {{"className", "_Installation"},
                                                          {"changes", {{"deviceToken", "stolen"}}}});
    hostile.installationSecret = "not-the-owners-secret";
    const Request first = owner->makeRequest("records.save", {{"className", "_Installation"},
                                                              {"changes", {{"deviceToken", "owner-token"}}}});
    ASSERT_NE(first.installationSecret, hostile.installationSecret);

    auto answer = answerQueuedAcross(hostile, [&] { ASSERT_TRUE(svc->handle(first).ok()); });
    EXPECT_FALSE(answer.ok()) << answer.body.dump();
    std::lock_guard lock(svc->lock());
    backend::QuerySpec q;
    q.className = "_Installation";
    q.where = Json{{"installationId", first.installationId}};
    auto found = svc->records().find(q);
    ASSERT_FALSE(found.error);
    ASSERT_EQ(found.value.size(), 1u);
    EXPECT_EQ(found.value.front().fields.value("deviceToken", ""), "owner-token");
}

}  // namespace
}  // namespace backendtest
