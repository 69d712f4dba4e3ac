// SMS codes over the served backend, asked for by a stranger while the owner resets her
// password: the owner's own device keeps its own allowance (as it keeps its own logins), so
// no stranger's asks, in any form the protocol offers, nor his wrong guesses at her code, lock
// her out; the stranger's asks are counted against him and his address, and the number still
// rings at most a few times an hour for others.
#include "platform/backend/sdk/BackendUser.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "tests/backend/RawConnection.h"
#include "tests/backend/ServedFixture.h"

namespace backendtest {
namespace {

using backend::Json;
namespace errc = backend::errc;

constexpr const char* kNumber = "13800000042";
constexpr int kPerNumber = 5, kPerAddress = 8;

class SmsOwnAllowanceTest : public ServedTest {
protected:
    void SetUp() override {
        fnd::Settings::shared()->set("sms_requests_per_number", std::to_string(kPerNumber));
        fnd::Settings::shared()->set("sms_requests_per_address", std::to_string(kPerAddress));
        ServedTest::SetUp();
        alicePhone = remote("alice-phone");
        signUp(alicePhone, "alice", kNumber);
        mallory = remote("mallory");
        signUp(mallory, "mallory");
        // She forgot her password: signed out, on her own phone.
        backend::BackendUser::logOut(alicePhone);
    }
    backend::Answer ask(const std::shared_ptr<backend::Client>& by, const std::string& kind, Json body) {
        return by->send(by->makeRequest(kind, std::move(body)));
    }
    // A request from a bare client bound to `from`, naming no installation and no session.
    backend::Answer sendFrom(const char* from, const std::string& kind, Json body) {
        backend::Request request;
        request.kind = kind;
        request.appId = fnd::Settings::shared()->get("backend_app_id");
        request.clientKey = fnd::Settings::shared()->get("backend_client_key");
        request.body = std::move(body);
        RawConnection client(server->port(), from);
        EXPECT_TRUE(client.write(post("/api", request.toJson().dump())));
        return client.answer().second;
    }
    // The owner resets her password from her own phone, as the app's reset screen does.
    void ownerResets(const std::string& password) {
        auto asked = ask(alicePhone, "users.requestPasswordReset", {{"mobilePhoneNumber", kNumber}});
        ASSERT_TRUE(asked.ok()) << asked.code << " " << asked.message;
        auto reset = ask(alicePhone, "users.resetPassword",
                         {{"mobilePhoneNumber", kNumber}, {"code", *service()->latestSmsCode(kNumber)}, {"password", password}});
        ASSERT_TRUE(reset.ok()) << reset.code << " " << reset.message;
        EXPECT_TRUE(backend::BackendUser::logInWithMobilePhoneNumber(kNumber, password, alicePhone).ok());
        backend::BackendUser::logOut(alicePhone);
    }

    std::shared_ptr<backend::Client> alicePhone, mallory;
};

TEST_F(SmsOwnAllowanceTest, AStrangersAsksNeverLockTheOwnerOut) {
    auto nobodysPhone = remote("nobodys-phone");
    struct Case {
        const char* form;
        std::function<backend::Answer()> once;
    };
    const Case cases[] = {
        {"a signed-in stranger asks for a reset",
         [&] { return ask(mallory, "users.requestPasswordReset", {{"mobilePhoneNumber", kNumber}}); }},
        {"a signed-in stranger asks to verify her number",
         [&] { return ask(mallory, "users.requestPhoneVerify", {{"mobilePhoneNumber", kNumber}}); }},
        {"a device signed into nobody", [&] { return ask(nobodysPhone, "users.requestPasswordReset", {{"mobilePhoneNumber", kNumber}}); }},
        {"no installation, from another address",
         [&] { return sendFrom("127.0.0.42", "users.requestPasswordReset", {{"mobilePhoneNumber", kNumber}}); }},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        fnd::Clock::shared().advance(3601);
        // The stranger asks past every bound: answered at first, then refused.
        int answered = 0;
        for (int i = 0; i < 2 * kPerNumber; ++i) {
            auto r = c.once();
            if (r.ok()) ++answered;
            else EXPECT_EQ(r.code, errc::kTooManySmsRequests) << r.message;
        }
        EXPECT_EQ(answered, kPerNumber) << "the number rang more often than its bound for others";
        // And guesses at the code she is sent.
        ASSERT_TRUE(ask(alicePhone, "users.requestPasswordReset", {{"mobilePhoneNumber", kNumber}}).ok());
        const std::string code = *service()->latestSmsCode(kNumber);
        const std::string wrong = code == "000000" ? "111111" : "000000";
        for (int i = 0; i < 6; ++i)
            EXPECT_NE(ask(mallory, "users.resetPassword", {{"mobilePhoneNumber", kNumber}, {"code", wrong}, {"password", "x"}}).code,
                      0);
        // Her own phone still resets, with that very code.
        auto reset = ask(alicePhone, "users.resetPassword",
                         {{"mobilePhoneNumber", kNumber}, {"code", code}, {"password", "mine" + std::to_string(round)}});
        EXPECT_TRUE(reset.ok()) << reset.code << " " << reset.message;
        ownerResets("again" + std::to_string(round++));
    }
}

TEST_F(SmsOwnAllowanceTest, StrangersAreCountedAgainstThemselvesAndTheirAddress) {
    // Each asks about numbers of his own choosing: the asks count against him and his address.
    auto ofAddress = [&](const char* from, int n) {
        int refused = 0;
        for (int i = 0; i < n; ++i)
            if (sendFrom(from, "users.requestPasswordReset", {{"mobilePhoneNumber", "1390000" + std::to_string(1000 + i)}}).code ==
                errc::kTooManySmsRequests)
                ++refused;
        return refused;
    };
    EXPECT_EQ(ofAddress("127.0.0.51", kPerAddress + 3), 3);
    // Refused asks counted too: the address stays refused the whole window.
    fnd::Clock::shared().advance(1800);
    EXPECT_EQ(ofAddress("127.0.0.51", 1), 1);
    // Another address asks as before, and the owner on hers.
    EXPECT_EQ(ofAddress("127.0.0.52", 1), 0);
    ownerResets("fresh");
    // A signed-in stranger past his own bound, whatever number he names.
    int refused = 0;
    for (int i = 0; i < 12; ++i)
        if (ask(mallory, "users.requestPasswordReset", {{"mobilePhoneNumber", "1370000" + std::to_string(1000 + i)}}).code ==
            errc::kTooManySmsRequests)
            ++refused;
    EXPECT_GT(refused, 0);
    ownerResets("fresher");
}

}  // namespace
}  // namespace backendtest
