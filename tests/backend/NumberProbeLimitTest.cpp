// Whether a mobile number is bound shows in answers (214 to setting it, 211 to asking for its
// code), so the asks are counted per account and per address over a window, answered or not:
// past a limit every form of ask is refused alike (221), whether the number is taken or free,
// nothing is stored, the owner's account is unchanged, and another user's own binding through
// the SDK still works; once the window has passed the asker may ask again.
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "tests/backend/DatabaseSnapshot.h"
#include "tests/backend/RawConnection.h"
#include "tests/backend/ServedFixture.h"

namespace backendtest {
namespace {

using backend::Json;
namespace errc = backend::errc;

constexpr int kPerAccount = 3;
constexpr int kPerAddress = 5;
const std::string kOwnersNumber = "13800000001";

class NumberProbeLimitTest : public ServedTest {
protected:
    void SetUp() override {
        auto settings = fnd::Settings::shared();
        settings->set("number_probes_per_account", std::to_string(kPerAccount));
        settings->set("number_probes_per_address", std::to_string(kPerAddress));
        settings->set("number_probe_window_seconds", "3600");
        ServedTest::SetUp();
        // The owner's number, bound by the operator (which asks nothing).
        auto owner = signUp(device("owner"), "owner");
        ownerId = owner->objectId();
        ASSERT_TRUE(service()
                        ->handleAsOperator("records.save", {{"className", "_User"},
                                                            {"objectId", ownerId},
                                                            {"changes", {{"mobilePhoneNumber", kOwnersNumber},
                                                                         {"mobilePhoneVerified", true}}}})
                        .ok());
    }

    // A request from a bare client bound to `from`, signed in with `token` (empty: nobody).
    backend::Answer sendFrom(const char* from, const std::string& kind, Json body, const std::string& token = {}) {
        backend::Request request;
        request.kind = kind;
        request.appId = fnd::Settings::shared()->get("backend_app_id");
        request.clientKey = fnd::Settings::shared()->get("backend_client_key");
        request.sessionToken = token;
        request.body = std::move(body);
        RawConnection client(server->port(), from);
        EXPECT_TRUE(client.write(post("/api", request.toJson().dump())));
        auto [status, answer] = client.answer();
        EXPECT_NE(status, 0);
        return answer;
    }
    struct Account {
        std::string id, token;
    };
    Account signUpFrom(const char* from, const std::string& name) {
        auto made = sendFrom(from, "users.signUp", {{"fields", {{"username", name}, {"password", "secret-" + name}}}});
        EXPECT_EQ(made.code, 0) << made.message;
        return {made.body["record"].value("objectId", ""), made.body.value("sessionToken", "")};
    }
    // Each form of asking about `number` that the service answers: setting it on one's own
    // record, asking for its codes, and signing up with it.
    backend::Answer ask(const std::string& form, const char* from, const Account& by, const std::string& number) {
        if (form == "save")
            return sendFrom(from, "records.save",
                            {{"className", "_User"}, {"objectId", by.id}, {"changes", {{"mobilePhoneNumber", number}}}},
                            by.token);
        if (form == "verify code") return sendFrom(from, "users.requestPhoneVerify", {{"mobilePhoneNumber", number}}, by.token);
        if (form == "reset code")
            return sendFrom(from, "users.requestPasswordReset", {{"mobilePhoneNumber", number}}, by.token);
        static int made = 0;
        return sendFrom(from, "users.signUp",
                        {{"fields",
                          {{"username", "probe" + std::to_string(++made)}, {"password", "x"}, {"mobilePhoneNumber", number}}}});
    }
    Json storedUser(const std::string& id) {
        return service()->handleAsOperator("records.fetch", {{"className", "_User"}, {"objectId", id}}).body["record"];
    }

