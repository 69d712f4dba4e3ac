// Accounts made from one client address over the network are counted over a window: past the
// cap a sign-up is refused (220) with nothing stored, whichever way it is sent, while other
// addresses and devices in process sign up as before, and the address may again once the
// window has passed.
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

constexpr int kPerAddress = 3;

class SignUpLimitTest : public ServedTest {
protected:
    void SetUp() override {
        fnd::Settings::shared()->set("signup_per_address", std::to_string(kPerAddress));
        fnd::Settings::shared()->set("signup_window_seconds", "3600");
        ServedTest::SetUp();
    }
    // A request sent by a bare client bound to `from` (a loopback address of its own).
    backend::Answer sendFrom(const char* from, const std::string& kind, Json body) {
        backend::Request request;
        request.kind = kind;
        request.appId = fnd::Settings::shared()->get("backend_app_id");
        request.clientKey = fnd::Settings::shared()->get("backend_client_key");
        request.body = std::move(body);
        RawConnection client(server->port(), from);
        EXPECT_TRUE(client.write(post("/api", request.toJson().dump())));
        auto [status, answer] = client.answer();
        EXPECT_NE(status, 0);
        return answer;
    }
    backend::Answer signUpFrom(const char* from, const std::string& name) {
        return sendFrom(from, "users.signUp", {{"fields", {{"username", name}, {"password", "secret-" + name}}}});
    }
};

TEST_F(SignUpLimitTest, AnAddressPastItsCapIsRefusedOthersAreNot) {
    for (int i = 0; i < kPerAddress; ++i) {
        auto answer = signUpFrom("127.0.0.7", "many" + std::to_string(i));
        ASSERT_EQ(answer.code, 0) << i << ": " << answer.message;
    }
    const auto before = databaseSnapshot(*service());
    struct Attempt {
        const char* name;
        std::string kind;
        Json body;
    };
    const Attempt attempts[] = {
        {"sign-up", "users.signUp", {{"fields", {{"username", "one-more"}, {"password", "secret"}}}}},
        {"sign-up again, another name", "users.signUp", {{"fields", {{"username", "ONE-MORE-2"}, {"password", "x"}}}}},
        {"an account saved as a record", "records.save",
         {{"className", "_User"}, {"changes", {{"username", "by-save"}, {"password", "secret"}}}}},
        {"an account saved in another case", "records.save",
         {{"className", "_user"}, {"changes", {{"username", "by-save-case"}, {"password", "secret"}}}}},
    };
    for (const auto& attempt : attempts) {
        SCOPED_TRACE(attempt.name);
        auto answer = sendFrom("127.0.0.7", attempt.kind, attempt.body);
        EXPECT_NE(answer.code, 0);
        if (attempt.kind == "users.signUp") {
            EXPECT_EQ(answer.code, errc::kTooManySignUps) << answer.message;
            EXPECT_NE(answer.message.find("too many accounts"), std::string::npos) << answer.message;
        }
    }
    EXPECT_EQ(databaseSnapshot(*service()), before) << "a refused sign-up stored something";

    // Another address, the SDK's own sign-up over the network, and a device in process.
    EXPECT_EQ(signUpFrom("127.0.0.8", "elsewhere").code, 0);
    signUp(remote("phone"), "phone-user");
    for (int i = 0; i < 2 * kPerAddress; ++i) signUp(device("local" + std::to_string(i)), "local" + std::to_string(i));

    // Once the window has passed, the address makes accounts again.
    fnd::Clock::shared().advance(3599);
    EXPECT_EQ(signUpFrom("127.0.0.7", "still-too-soon").code, errc::kTooManySignUps);
    fnd::Clock::shared().advance(2);
    EXPECT_EQ(signUpFrom("127.0.0.7", "an-hour-on").code, 0);
}

TEST_F(SignUpLimitTest, TheAppsSignUpPastTheCapGetsTheClearError) {
    for (int i = 0; i < kPerAddress; ++i) signUp(remote("phone" + std::to_string(i)), "phone" + std::to_string(i));
    const int64_t accounts = rowCount(*service(), "c__User");
    auto phone = remote("one-too-many");
    auto user = backend::BackendUser::user(phone);
    user->setUsername("one-too-many");
    user->setPassword("secret");
    auto refused = user->signUp();
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, errc::kTooManySignUps);
    EXPECT_EQ(rowCount(*service(), "c__User"), accounts);
    EXPECT_FALSE(backend::BackendUser::currentUser(phone)) << "the device was signed in";
}

}  // namespace
}  // namespace backendtest
