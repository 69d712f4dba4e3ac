// Online password guessing: wrong passwords are counted per account and per client address
// in the database, past the limit every login of the account (or from the address) is
// refused until the window has passed, and a restart of the service forgets nothing.
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/users/UserAccounts.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "tests/backend/LoginServiceFixture.h"
#include "tests/backend/ServedFixture.h"
#include "tests/support/TestEnvironment.h"

namespace backendtest {
namespace {

using backend::Json;
namespace errc = backend::errc;

class LoginLimitTest : public LoginServiceTest {
protected:
    void SetUp() override {
        config.login.failuresPerAccount = 3;
        config.login.failuresPerAddress = 5;
        config.login.windowSeconds = 600;
        start({{"mobilePhoneNumber", "13800000001"}}, {{"mobilePhoneNumber", "13800000002"}});
    }
    int64_t logIn(const std::string& name, const std::string& password, const std::string& address = "10.0.0.1") {
        backend::Request request;
        request.kind = "users.logIn";
        request.body = {{"username", name}, {"password", password}};
        return service->handle(request, address).code;
    }
    int64_t logInByNumber(const std::string& number, const std::string& password, const std::string& address = "10.0.0.1") {
        backend::Request request;
        request.kind = "users.logInMobile";
        request.body = {{"mobilePhoneNumber", number}, {"password", password}};
        return service->handle(request, address).code;
    }

};

TEST_F(LoginLimitTest, AccountPastLimitRefusedAfterRestartUntilWindowEnds) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(logIn("alice", "guess" + std::to_string(i)), errc::kUsernamePasswordMismatch);
    // Past the limit: refused without trying the password, the right one too, by name or number.
    EXPECT_EQ(logIn("alice", "guess"), errc::kTooManyFailedLogins);
    EXPECT_EQ(logIn("alice", "right-alice"), errc::kTooManyFailedLogins);
    EXPECT_EQ(logInByNumber("13800000001", "right-alice", "10.0.0.9"), errc::kTooManyFailedLogins);
    backend::Request request;
    request.kind = "users.logIn";
    request.body = {{"username", "alice"}, {"password", "right-alice"}};
    auto refusal = service->handle(request, "10.0.0.1");
    EXPECT_NE(refusal.message.find("try again in 10 minutes"), std::string::npos) << refusal.message;
    // Another account is not touched.
    EXPECT_EQ(logIn("bob", "right-bob", "10.0.0.2"), 0);

    restart();
    EXPECT_EQ(logIn("alice", "right-alice"), errc::kTooManyFailedLogins) << "a restart reset the count";

    fnd::Clock::shared().advance(599);
    EXPECT_EQ(logIn("alice", "right-alice"), errc::kTooManyFailedLogins);
    fnd::Clock::shared().advance(2);
    EXPECT_EQ(logIn("alice", "right-alice"), 0);
    // The right password forgot the failures: the account has its full count again.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(logIn("alice", "guess"), errc::kUsernamePasswordMismatch);
    EXPECT_EQ(logIn("alice", "right-alice"), 0);
}

TEST_F(LoginLimitTest, AnAddressPastItsLimitIsRefusedForEveryAccountOthersAreNot) {
    // Guesses spread over names (some with no account) from one address.
    for (const char* name : {"alice", "bob", "carol", "dave", "erin"})
        EXPECT_NE(logIn(name, "guess", "10.6.6.6"), 0);
    EXPECT_EQ(logIn("bob", "right-bob", "10.6.6.6"), errc::kTooManyFailedLogins);
    EXPECT_EQ(logIn("zed", "guess", "10.6.6.6"), errc::kTooManyFailedLogins);
    EXPECT_EQ(logIn("bob", "right-bob", "10.0.0.2"), 0);
    EXPECT_EQ(logIn("alice", "right-alice", "10.0.0.3"), 0);
    restart();
    EXPECT_EQ(logIn("bob", "right-bob", "10.6.6.6"), errc::kTooManyFailedLogins);
}

TEST_F(LoginLimitTest, ANameWithoutAnAccountIsLimitedLikeAnAccount) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(logIn("nobody", "guess", "10.0.0." + std::to_string(i)), errc::kUserMobilePhoneNotFound);
    EXPECT_EQ(logIn("nobody", "guess", "10.0.0.9"), errc::kTooManyFailedLogins);
}

// The failures an older store counted in a table of their own still refuse after the upgrade,
// counted with every other limit's, and the old table is gone.
TEST_F(LoginLimitTest, AnOlderStoresFailuresStillCountInTheOneWindowTable) {
    auto alice = service->users().findBy("username", "alice");
    ASSERT_TRUE(alice);
    const double now = fnd::Clock::shared().now();
    auto& db = service->db();
    ASSERT_FALSE(db.exec("CREATE TABLE IF NOT EXISTS login_failures (subject TEXT NOT NULL, at REAL NOT NULL)"));
    for (int i = 0; i < 3; ++i)
        ASSERT_FALSE(db.exec("INSERT INTO login_failures (subject, at) VALUES (?, ?)", {std::string("account:") + alice->objectId, now - 10}));
    restart();
    EXPECT_EQ(logIn("alice", "right-alice", "10.0.0.7"), errc::kTooManyFailedLogins) << "the upgrade forgot the guesses";
    auto old = service->db().prepare("SELECT 1 FROM sqlite_master WHERE name = 'login_failures'");
    EXPECT_FALSE(old.step()) << "failures are counted in a table of their own";
    fnd::Clock::shared().advance(600);
    EXPECT_EQ(logIn("alice", "right-alice", "10.0.0.7"), 0) << "the old counts outlived their window";
}

// Over the network the service counts by the peer's address: guesses at many names from one
// address end in refusals for every login from it.
class ServedLoginLimitTest : public ServedTest {};

TEST_F(ServedLoginLimitTest, GuessesFromOneAddressAreCountedOverHttp) {
    auto guesser = remote("guesser");
    auto login = [&](const std::string& name, const std::string& password) {
        return guesser->send(guesser->makeRequest("users.logIn", {{"username", name}, {"password", password}})).code;
    };
    auto owner = remote("owner");
    signUp(owner, "alice");
    const int64_t perAddress = service()->config().login.failuresPerAddress;
    for (int64_t i = 0; i < perAddress; ++i) ASSERT_NE(login("name" + std::to_string(i), "guess"), errc::kTooManyFailedLogins);
    EXPECT_EQ(login("alice", "secret-alice"), errc::kTooManyFailedLogins);
    // In process nothing has an address: the account's own count is all that limits it.
    auto local = device("local");
    auto answer = local->send(local->makeRequest("users.logIn", {{"username", "alice"}, {"password", "secret-alice"}}));
    EXPECT_EQ(answer.code, 0) << answer.message;
}

}  // namespace
}  // namespace backendtest