    std::string ownerId;
};

const char* const kForms[] = {"save", "verify code", "reset code", "sign-up"};

TEST_F(NumberProbeLimitTest, AnAccountPastItsAsksIsRefusedFromEveryAddress) {
    // The asker spreads his asks over addresses: the account's count holds them all.
    const char* addresses[] = {"127.0.0.51", "127.0.0.52", "127.0.0.53"};
    auto asker = signUpFrom("127.0.0.50", "asker");
    EXPECT_EQ(ask("save", addresses[0], asker, kOwnersNumber).code, errc::kMobilePhoneTaken);
    EXPECT_EQ(ask("reset code", addresses[1], asker, "13900000000").code, errc::kUserMobilePhoneNotFound);
    EXPECT_EQ(ask("save", addresses[2], asker, "13900000001").code, 0);
    const auto askerBefore = storedUser(asker.id);
    const auto ownerBefore = storedUser(ownerId);
    const auto before = databaseSnapshot(*service());
    // Past the limit: the taken number and a free one are answered alike, in every form and
    // from a fresh address.
    for (const char* form : {"save", "verify code", "reset code"}) {
        for (const auto& number : {kOwnersNumber, std::string("13900000002")}) {
            SCOPED_TRACE(std::string(form) + " " + number);
            auto answer = ask(form, "127.0.0.54", asker, number);
            EXPECT_EQ(answer.code, errc::kTooManyNumberProbes) << answer.message;
            EXPECT_NE(answer.message.find("too often"), std::string::npos) << answer.message;
        }
    }
    // Another form of the same save: the number inside an operation, the class in its own case.
    auto wrapped = sendFrom("127.0.0.54", "records.save",
                            {{"className", "_User"},
                             {"objectId", asker.id},
                             {"changes", {{"mobilePhoneNumber", {{"__op", "Delete"}}}, {"nickname", "n"}}}},
                            asker.token);
    EXPECT_EQ(wrapped.code, errc::kTooManyNumberProbes) << wrapped.message;
    EXPECT_EQ(databaseSnapshot(*service()), before) << "a refused ask stored something";
    EXPECT_EQ(storedUser(asker.id), askerBefore);
    EXPECT_EQ(storedUser(ownerId), ownerBefore);
    EXPECT_TRUE(service()->smsOutbox().empty());

    // Another user binds his own number as the app does: the number saved, a code asked for
    // and checked.
    auto other = remote("binder");
    auto binder = signUp(other, "binder");
    binder->setMobilePhoneNumber("13700000009");
    ASSERT_TRUE(binder->save().ok());
    std::optional<bool> asked, verified;
    backend::BackendUser::requestMobilePhoneVerify(
        "13700000009", [&](bool ok, fnd::MaybeError) { asked = ok; }, other);
    ASSERT_TRUE(arrives([&] { return asked.has_value(); }));
    ASSERT_TRUE(*asked);
    auto code = service()->latestSmsCode("13700000009");
    ASSERT_TRUE(code);
    backend::BackendUser::verifyMobilePhone(*code, [&](bool ok, fnd::MaybeError) { verified = ok; }, other);
    ASSERT_TRUE(arrives([&] { return verified.has_value(); }));
    EXPECT_TRUE(*verified);
    EXPECT_EQ(storedUser(binder->objectId()).value("mobilePhoneVerified", false), true);

    // A window later the asker asks again, and learns what anyone may.
    fnd::Clock::shared().advance(3601);
    EXPECT_EQ(ask("save", "127.0.0.54", asker, kOwnersNumber).code, errc::kMobilePhoneTaken);
}

TEST_F(NumberProbeLimitTest, AnAddressPastItsAsksIsRefusedWhateverAccountAsks) {
    const char* from = "127.0.0.60";
    std::vector<Account> accounts;
    for (int i = 0; i < kPerAddress + 1; ++i) accounts.push_back(signUpFrom(from, "crowd" + std::to_string(i)));
    // Each account asks once, in turn through every form: the address's count holds them all.
    for (int i = 0; i < kPerAddress; ++i) {
        auto answer = ask(kForms[i % 4], from, accounts[size_t(i)], "1390000010" + std::to_string(i));
        EXPECT_NE(answer.code, errc::kTooManyNumberProbes) << i << ": " << answer.message;
    }
    const auto before = databaseSnapshot(*service());
    for (const char* form : kForms) {
        SCOPED_TRACE(form);
        auto answer = ask(form, from, accounts.back(), kOwnersNumber);
        EXPECT_EQ(answer.code, errc::kTooManyNumberProbes) << answer.message;
    }
    EXPECT_EQ(databaseSnapshot(*service()), before) << "a refused ask stored something";
    // The same account from another address is answered.
    EXPECT_EQ(ask("save", "127.0.0.61", accounts.back(), kOwnersNumber).code, errc::kMobilePhoneTaken);
    fnd::Clock::shared().advance(3601);
    EXPECT_EQ(ask("reset code", from, accounts.back(), kOwnersNumber).code, 0);
}

}  // namespace
}  // namespace backendtest
