// Guessing an account's password is limited without locking its owner out: wrong passwords are
// counted per account and address (and per address, and per account from new devices), while
// the account's own devices (installations that signed into it before) answer only for their
// own failures. Everything is kept in the database, so a restart changes nothing.
#include "platform/backend/network/NetworkTransport.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/backend/sdk/Client.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/server/Server.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "servercode/AppServerCode.h"
#include "tests/backend/LoginServiceFixture.h"
#include "tests/backend/RawConnection.h"
#include "tests/support/TestEnvironment.h"

namespace backendtest {
namespace {

using backend::Json;
namespace errc = backend::errc;

constexpr const char* kHome = "10.0.0.1";     // where Alice's phone signs in
constexpr const char* kGuesser = "10.6.6.6";  // where someone guesses her password
constexpr const char* kElsewhere = "10.0.0.2";

// Who logs in: a device (its installation id and secret; none: no installation) at an address.
struct Origin {
    std::string installationId, secret, address;
};
const Origin kAlicePhone{"alice-phone", "secret-of-alice-phone", kHome};
const Origin kAliceTablet{"alice-tablet", "secret-of-alice-tablet", kHome};

class LoginOwnDevices : public LoginServiceTest {
protected:
    void SetUp() override {
        config.login.failuresPerAccountAndAddress = 3;
        config.login.failuresPerAddress = 8;
        config.login.failuresPerAccount = 6;
        config.login.windowSeconds = 600;
        start();
        // Alice's phone and tablet signed into her account before: they are her own.
        for (const auto& device : {kAlicePhone, kAliceTablet}) ASSERT_EQ(logIn("alice", "right-alice", device), 0);
    }
    int64_t logIn(const std::string& name, const std::string& password, const Origin& from) {
        backend::Request request;
        request.kind = "users.logIn";
        request.body = {{"username", name}, {"password", password}};
        request.installationId = from.installationId;
        request.installationSecret = from.secret;
        auto answer = service->handle(request, from.address);
        return answer.code;
    }
    // `n` wrong passwords for `name` from `from`, each answered as a wrong password (or, for a
    // name no account has, as such).
    void guess(const std::string& name, int n, const Origin& from, int64_t answer = errc::kUsernamePasswordMismatch) {
        for (int i = 0; i < n; ++i) ASSERT_EQ(logIn(name, "guess" + std::to_string(i), from), answer) << "guess " << i;
    }

};

struct AfterGuessesCase {
    std::string name;
    std::string account;
    Origin from;
    int64_t code;
};

std::vector<AfterGuessesCase> afterGuessesCases() {
    const int64_t refused = errc::kTooManyFailedLogins;
    return {
        {"her phone at home", "alice", kAlicePhone, 0},
        {"her phone at the guesser's address", "alice", {kAlicePhone.installationId, kAlicePhone.secret, kGuesser}, 0},
        {"her tablet with no address", "alice", {kAliceTablet.installationId, kAliceTablet.secret, ""}, 0},
        {"her phone's id without its secret", "alice", {kAlicePhone.installationId, "forged", kGuesser}, refused},
        {"a new device at the guesser's address", "alice", {"new-device", "new-secret", kGuesser}, refused},
        {"no installation at the guesser's address", "alice", {"", "", kGuesser}, refused},
        {"a new device elsewhere", "alice", {"new-device", "new-secret", kElsewhere}, 0},
        {"another account at the guesser's address", "bob", {"", "", kGuesser}, 0},
    };
}

class AfterGuesses : public LoginOwnDevices,
                     public ::testing::WithParamInterface<std::tuple<AfterGuessesCase, bool>> {};

// Past the guesser's limit, with the right password: who is let in, now and after a restart.
TEST_P(AfterGuesses, OnlyGuesserRefused) {
    const auto& [c, restarted] = GetParam();
    guess("alice", 3, {"", "", kGuesser});
    ASSERT_EQ(logIn("alice", "right-alice", {"", "", kGuesser}), errc::kTooManyFailedLogins);
    if (restarted) restart();
    EXPECT_EQ(logIn(c.account, "right-" + c.account, c.from), c.code);
}

INSTANTIATE_TEST_SUITE_P(Table, AfterGuesses, ::testing::Combine(::testing::ValuesIn(afterGuessesCases()), ::testing::Bool()),
                         [](const auto& info) {
                             return testenv::caseName(info.index, (std::get<1>(info.param) ? "restarted " : "") +
                                                                      std::get<0>(info.param).name);
                         });

// An own device that keeps getting the password wrong is refused itself, and only itself.
TEST_F(LoginOwnDevices, AnOwnDeviceAnswersForItsOwnFailures) {
    guess("alice", 3, kAlicePhone);
    EXPECT_EQ(logIn("alice", "right-alice", kAlicePhone), errc::kTooManyFailedLogins);
    EXPECT_EQ(logIn("alice", "right-alice", kAliceTablet), 0);
    EXPECT_EQ(logIn("alice", "right-alice", {"new-device", "new-secret", kHome}), 0);
    restart();
    EXPECT_EQ(logIn("alice", "right-alice", kAlicePhone), errc::kTooManyFailedLogins);
    fnd::Clock::shared().advance(601);
    EXPECT_EQ(logIn("alice", "right-alice", kAlicePhone), 0);
}

// Guesses from many addresses: new devices of the account are refused everywhere once they add
// up, its own devices are not.
TEST_F(LoginOwnDevices, GuessesFromManyAddressesStopNewDevicesNotOwnOnes) {
    for (int i = 0; i < 3; ++i) guess("alice", 2, {"", "", "10.9.0." + std::to_string(i)});
    EXPECT_EQ(logIn("alice", "right-alice", {"new-device", "new-secret", "10.1.1.1"}), errc::kTooManyFailedLogins);
    EXPECT_EQ(logIn("alice", "right-alice", kAlicePhone), 0);
    EXPECT_EQ(logIn("bob", "right-bob", {"", "", "10.1.1.1"}), 0);
}

// Guesses at many names from one address: new devices there are refused for every account, the
// accounts' own devices there are not.
TEST_F(LoginOwnDevices, AnAddressPastItsLimitStillLetsOwnDevicesIn) {
    guess("bob", 2, {"", "", kGuesser});
    for (const char* name : {"carol", "dave", "erin"}) guess(name, 2, {"", "", kGuesser}, errc::kUserMobilePhoneNotFound);
    EXPECT_EQ(logIn("bob", "right-bob", {"", "", kGuesser}), errc::kTooManyFailedLogins);
    EXPECT_EQ(logIn("alice", "right-alice", {"new-device", "new-secret", kGuesser}), errc::kTooManyFailedLogins);
    EXPECT_EQ(logIn("alice", "right-alice", {kAlicePhone.installationId, kAlicePhone.secret, kGuesser}), 0);
    EXPECT_EQ(logIn("bob", "right-bob", {"", "", kElsewhere}), 0);
}

// A device that signs an account up is its own from then on.
TEST_F(LoginOwnDevices, TheDeviceThatSignedUpIsOwn) {
    backend::Request request;
    request.kind = "users.signUp";
    request.body = {{"fields", {{"username", "carol"}, {"password", "right-carol"}}}};
    request.installationId = "carol-phone";
    request.installationSecret = "secret-of-carol-phone";
    auto made = service->handle(request, kHome);
    ASSERT_TRUE(made.ok()) << made.message;
    guess("carol", 3, {"", "", kGuesser});
    EXPECT_EQ(logIn("carol", "right-carol", {"carol-phone", "secret-of-carol-phone", kGuesser}), 0);
    EXPECT_EQ(logIn("carol", "right-carol", {"", "", kGuesser}), errc::kTooManyFailedLogins);
}

// Over the network, on the real server: a guesser on another loopback address, then the
// owner's own phone signs in through the SDK; before and after the service restarts.
class ServedLoginOwnDevices : public testenv::Test {
protected:
    void SetUp() override {
        config.databasePath = fnd::paths::join(env.root(), "served.sqlite");
        config.serverCode = servercode::appServerCode();
        open();
        serve(0);
    }
    void TearDown() override {
        server.reset();
        if (service) service->stop();
    }
    void open() {
        auto [opened, error] = backend::Service::open(config);
        ASSERT_FALSE(error) << error->description;
        service = opened;
    }
    void serve(uint16_t port) {
        backend::ServerOptions options;
        options.port = port;
        options.threads = 2;
        auto [bound, error] = backend::Server::bind(options);
        ASSERT_FALSE(error) << error->description;
        server = std::move(bound);
        server->serve(service);
    }
    void restart() {
        const uint16_t port = server->port();
        server.reset();
        service->stop();
        service.reset();
        open();
        serve(port);
    }
    std::shared_ptr<backend::Client> phone(const std::string& name) {
        auto [transport, error] = backend::NetworkTransport::make(server->url(), 5);
        EXPECT_FALSE(error);
        return backend::Client::make(transport, name + ".json");
    }
    void signUp(const std::shared_ptr<backend::Client>& client, const std::string& name) {
        auto user = backend::BackendUser::user(client);
        user->setUsername(name);
        user->setPassword("secret-" + name);
        auto r = user->signUp();
        ASSERT_TRUE(r.ok()) << (r.error ? r.error->description : "");
    }
    static int64_t logIn(const std::shared_ptr<backend::Client>& client, const std::string& name,
                         const std::string& password) {
        auto r = backend::BackendUser::logIn(name, password, client);
        return r.error ? r.error->code : 0;
    }
    // A login sent by a bare client bound to `from` (a loopback address of its own).
    int64_t guess(const char* from, const std::string& name, const std::string& password) {
        backend::Request request;
        request.kind = "users.logIn";
        request.body = {{"username", name}, {"password", password}};
        RawConnection guesser(server->port(), from);
        EXPECT_TRUE(guesser.write(post("/api", request.toJson().dump())));
        auto [status, answer] = guesser.answer();
        EXPECT_NE(status, 0);
        return answer.code;
    }

