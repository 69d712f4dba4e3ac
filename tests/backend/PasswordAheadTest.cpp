// A new password is hashed, and a login's password checked, before the write lock (the
// derivation is slow on purpose). The write stores that hash only when it was made for the very
// password it stores, and takes that check only while the account's stored hash is still the
// one it was made against.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/users/PasswordHasher.h"
#include "platform/backend/service/users/UserAccounts.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Paths.h"
#include "tests/backend/BackendFixture.h"
#include "tests/support/TestEnvironment.h"

namespace backendtest {
namespace {

using backend::HashedPassword;
using backend::Json;
using backend::PasswordHasher;
using backend::Request;

// Sets only the kind and body, so the other members of the request keep their defaults.
Request requestOf(const std::string& kind, Json body) {
    Request r;
    r.kind = kind;
    r.body = std::move(body);
    return r;
}

// Runs hashAhead over a table of requests. It gives a hash for a sign-up whose fields hold a
// non-empty text password, and for a save of a _User record that names its objectId and has such a
// password among its changes. Malformed bodies must give null like the rest, so a wrong type is an
// ordinary answer here.
TEST(PasswordAheadTest, HashedAheadOnlyForRequestsThatSetAPassword) {
    struct Case {
        const char* what;
        Request request;
        std::optional<std::string> hashed;  // the password hashed ahead; none when nothing is
    };
    // The explicit length 7 counts three UTF-8 bytes, the NUL and three more bytes. Built from the
    // bare literal, the string would end at the NUL and the case would no longer show that the
    // whole password is kept.
    const Case cases[] = {
        {"sign-up", requestOf("users.signUp", {{"fields", {{"username", "a"}, {"password", "p1"}}}}), "p1"},
        {"an account's save",
         requestOf("records.save", {{"className", "_User"}, {"objectId", "u1"}, {"changes", {{"password", "p3"}}}}), "p3"},
        {"NUL and non-ASCII", requestOf("users.signUp", {{"fields", {{"password", std::string("密\0码", 7)}}}}),
         std::string("密\0码", 7)},
        {"another class",
         requestOf("records.save", {{"className", "TQActivity"}, {"objectId", "a1"}, {"changes", {{"password", "p"}}}}),
         std::nullopt},
        {"a new account by a save (refused to devices)",
         requestOf("records.save", {{"className", "_User"}, {"changes", {{"password", "p2"}}}}), std::nullopt},
        {"a login", requestOf("users.logIn", {{"username", "a"}, {"password", "p"}}), std::nullopt},
        {"a reset", requestOf("users.resetPassword", {{"password", "p"}, {"code", "1"}}), std::nullopt},
        {"a number", requestOf("users.signUp", {{"fields", {{"password", 123}}}}), std::nullopt},
        {"empty", requestOf("users.signUp", {{"fields", {{"password", ""}}}}), std::nullopt},
        {"an operation", requestOf("records.save", {{"className", "_User"}, {"changes", {{"password", {{"__op", "Delete"}}}}}}),
         std::nullopt},
        {"none", requestOf("users.signUp", {{"fields", {{"username", "a"}}}}), std::nullopt},
        {"fields not a dictionary", requestOf("users.signUp", {{"fields", "password"}}), std::nullopt},
        {"changes not a dictionary",
         requestOf("records.save", {{"className", "_User"}, {"objectId", "u1"}, {"changes", Json::array()}}), std::nullopt},
        {"class not a text",
         requestOf("records.save", {{"className", 5}, {"objectId", "u1"}, {"changes", {{"password", "p"}}}}), std::nullopt},
    };
    for (const auto& c : cases) {
        auto ahead = backend::UserAccounts::hashAhead(c.request);
        // Stops the test at a mismatch, so past this line the hash and the expected password are
        // both there or both missing. The one null check below therefore guards both dereferences.
        ASSERT_EQ(ahead != nullptr, c.hashed.has_value()) << c.what;
        if (!ahead) continue;
        EXPECT_EQ(ahead->password, *c.hashed) << c.what;
        EXPECT_TRUE(PasswordHasher::verify(*c.hashed, ahead->hash)) << c.what;
    }
}

TEST(PasswordAheadTest, AHashMadeForAnotherPasswordIsNeverTaken) {
    const HashedPassword ahead{"first", PasswordHasher::hash("first")};
    // The salt shows which path ran: a hash derived afresh gets a salt of its own, so finding the
    // same salt and hash means the one made ahead was handed back.
    const auto taken = PasswordHasher::hashOrTake("first", &ahead);
    EXPECT_EQ(taken.salt, ahead.hash.salt);
    EXPECT_EQ(taken.hash, ahead.hash.hash);

    const auto other = PasswordHasher::hashOrTake("second", &ahead);
    EXPECT_TRUE(PasswordHasher::verify("second", other));
    EXPECT_FALSE(PasswordHasher::verify("first", other));
    EXPECT_NE(other.salt, ahead.hash.salt);

    // The password matches here but the hash is empty, so matching the text is not enough:
    // hashOrTake has to derive a hash itself, as it does when given no hash at all.
    const HashedPassword failed{"first", {}};  // a derivation that gave nothing
    EXPECT_TRUE(PasswordHasher::verify("first", PasswordHasher::hashOrTake("first", &failed)));
    EXPECT_TRUE(PasswordHasher::verify("first", PasswordHasher::hashOrTake("first", nullptr)));
}

TEST(PasswordAheadTest, ALoginCheckIsTakenOnlyForItsAccountPasswordAndHash) {
    // Each variant below departs from this hash in one respect: the salt alone, the round count
    // alone, or a whole hash of another password. A comparison that skipped the salt or the rounds
    // would take a check it must leave.
    const auto stored = PasswordHasher::hash("right");
    auto otherSalt = stored;
    otherSalt.salt = PasswordHasher::hash("right").salt;
    auto otherRounds = stored;
    otherRounds.iterations += 1;
    const auto otherHash = PasswordHasher::hash("else");
    struct Case {
        const char* what;
        std::string userId, password;
        backend::PasswordHash stored;
        bool taken;
    };
    const Case cases[] = {
        {"all the same", "u1", "right", stored, true},      {"another account", "u2", "right", stored, false},
        {"another password", "u1", "wrong", stored, false},
        {"another salt", "u1", "right", otherSalt, false},  {"other rounds", "u1", "right", otherRounds, false},
        {"another hash", "u1", "right", otherHash, false},
    };
    for (const auto& c : cases) {
        // The real answer for this row, worked out without any check made ahead. For the other
        // account it is true, as password and hash still match; for the changed salt it is false.
        const bool truth = PasswordHasher::verify(c.password, c.stored);
        // Made ahead for u1 and "right" against `stored`, and saying the opposite of the truth:
        // whether it is taken shows in the answer.
        const backend::CheckedPassword lie{"u1", "right", stored, !truth};
        // With everything the same the truth is true, the lie says false, and false must come
        // back. With another password the truth is false, the lie says true, and false must come
        // back because the lie is left aside.
        EXPECT_EQ(PasswordHasher::verifyOrTake(c.userId, c.password, c.stored, &lie), c.taken ? !truth : truth) << c.what;
        EXPECT_EQ(PasswordHasher::verifyOrTake(c.userId, c.password, c.stored, nullptr), truth) << c.what;
    }
}

// On a database file, so that logins are checked on a reader before the lock.
class PasswordChangedWhileLoginWaitsTest : public testenv::Test {
protected:
    void SetUp() override {
        backend::ServiceConfig config;
        config.databasePath = fnd::paths::join(env.root(), "accounts.sqlite");
        config.serverCode = servercode::appServerCode();
        auto [opened, error] = backend::Service::open(config);
        // The description is read only when the assertion fails, which is when there is an error
        // to read it from.
        ASSERT_FALSE(error) << error->description;
        service = opened;
        auto made = service->handleAsOperator("users.signUp", {{"fields", {{"username", "alice"}, {"password", "old"}}}});
        ASSERT_TRUE(made.ok()) << made.message;
        aliceId = made.body["record"]["objectId"];
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, when the service may never
        // have been opened.
        if (service) service->stop();
    }
    // A login queued for the lock while this thread holds it and changes the password to `now`.
    backend::Answer logInAcrossChange(const std::string& password, const std::string& now) {
        Request login = requestOf("users.logIn", {{"username", "alice"}, {"password", password}});
        backend::Answer late;
        // Taken before the thread starts, so the login cannot get through its locked part before
        // the password changes.
        std::unique_lock held(service->lock());
        // The thread writes the answer through a reference, so it may be read only after the join.
        std::thread waiting([&] { late = service->handle(login, "10.0.0.1"); });
        // Waits until the login is queued, at which point its check against the old hash is
        // already made. The limit of 5000 sleeps of at least 1 ms keeps a login that never queues
        // from hanging the test.
        for (int i = 0; i < 5000 && service->queuedWrites() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A non-fatal check, since leaving early would destroy a thread not yet joined and end the
        // whole program.
        EXPECT_EQ(service->queuedWrites(), 1);
        EXPECT_FALSE(service->users().setPassword(aliceId, now));
        // Must come before the join: the login needs this lock to finish, so joining first would
        // wait forever.
        held.unlock();
        waiting.join();
        return late;
    }
    std::shared_ptr<backend::Service> service;
    std::string aliceId;
};

TEST_F(PasswordChangedWhileLoginWaitsTest, StoredPasswordWhenItRunsIsChecked) {
    // "old" was right when checked ahead and is wrong by the time the login runs, so a stale yes
    // must not let it in.
    EXPECT_EQ(logInAcrossChange("old", "new").code, backend::errc::kUsernamePasswordMismatch);
    // The reverse: the stored password is still "new" when "newer" is checked ahead, and the stale
    // no must not refuse it.
    EXPECT_TRUE(logInAcrossChange("newer", "newer").ok());
    EXPECT_EQ(service->handle(requestOf("users.logIn", {{"username", "alice"}, {"password", "new"}}), "10.0.0.1").code,
              backend::errc::kUsernamePasswordMismatch);
    EXPECT_TRUE(service->handle(requestOf("users.logIn", {{"username", "alice"}, {"password", "newer"}}), "10.0.0.1").ok());
}

class PasswordAheadServiceTest : public BackendTest {};

// Through the service, as a device sends them: each way of setting a password logs in with it.
TEST_F(PasswordAheadServiceTest, EachWayOfSettingAPasswordLogsInWithIt) {
    auto a = device("a");
    auto send = [&](const std::string& kind, Json body) { return a->send(a->makeRequest(kind, std::move(body))); };
    auto logIn = [&](const std::string& name, const std::string& password) {
        return send("users.logIn", {{"username", name}, {"password", password}});
    };
    ASSERT_TRUE(send("users.signUp", {{"fields", {{"username", "ann"}, {"password", "ann-1"}}}}).ok());
    ASSERT_TRUE(send("users.signUp", {{"fields", {{"username", "bo"}, {"password", "bo-1"}}}}).ok());
    EXPECT_TRUE(logIn("ann", "ann-1").ok());
    EXPECT_TRUE(logIn("bo", "bo-1").ok());
    // The password of one account must not open another, even though it is valid for bo.
    EXPECT_EQ(logIn("ann", "bo-1").code, backend::errc::kUsernamePasswordMismatch);

    // Signed in as ann: her own save changes her password; the old one no longer logs in.
    auto signedIn = logIn("ann", "ann-1");
    ASSERT_TRUE(signedIn.ok());
    const std::string annId = signedIn.body["record"]["objectId"];
    // Built by hand rather than through send, because the session token from the login has to be
    // put on the request before it goes out.
    auto change = a->makeRequest("records.save", {{"className", "_User"}, {"objectId", annId}, {"changes", {{"password", "ann-2"}}}});
    change.sessionToken = signedIn.body["sessionToken"];
    ASSERT_TRUE(a->send(change).ok());
    EXPECT_TRUE(logIn("ann", "ann-2").ok());
    EXPECT_EQ(logIn("ann", "ann-1").code, backend::errc::kUsernamePasswordMismatch);
}

}  // namespace
}  // namespace backendtest
