// The chat service as the messaging client's signature source, against a service that asks
// for signed conversations.
#include <gtest/gtest.h>

#include "app/service/chat/CDIM.h"
#include "app/service/chat/CDIMConfig.h"
#include "app/service/chat/CDIMService.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/messaging/ConversationSigner.h"
#include "tests/app/AppTest.h"

namespace {

constexpr const char* kSecret = "server-side-secret";

// Two signed-up users on separate clients of one service. The chat service under test acts for
// `me`; `other` is the partner, and also the stranger whose id must be refused.
class SignatureSourceTest : public apptest::AppTest {
protected:
    void SetUp() override {
        // The signing settings go in before the base SetUp, so whatever that starts already sees
        // them. UnsignedChatTest leaves them out and finds no signature source on the client.
        fnd::Settings::shared()->set("messaging_sign_secret", kSecret);
        fnd::Settings::shared()->set("messaging_signed_conversations", "1");
        AppTest::SetUp();
        me = signUp("me");
        otherClient = backend::makeEmbeddedClient("other.json");
        other = signUp("other", otherClient);
        CDIMConfig::config()->setUserDelegate(CDIMService::shareInstance());
        im = CDIM::sharedInstance();
    }
    // Turns the asynchronous open into a blocking call: the loop runs until the callback has set
    // `done`. The success flag is dropped, so callers judge by the returned error alone.
    fnd::MaybeError open(const std::shared_ptr<backend::ImClient>& client, const std::string& id) {
        bool done = false;
        fnd::MaybeError error;
        client->openWithClientId(id, [&](bool, fnd::MaybeError e) {
            error = e;
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return error;
    }
    std::shared_ptr<backend::BackendUser> me, other;
    std::shared_ptr<backend::Client> otherClient;
    std::shared_ptr<CDIM> im;
};

TEST_F(SignatureSourceTest, ActionsTakeTheServicesNames) {
    struct Case {
        const char* action;
        std::optional<std::string> sent;
    };
    // "remove" and "add" are translated, names the service already uses pass unchanged, and "open"
    // and "start" have no action to send, which is nothing rather than an empty string.
    const Case cases[] = {{"open", std::nullopt}, {"start", std::nullopt}, {"remove", "kick"},
                          {"add", "invite"},      {"kick", "kick"},         {"invite", "invite"}};
    for (const auto& c : cases) EXPECT_EQ(CDIM::serviceActionOf(c.action), c.sent) << c.action;
}

TEST_F(SignatureSourceTest, TheChatServiceSignsItsOpenAndItsNewConversations) {
    // The chat service is itself the source; the cast brings both sides to the same pointer type
    // for the comparison.
    EXPECT_EQ(im->imClient()->signatureDataSource(), std::static_pointer_cast<backend::ImSignatureDataSource>(im));
    bool opened = false;
    im->openWithClientId(me->objectId(), [&](bool ok, fnd::MaybeError e) {
        EXPECT_TRUE(ok) << (e ? e->description : "");
        opened = true;
    });
    ASSERT_TRUE(runUntil([&] { return opened; }));
    bool done = false;
    im->fetchConvWithOtherId(other->objectId(), std::nullopt, [&](backend::ImConversationPtr conv, fnd::MaybeError e) {
        EXPECT_TRUE(conv) << (e ? e->description : "");
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }));

    // A client without a signature source gets nowhere on this service.
    auto bare = backend::ImClient::make(otherClient);
    // The id belongs to the user signed in on this client, so the identity is right and what is
    // left to refuse is the missing signature.
    auto error = open(bare, other->objectId());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, backend::errc::kOperationForbidden);
}

TEST_F(SignatureSourceTest, ConvSignAnswersWhatTheServiceChecks) {
    // The members go in as b, a while the expected signature is computed from a, b: the order of
    // the list must not change the result.
    auto answer = im->convSignWithSelfId(me->objectId(), std::string("c1"), std::vector<std::string>{"b", "a"},
                                         std::string("invite"));
    ASSERT_TRUE(answer);
    // Timestamp and nonce are taken from the answer because the signature covers them; the
    // expected value can be recomputed only with the same two.
    int64_t timestamp = (*answer)["timestamp"].asInt();
    std::string nonce = (*answer)["nonce"].asString();
    EXPECT_EQ((*answer)["signature"].asString(),
              backend::ConversationSigner::signatureOf(kSecret, fnd::Settings::shared()->get("backend_app_id"),
                                                       me->objectId(), "c1", {"a", "b"}, timestamp, nonce, "invite"));
    auto signature = im->signatureWithClientId(me->objectId(), std::nullopt, {}, "open");
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->signature.size(), 64u);
    // Another user's id gets no signature.
    EXPECT_FALSE(im->convSignWithSelfId(other->objectId(), std::nullopt, std::nullopt, std::nullopt));
    EXPECT_FALSE(im->signatureWithClientId(other->objectId(), std::nullopt, {}, "open"));
}

class UnsignedChatTest : public apptest::AppTest {};

TEST_F(UnsignedChatTest, WithoutTheSettingNoSignatureSourceIsInstalled) {
    auto im = CDIM::sharedInstance();
    EXPECT_EQ(im->imClient()->signatureDataSource(), nullptr);
    // And "conv_sign" has no secret to sign with.
    signUp("me");
    // The id is the signed-in user's own, so this refusal is not the one given for a stranger's
    // id.
    EXPECT_FALSE(im->convSignWithSelfId(backend::BackendUser::currentUser()->objectId(), std::nullopt, std::nullopt,
                                        std::nullopt));
}

}  // namespace
