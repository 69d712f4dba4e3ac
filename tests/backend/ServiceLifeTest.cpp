#include "platform/backend/service/users/UserAccounts.h"
#include "platform/foundation/Singletons.h"
#include "tests/backend/BackendFixture.h"

namespace backendtest {
namespace {

using backend::BackendUser;

class ServiceLifeTest : public BackendTest {};

// A request sent in the background right before the owner lets the service go (a log-out
// at exit) has run when the stop returns; nothing of it runs later on a freed service.
TEST_F(ServiceLifeTest, TheOwnersStopFinishesQueuedRequestsFirst) {
    auto a = device("phone");
    signUp(a, "alice");
    const std::string token = a->sessionToken();
    ASSERT_FALSE(token.empty());
    std::weak_ptr<backend::Service> old = service();
    BackendUser::logOut(a);  // queued, not waited for
    fnd::Singletons::reset();
    EXPECT_TRUE(old.expired()) << "the service outlived its owner";
    // The session was ended by the queued request before the stop returned.
    backend::setEmbeddedServerCode(servercode::appServerCode());
    auto reopened = service();
    std::lock_guard lock(reopened->lock());
    EXPECT_FALSE(reopened->users().userForToken(token));
}

TEST_F(ServiceLifeTest, ALineToAStoppedServiceAnswersUnreachable) {
    auto a = device("phone");
    signUp(a, "alice");
    service()->stop();
    auto blocking = a->send(a->makeRequest("records.find", {{"className", "TQActivity"}}));
    EXPECT_EQ(blocking.code, fnd::url_error::kNotConnected);
    EXPECT_EQ(blocking.domain, fnd::kUrlErrorDomain);
    std::optional<backend::Answer> background;
    a->sendAsync(a->makeRequest("records.find", {{"className", "TQActivity"}}), [&](backend::Answer r) { background = r; });
    waitFor([&] { return background.has_value(); });
    EXPECT_EQ(background->code, fnd::url_error::kNotConnected);
}

}  // namespace
}  // namespace backendtest
