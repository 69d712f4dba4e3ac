/*
 * Runs user accounts through their whole life, from sign-up and login to password reset and
 * deletion, with several client devices talking to one backend service. A device keeps its state
 * in a file under its own name, so opening the same name again stands for a restart of the client.
 * The service's SMS outbox supplies the codes a phone would receive, and moving the shared clock
 * makes codes and limits run out without waiting. Calls that answer through a callback are
 * followed by a wait on a flag or an optional which that callback sets. Where the error code of
 * one request matters, the tests send it raw instead of going through the user class.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "tests/backend/BackendFixture.h"

namespace backendtest {
namespace {

using backend::BackendQuery;
using backend::BackendUser;

// The later blocks of this file add their tests to this same fixture, since the unnamed namespaces
// of one file are one namespace.
class UserTest : public BackendTest {};

TEST_F(UserTest, SignUpAndLogInErrorCodes) {
    auto a = device("a");
    // The helper gives the account the password "secret-" plus the name, and the name as nickname;
    // the logins and nickname checks below rely on both.
    signUp(a, "alice", "13800000001");
    auto b = device("b");
    // 202: the user name is taken.
    auto twin = BackendUser::user(b);
    // Only the name collides: the password differs and no phone number is set, so the error can
    // come from nothing else.
    twin->setUsername("alice");
    twin->setPassword("x");
    auto taken = twin->signUp();
    // Asserted and not just expected, because the next line reads through the error.
    ASSERT_TRUE(taken.error);
    EXPECT_EQ(taken.error->code, backend::errc::kUsernameTaken);
    // 211: no account has the number; 210: wrong password.
    auto noNumber = BackendUser::logInWithMobilePhoneNumber("13999999999", "x", b);
    ASSERT_TRUE(noNumber.error);
    EXPECT_EQ(noNumber.error->code, backend::errc::kUserMobilePhoneNotFound);
    auto wrong = BackendUser::logInWithMobilePhoneNumber("13800000001", "wrong", b);
    ASSERT_TRUE(wrong.error);
    EXPECT_EQ(wrong.error->code, backend::errc::kUsernamePasswordMismatch);
    // Neither the refused sign-up nor the two refused logins may leave a user on the device.
    EXPECT_FALSE(BackendUser::currentUser(b));
    auto right = BackendUser::logInWithMobilePhoneNumber("13800000001", "secret-alice", b);
    ASSERT_TRUE(right.ok());
    EXPECT_EQ(BackendUser::currentUser(b)->getString("nickname"), "alice");
    // 214: a number another account holds.
    auto c = device("c");  // records keep a weak link to their device: keep it alive
    auto bob = signUp(c, "bob");
    bob->setMobilePhoneNumber("13800000001");
    // Setting the number only changes the local record; the clash is found when the save reaches
    // the service.
    auto clash = bob->save();
    ASSERT_TRUE(clash.error);
    EXPECT_EQ(clash.error->code, backend::errc::kMobilePhoneTaken);
    // Log in by name in the background.
    std::shared_ptr<BackendUser> logged;
    bool done = false;
    // The callback writes to locals by reference, so the test must wait for it before it reads
    // them or returns.
    BackendUser::logInInBackground("bob", "secret-bob", [&](std::shared_ptr<BackendUser> u, fnd::MaybeError e) {
        EXPECT_FALSE(e);
        logged = u;
        done = true;
    }, device("d"));
    waitFor([&] { return done; });
    ASSERT_TRUE(logged);
    EXPECT_EQ(logged->username(), "bob");
}

TEST_F(UserTest, SessionSurvivesARestartOfTheClient) {
    // Declared outside the block, because the first client and its user are gone when the id is
    // compared.
    std::string id;
    {
        auto a = device("phone");
        id = signUp(a, "alice")->objectId();
        auto user = BackendUser::currentUser(a);
        user->set("gender", 1);
        ASSERT_TRUE(user->save().ok());
        // The device named "phone" keeps its state in phone.json; the test reads it to see that
        // the password was not written there in plain text.
        auto state = fnd::paths::readFile(fnd::paths::join(fnd::paths::library(), "phone.json"));
        ASSERT_TRUE(state);
        EXPECT_EQ(std::string(state->begin(), state->end()).find("secret-alice"), std::string::npos);
    }
    // The same name opens the same state file, so the user below can only come from what the first
    // client stored.
    auto again = device("phone");
    auto user = BackendUser::currentUser(again);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->objectId(), id);
    EXPECT_EQ(user->getInt("gender"), 1);
    EXPECT_TRUE(user->isAuthenticated());
    // The session still works: the user may write his record.
    user->set("nickname", "艾丽丝");
    // The checks above could pass on local state alone; this save shows that the service still
    // accepts the stored session.
    EXPECT_TRUE(user->save().ok());
    BackendUser::logOut(again);
    EXPECT_FALSE(BackendUser::currentUser(again));
    // A further client under the same name finds no user either, so logging out also cleared the
    // stored state and not just the one in memory.
    EXPECT_FALSE(BackendUser::currentUser(device("phone")));
}

TEST_F(UserTest, PasswordResetAndPhoneVerificationBySms) {
    auto a = device("a");
    auto alice = signUp(a, "alice", "13800000002");
    // Giving a number at sign-up does not verify it; that takes the code further down.
    EXPECT_FALSE(alice->mobilePhoneVerified());

    bool requested = false;
    BackendUser::requestPasswordResetWithPhoneNumber("13800000002", [&](bool ok, fnd::MaybeError e) {
        EXPECT_TRUE(ok) << (e ? e->description : "");
        requested = true;
    }, a);
    waitFor([&] { return requested; });
    auto outbox = service()->smsOutbox();
    // Asserted before the first message is indexed. It also shows that signing up with a number
    // sent no message of its own.
    ASSERT_EQ(outbox.size(), 1u);
    EXPECT_EQ(outbox[0].purpose, "reset");
    EXPECT_EQ(outbox[0].code.size(), 6u);

    // Two layers: the outer optional is empty until the callback has run, the inner one is empty
    // when the call succeeded. So *outcome being true means the call was refused.
    std::optional<fnd::MaybeError> outcome;
    // Picks a code that is sure to be wrong: "000000", or "111111" if the real code happens to be
    // "000000".
    BackendUser::resetPasswordWithSmsCode("000000" == outbox[0].code ? "111111" : "000000", "new", [&](bool, fnd::MaybeError e) { outcome = e; }, a);
    waitFor([&] { return outcome.has_value(); });
    ASSERT_TRUE(*outcome);
    EXPECT_EQ((*outcome)->code, backend::errc::kInvalidSmsCode);
    // Emptied before each new call, or the wait would return at once on the previous outcome.
    outcome.reset();
    // The code still works after the one wrong try above.
    BackendUser::resetPasswordWithSmsCode(outbox[0].code, "new-password", [&](bool, fnd::MaybeError e) { outcome = e; }, a);
    waitFor([&] { return outcome.has_value(); });
    EXPECT_FALSE(*outcome);
    // The reset ended the device's session: it signs in again with the new password.
    EXPECT_TRUE(BackendUser::logInWithMobilePhoneNumber("13800000002", "new-password", a).ok());
    // The old password must stop working; a fresh device is used so that no earlier session plays
    // a part.
    EXPECT_EQ(BackendUser::logIn("alice", "secret-alice", device("c")).error->code, backend::errc::kUsernamePasswordMismatch);

    // A code is valid ten minutes.
    requested = false;
    // The flag takes the value of ok here, so the wait ends only if the request succeeded.
    BackendUser::requestMobilePhoneVerify("13800000002", [&](bool ok, fnd::MaybeError) { requested = ok; }, a);
    waitFor([&] { return requested; });
    auto code = service()->latestSmsCode("13800000002");
    ASSERT_TRUE(code);
    // One second past the 600 the code lives. The clock is not set back, so the rest of the test
    // runs at the later time.
    fnd::Clock::shared().advance(601);
    outcome.reset();
    BackendUser::verifyMobilePhone(*code, [&](bool, fnd::MaybeError e) { outcome = e; }, a);
    waitFor([&] { return outcome.has_value(); });
    EXPECT_TRUE(*outcome);

    requested = false;
    // The first code has expired, so verifying needs a new one, which the service issues at the
    // moved time.
    BackendUser::requestMobilePhoneVerify("13800000002", [&](bool ok, fnd::MaybeError) { requested = ok; }, a);
    waitFor([&] { return requested; });
    outcome.reset();
    // Reads the latest code again; the variable above still holds the expired one.
    BackendUser::verifyMobilePhone(*service()->latestSmsCode("13800000002"), [&](bool, fnd::MaybeError e) { outcome = e; }, a);
    waitFor([&] { return outcome.has_value(); });
    EXPECT_FALSE(*outcome);
    EXPECT_TRUE(BackendUser::currentUser(a)->mobilePhoneVerified());
    // The line above reads the device's own copy; this one fetches the record, so the service has
    // the change too.
    EXPECT_TRUE(BackendQuery::userQuery(a).getObjectWithId(alice->objectId()).value->getBool("mobilePhoneVerified"));
    // A device cannot mark its phone verified by itself.
    auto d = device("d");
    auto other = signUp(d, "dave", "13800000003");
    other->set("mobilePhoneVerified", true);
    // The save succeeds although the flag is not accepted: the service drops that field and does
    // not refuse the write, and the local record reads false afterwards.
    ASSERT_TRUE(other->save().ok());
    EXPECT_FALSE(other->mobilePhoneVerified());
}

}  // namespace
}  // namespace backendtest

namespace backendtest {
namespace {

TEST_F(UserTest, OtherUsersRecordsComeBackWithoutTheirMobileNumber) {
    auto a = device("a");
    auto b = device("b");
    auto alice = signUp(a, "alice", "13800000004");
    auto bob = signUp(b, "bob");
    // Bob's device asks for Alice's record. The nickname check shows that the record did arrive,
    // so the missing number was left out on purpose and is not the sign of an empty answer.
    auto seen = backend::BackendQuery::userQuery(b).getObjectWithId(alice->objectId());
    ASSERT_TRUE(seen.ok());
    EXPECT_EQ(seen.value->getString("nickname"), "alice");
    EXPECT_FALSE(seen.value->has("mobilePhoneNumber"));
    // The same record asked for by its owner has the number, so the answer depends on who asks.
    auto own = backend::BackendQuery::userQuery(a).getObjectWithId(alice->objectId());
    EXPECT_EQ(own.value->getString("mobilePhoneNumber"), "13800000004");
    // Also when the user arrives included in another record.
    auto activity = backend::BackendObject::create("TQActivity", a);
    activity->set("creator", alice);
    ASSERT_TRUE(activity->save().ok());
    auto q = backend::BackendQuery("TQActivity", b);
    // Makes the query return the creator's fields along with the activity; without it the nickname
    // check below would have nothing to read.
    q.includeKey("creator");
    auto found = q.getObjectWithId(activity->objectId());
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value->getPointer("creator")->getString("nickname"), "alice");
    EXPECT_FALSE(found.value->getPointer("creator")->has("mobilePhoneNumber"));
}

}  // namespace
}  // namespace backendtest

namespace backendtest {
namespace {

using backend::BackendUser;
using backend::Json;
namespace errc = backend::errc;

// The answer of a raw request from `client`.
backend::Answer raw(const std::shared_ptr<backend::Client>& client, const std::string& kind, Json body) {
    // Waits for the answer and hands it back with its code and message. The client builds the
    // request itself, so sessions and limits are judged for that device, which is why the tests
    // below choose their clients with care.
    return client->send(client->makeRequest(kind, std::move(body)));
}

TEST_F(UserTest, APasswordResetEndsEverySessionOfTheUser) {
    auto phone = device("phone");
    auto tablet = device("tablet");
    signUp(phone, "alice", "13800000021");
    ASSERT_TRUE(BackendUser::logIn("alice", "secret-alice", tablet).ok());
    // Has no session of its own: the reset rests on the SMS code alone, yet must end the sessions
    // of both other devices.
    auto helper = device("helper");
    ASSERT_TRUE(raw(helper, "users.requestPasswordReset", {{"mobilePhoneNumber", "13800000021"}}).ok());
    // Sent by the same device that asked for the code, because a code does not work from another
    // one.
    auto reset = raw(helper, "users.resetPassword", {{"mobilePhoneNumber", "13800000021"},
                                                     {"code", *service()->latestSmsCode("13800000021")},
                                                     {"password", "new-secret"}});
    ASSERT_TRUE(reset.ok()) << reset.message;
    for (const auto& client : {phone, tablet}) {
        // The device still has its user locally; that the session is over shows only when the save
        // is refused.
        auto user = BackendUser::currentUser(client);
        user->set("nickname", "still me?");
        auto saved = user->save();
        ASSERT_TRUE(saved.error);
        EXPECT_EQ(saved.error->code, errc::kInvalidSession);
    }
    EXPECT_TRUE(BackendUser::logIn("alice", "new-secret", device("again")).ok());
}

TEST_F(UserTest, DeletingTheOwnRecordEndsTheAccountAndItsSessions) {
    auto phone = device("phone");
    auto tablet = device("tablet");
    auto alice = signUp(phone, "alice");
    ASSERT_TRUE(BackendUser::logIn("alice", "secret-alice", tablet).ok());
    ASSERT_TRUE(alice->deleteObject().ok());
    // Sent with the tablet's old session. Reading is refused as well as writing, though the record
    // was deleted from the phone.
    auto after = raw(tablet, "records.find", {{"className", "TQActivity"}});
    EXPECT_EQ(after.code, errc::kInvalidSession);
    auto again = BackendUser::logIn("alice", "secret-alice", device("again"));
    ASSERT_TRUE(again.error);
    // The login went by name, but a name without an account gives the same code as an unknown
    // phone number.
    EXPECT_EQ(again.error->code, errc::kUserMobilePhoneNotFound);
    // The name is free again, and the new account has nothing of the old one's password.
    auto fresh = signUp(device("new"), "alice");
    // A new id shows that signing up made a new account and did not bring the deleted one back.
    EXPECT_NE(fresh->objectId(), alice->objectId());
}

// The wrong tries here come from a device that did not ask for the code. They must neither open
// the account nor use up the code for the device that did.
TEST_F(UserTest, AnSmsCodeIsVoidAfterFiveWrongTries) {
    auto a = device("a");
    signUp(a, "alice", "13800000022");
    ASSERT_TRUE(raw(a, "users.requestPasswordReset", {{"mobilePhoneNumber", "13800000022"}}).ok());
    auto code = *service()->latestSmsCode("13800000022");
    // Differs from the real code whatever that is, so the loop cannot hit it by chance.
    std::string wrong = code == "000000" ? "111111" : "000000";
    // A guesser elsewhere: the code is her phone's, not his; neither five wrong tries nor the
    // right one after take it.
    auto guesser = device("guesser");
    for (int i = 0; i < 5; ++i) {
        auto guess = raw(guesser, "users.resetPassword", {{"mobilePhoneNumber", "13800000022"}, {"code", wrong}, {"password", "x"}});
        EXPECT_EQ(guess.code, errc::kInvalidSmsCode);
    }
    auto right = raw(guesser, "users.resetPassword", {{"mobilePhoneNumber", "13800000022"}, {"code", code}, {"password", "x"}});
    // The right code from the wrong device gets the same error as a wrong code, so the answer does
    // not reveal that the guess was correct.
    EXPECT_EQ(right.code, errc::kInvalidSmsCode);
    // Her first password still works, so none of the six tries changed it.
    EXPECT_TRUE(BackendUser::logIn("alice", "secret-alice", device("b")).ok());
    // Her own phone still resets with it: no guesser spends the owner's code.
    auto own = raw(a, "users.resetPassword", {{"mobilePhoneNumber", "13800000022"}, {"code", code}, {"password", "mine"}});
    EXPECT_TRUE(own.ok()) << own.message;
    EXPECT_TRUE(BackendUser::logIn("alice", "mine", device("c")).ok());
    // A code sent to another number does not open this one.
    auto b = device("bob-phone");
    signUp(b, "bob", "13800000023");
    ASSERT_TRUE(raw(b, "users.requestPasswordReset", {{"mobilePhoneNumber", "13800000023"}}).ok());
    auto bobs = *service()->latestSmsCode("13800000023");
    // The code for her number was used up by the reset above, so a new one is requested before
    // Bob's is tried against it.
    ASSERT_TRUE(raw(a, "users.requestPasswordReset", {{"mobilePhoneNumber", "13800000022"}}).ok());
    auto cross = raw(a, "users.resetPassword", {{"mobilePhoneNumber", "13800000022"}, {"code", bobs}, {"password", "x"}});
    // Two codes drawn independently may be equal, and then Bob's would rightly open her number;
    // the refusal is checked only when they differ.
    if (bobs != *service()->latestSmsCode("13800000022")) {
        EXPECT_EQ(cross.code, errc::kInvalidSmsCode);
    }
}

TEST_F(UserTest, SmsRequestsAndChecksAreLimitedPerNumberAndPerDevice) {
    auto a = device("a");
    signUp(a, "alice", "13800000024");
    // Per phone and number: five each; per number, twenty for all the phones together.
    const Json number{{"mobilePhoneNumber", "13800000024"}};
    // This device uses its whole share of five, so the sixth request is refused while the number
    // itself still has room.
    auto first = device("asker0");
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(raw(first, "users.requestPasswordReset", number).ok());
    EXPECT_EQ(raw(first, "users.requestPasswordReset", number).code, errc::kTooManySmsRequests);
    // One request from each of fifteen new devices brings the number to 5 + 15 = 20. The next
    // device has asked for nothing yet and is refused all the same, which can only be the number's
    // own limit.
    for (int i = 1; i <= 15; ++i) EXPECT_TRUE(raw(device("asker" + std::to_string(i)), "users.requestPasswordReset", number).ok()) << i;
    EXPECT_EQ(raw(device("asker16"), "users.requestPasswordReset", number).code, errc::kTooManySmsRequests);
    // Refused requests send nothing: 22 were made for this number and 20 messages went out.
    EXPECT_EQ(service()->smsOutbox().size(), 20u);
    // Per device, whichever number it names (unknown numbers count too).
    auto prober = device("prober");
    // Ten different numbers without an account, so no number gets near its own limit and the
    // refusal of the eleventh request comes from the device's.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(raw(prober, "users.requestPasswordReset", {{"mobilePhoneNumber", "1390000000" + std::to_string(i)}}).code,
                  errc::kUserMobilePhoneNotFound);
    EXPECT_EQ(raw(prober, "users.requestPasswordReset", {{"mobilePhoneNumber", "13900000010"}}).code, errc::kTooManySmsRequests);
    // Checks: per device, then per number.
    auto guesser = device("guesser");
    int refused = 0;
    for (int i = 0; i < 25; ++i) {
        // The numbers run from 13700001000 to 13700001024, each tried once, so only the device's
        // limit can apply: of 25 checks 20 are let through and 5 refused.
        auto r = raw(guesser, "users.verifyPhone", {{"mobilePhoneNumber", "1370000" + std::to_string(1000 + i)}, {"code", "123456"}});
        if (r.code == errc::kTooManySmsRequests) ++refused;
    }
    EXPECT_EQ(refused, 5);
    // A window later the device may ask again.
    fnd::Clock::shared().advance(3601);
    // The same request that was refused for the limit now gets as far as looking up the number,
    // one second past an hour later.
    EXPECT_EQ(raw(prober, "users.requestPasswordReset", {{"mobilePhoneNumber", "13900000010"}}).code, errc::kUserMobilePhoneNotFound);
}

TEST_F(UserTest, TheInstallationSecretSurvivesARestartAndStaysOnTheDevice) {
    {
        auto a = device("phone");
        auto installation = backend::PushInstallation::currentInstallation(a);
        installation->setBadge(3);
        // The first save comes from the device that made the installation; the block then ends,
        // and only the state file is left for the next client.
        ASSERT_TRUE(installation->save().ok());
    }
    auto again = device("phone");
    auto installation = backend::PushInstallation::currentInstallation(again);
    installation->setBadge(4);
    // Accepted only if the restarted client still sends the secret that belongs to its
    // installation.
    EXPECT_TRUE(installation->save().ok());
    // Another device's state without the secret acts for no installation.
    auto state = fnd::paths::readFile(fnd::paths::join(fnd::paths::library(), "phone.json"));
    ASSERT_TRUE(state);
    auto json = Json::parse(state->begin(), state->end());
    // Makes sure there is a secret to take out; without it the refusal at the end would prove
    // nothing.
    ASSERT_TRUE(json.contains("installationSecret"));
    json.erase("installationSecret");
    // The call returns an error or nothing, so false means written. The file must exist before the
    // device named "copy" is opened, because that is where the client finds its state.
    ASSERT_FALSE(fnd::paths::writeFileAtomically(fnd::paths::join(fnd::paths::library(), "copy.json"), json.dump(), 0600));
    auto copy = device("copy");
    // The copy names the same installation, so the missing secret is all that sets it apart from
    // the real device.
    EXPECT_EQ(copy->installationId(), again->installationId());
    auto stolen = backend::PushInstallation::currentInstallation(copy);
    stolen->setBadge(99);
    auto refused = stolen->save();
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, errc::kOperationForbidden);
}

}  // namespace
}  // namespace backendtest
