#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/InProcessTransport.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UrlSession.h"
#include "tests/backend/BackendFixture.h"

namespace backendtest {
namespace {

// A service that stops answering: its queue is held by work that does not finish. A blocking
// call made meanwhile gives up after the timeout with a network error instead of freezing
// the caller; once the service is free, calls work again.
TEST_F(BackendTest, ABlockingCallToAStuckServiceTimesOutWithANetworkError) {
    fnd::Settings::shared()->set("backend_blocking_timeout", "0.05");
    auto client = device("d");
    auto user = signUp(client, "dora");

    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    service()->enqueue([&] {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
    });
    // Background work queued behind the stuck task puts blocking calls in line too.
    bool backgroundDone = false;
    user->set("nickname", "later");
    user->saveInBackground([&](bool, fnd::MaybeError) { backgroundDone = true; });

    auto fetched = backend::BackendQuery::userQuery(client).getObjectWithId(user->objectId());
    ASSERT_TRUE(fetched.error);
    EXPECT_EQ(fetched.error->code, fnd::url_error::kNotConnected);
    EXPECT_EQ(fetched.error->domain, fnd::kUrlErrorDomain);

    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    waitFor([&] { return backgroundDone; });
    auto again = backend::BackendQuery::userQuery(client).getObjectWithId(user->objectId());
    EXPECT_FALSE(again.error);
}

TEST_F(BackendTest, TheTimeoutIsASettingWithASaneDefault) {
    EXPECT_EQ(backend::InProcessTransport::blockingTimeout(), 15);
    for (const char* bad : {"0", "-3", "soon"}) {
        fnd::Settings::shared()->set("backend_blocking_timeout", bad);
        EXPECT_EQ(backend::InProcessTransport::blockingTimeout(), 15) << bad;
    }
    fnd::Settings::shared()->set("backend_blocking_timeout", "2.5");
    EXPECT_EQ(backend::InProcessTransport::blockingTimeout(), 2.5);
}

}  // namespace
}  // namespace backendtest