    backend::ServiceConfig config;
    std::shared_ptr<backend::Service> service;
    std::unique_ptr<backend::Server> server;
};

TEST_F(ServedLoginOwnDevices, TheOwnersPhoneSignsInWhileTheGuesserIsRefused) {
    auto alicePhone = phone("alice-phone");
    signUp(alicePhone, "alice");
    auto bobPhone = phone("bob-phone");
    signUp(bobPhone, "bob");
    const int64_t limit = service->config().login.failuresPerAccountAndAddress;
    for (int64_t i = 0; i < limit; ++i) ASSERT_EQ(guess("127.0.0.2", "alice", "guess"), errc::kUsernamePasswordMismatch);
    EXPECT_EQ(guess("127.0.0.2", "alice", "guess"), errc::kTooManyFailedLogins);
    EXPECT_EQ(guess("127.0.0.2", "alice", "secret-alice"), errc::kTooManyFailedLogins);

    for (bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "after a restart" : "before a restart");
        if (restarted) restart();
        EXPECT_EQ(logIn(alicePhone, "alice", "secret-alice"), 0) << "the owner's own phone was locked out";
        EXPECT_EQ(logIn(bobPhone, "bob", "secret-bob"), 0);
        EXPECT_EQ(guess("127.0.0.2", "bob", "secret-bob"), 0) << "another account was refused at the guesser's address";
        EXPECT_EQ(guess("127.0.0.2", "alice", "secret-alice"), errc::kTooManyFailedLogins);
    }
    // A new phone of hers elsewhere is not held by one guesser.
    auto newPhone = phone("alice-new-phone");
    EXPECT_EQ(logIn(newPhone, "alice", "secret-alice"), 0);
}

TEST_F(ServedLoginOwnDevices, AnAddressPastItsOverallLimitRefusesEveryNewLogin) {
    auto alicePhone = phone("alice-phone");
    signUp(alicePhone, "alice");
    const int64_t perAddress = service->config().login.failuresPerAddress;
    for (int64_t i = 0; i < perAddress; ++i)
        ASSERT_NE(guess("127.0.0.3", "name" + std::to_string(i % 7), "guess"), errc::kTooManyFailedLogins) << i;
    EXPECT_EQ(guess("127.0.0.3", "alice", "secret-alice"), errc::kTooManyFailedLogins);
    EXPECT_EQ(guess("127.0.0.3", "someone", "guess"), errc::kTooManyFailedLogins);
    EXPECT_EQ(guess("127.0.0.4", "alice", "secret-alice"), 0);
    restart();
    EXPECT_EQ(guess("127.0.0.3", "alice", "secret-alice"), errc::kTooManyFailedLogins);
    EXPECT_EQ(logIn(alicePhone, "alice", "secret-alice"), 0);
}

}  // namespace
}  // namespace backendtest
