// The owner on a new phone (one that never signed into her account) asks for a reset code
// while strangers ask for her number and guess at codes, from many addresses, with phones of
// their own or none: a code belongs to the phone that asked for it, so their asks do not use
// up hers, their wrong tries neither count against her code nor void it, and a code they ask
// for later does not replace hers. Her own wrong tries still void it after a few, so no phone
// guesses at a code it asked for without bound.
#include <functional>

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

constexpr const char* kNumber = "13800000077";

class SmsNewPhoneTest : public ServedTest {
protected:
    void SetUp() override {
        ServedTest::SetUp();
        auto oldPhone = remote("alice-old-phone");
        signUp(oldPhone, "alice", kNumber);
        backend::BackendUser::logOut(oldPhone);
        newPhone = remote("alice-new-phone");
    }
    backend::Answer ask(const std::shared_ptr<backend::Client>& by, const std::string& kind, Json body) {
        return by->send(by->makeRequest(kind, std::move(body)));
    }
    // A request from a bare client bound to 127.0.0.`host`, naming no installation.
    backend::Answer sendFrom(int host, const std::string& kind, Json body) {
        backend::Request request;
        request.kind = kind;
        request.appId = fnd::Settings::shared()->get("backend_app_id");
        request.clientKey = fnd::Settings::shared()->get("backend_client_key");
        request.body = std::move(body);
        const std::string from = "127.0.0." + std::to_string(host);
        RawConnection client(server->port(), from.c_str());
        EXPECT_TRUE(client.write(post("/api", request.toJson().dump())));
        return client.answer().second;
    }
    static Json resetBody(const std::string& code) {
        return {{"mobilePhoneNumber", kNumber}, {"code", code}, {"password", "new-secret"}};
    }
    static std::string wrongFor(const std::string& code) { return code == "000000" ? "111111" : "000000"; }
    // Her new phone asks; answers the code it was sent.
    std::string herCode() {
        auto asked = ask(newPhone, "users.requestPasswordReset", {{"mobilePhoneNumber", kNumber}});
        EXPECT_TRUE(asked.ok()) << asked.code << " " << asked.message;
        auto sent = service()->smsOutbox();
        return sent.empty() ? std::string() : sent.back().code;
    }

    std::shared_ptr<backend::Client> newPhone;
};

TEST_F(SmsNewPhoneTest, StrangersNeitherUseUpNorSpendHerNewPhonesCode) {
    struct Case {
        const char* what;
        std::function<void()> before;              // strangers, before her phone asks
        std::function<void(const std::string&)> after;  // strangers, once her code was sent
    };
    const auto reset = Json{{"mobilePhoneNumber", kNumber}};
    int host = 10;
    const Case cases[] = {
        {"5 strangers ask from 5 addresses",
         [&] {
             for (int i = 0; i < 5; ++i) sendFrom(host++, "users.requestPasswordReset", reset);
         },
         nullptr},
        {"5 strangers' phones ask",
         [&] {
             for (int i = 0; i < 5; ++i) ask(remote("stranger" + std::to_string(host++)), "users.requestPasswordReset", reset);
         },
         nullptr},
        {"10 strangers' wrong tries from 10 addresses",
         nullptr,
         [&](const std::string& code) {
             for (int i = 0; i < 10; ++i) sendFrom(host++, "users.resetPassword", resetBody(wrongFor(code)));
         }},
        {"strangers' phones ask codes of their own and try them wrong",
         nullptr,
         [&](const std::string& code) {
             for (int i = 0; i < 3; ++i) {
                 auto stranger = remote("stranger" + std::to_string(host++));
                 ask(stranger, "users.requestPasswordReset", reset);
                 for (int j = 0; j < 6; ++j) ask(stranger, "users.resetPassword", resetBody(wrongFor(code)));
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fnd::Clock::shared().advance(3601);
        if (c.before) c.before();
        const std::string code = herCode();
        ASSERT_FALSE(code.empty());
        if (c.after) c.after(code);
        auto done = ask(newPhone, "users.resetPassword", resetBody(code));
        EXPECT_TRUE(done.ok()) << done.code << " " << done.message;
    }
}

TEST_F(SmsNewPhoneTest, HerOwnWrongTriesStillVoidHerCode) {
    const std::string code = herCode();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ask(newPhone, "users.resetPassword", resetBody(wrongFor(code))).code, errc::kInvalidSmsCode);
    EXPECT_EQ(ask(newPhone, "users.resetPassword", resetBody(code)).code, errc::kInvalidSmsCode) << "guessed past the bound";
    // A stranger cannot take her code either, though he names it right.
    fnd::Clock::shared().advance(3601);
    const std::string next = herCode();
    EXPECT_EQ(sendFrom(20, "users.resetPassword", resetBody(next)).code, errc::kInvalidSmsCode);
    EXPECT_TRUE(ask(newPhone, "users.resetPassword", resetBody(next)).ok());
}

}  // namespace
}  // namespace backendtest
