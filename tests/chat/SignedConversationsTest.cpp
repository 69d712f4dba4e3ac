// Signed messaging: "conv_sign" hands out signatures made with the service's secret, and a
// service that asks for signed conversations opens and starts nothing without a valid one.
#include <gtest/gtest.h>

#include "platform/backend/Backend.h"
#include "platform/backend/embedded/EmbeddedBackend.h"
#include "platform/backend/messaging/ImClient.h"
#include "platform/backend/sdk/CloudFunction.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/messaging/ConversationSigner.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace backend;

// Shared by the service settings and the direct signatureOf calls, so both sign with the same key.
constexpr const char* kSecret = "test-sign-secret";

// Signs through "conv_sign"; `tamper` changes what it hands back.
struct CloudSigner : ImSignatureDataSource {
    // Has to be set before the first signature is asked for, and has to be signed in, because the
    // service signs only for the caller's own user.
    std::shared_ptr<Client> client;
    std::function<void(ImSignature&)> tamper;
    // Each action the client asked a signature for, in order, including requests that then failed.
    std::vector<std::string> actions;
    std::optional<ImSignature> signatureWithClientId(const std::string& clientId, const std::optional<std::string>& convId,
                                                     const std::vector<std::string>& targetIds,
                                                     const std::string& action) override {
        actions.push_back(action);
        fnd::Dictionary params{{"self_id", clientId}};
        // An open has no conversation yet, so the key is left out instead of being sent empty.
        if (convId) params.set("convid", *convId);
        fnd::Array targets;
        for (const auto& id : targetIds) targets.push_back(id);
        params.set("targetIds", targets);
        // The service's own names for the actions it checks carry no action for open and start.
        auto answer = CloudFunction::call(ConversationSigner::kFunctionName, params, client);
        // Without an answer there is no signature to return, and the client has to go on unsigned.
        if (!answer.ok()) return std::nullopt;
        auto result = answer.value.asDictionary();
        ImSignature s{result["timestamp"].asInt(), result["nonce"].asString(), result["signature"].asString()};
        // Runs after the service has signed, so a changed nonce or timestamp no longer fits the
        // signature it travels with.
        if (tamper) tamper(s);
        return s;
    }
};

// Alice's client on a service that demands signatures, with a signer that gets them through
// alice's own session. Bob only supplies a second member id.
class SignedConversationsTest : public testenv::Test {
protected:
    void SetUp() override {
        // Both settings are in place before the first client is made, so no client ever meets the
        // service without them.
        fnd::Settings::shared()->set("messaging_sign_secret", kSecret);
        fnd::Settings::shared()->set("messaging_signed_conversations", "1");
        alice = signUp("alice");
        bob = signUp("bob");
        im = ImClient::make(alice);
        signer->client = alice;
        im->setSignatureDataSource(signer);
    }
    std::shared_ptr<Client> signUp(const std::string& name) {
        auto client = makeEmbeddedClient(name + ".json");
        auto user = BackendUser::user(client);
        user->setUsername(name);
        user->setPassword("secret-" + name);
        EXPECT_TRUE(user->signUp().ok());
        return client;
    }
    std::string id(const std::shared_ptr<Client>& c) { return c->currentUser()->objectId(); }
    // Returns only the error; empty means opened. The client is the same on each call, so a test
    // can try again after a refusal.
    fnd::MaybeError open() {
        bool done = false;
        fnd::MaybeError error;
        im->openWithClientId(id(alice), [&](bool, fnd::MaybeError e) {
            error = e;
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return error;
    }
    // Returns the conversation together with the error and judges neither, so it fits both
    // accepted and refused starts.
    std::pair<ImConversationPtr, fnd::MaybeError> start() {
        bool done = false;
        std::pair<ImConversationPtr, fnd::MaybeError> out;
        im->createConversationWithName(std::nullopt, {id(alice), id(bob)}, {}, 0, [&](ImConversationPtr c, fnd::MaybeError e) {
            out = {c, e};
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return out;
    }
    std::shared_ptr<Client> alice, bob;
    std::shared_ptr<ImClient> im;
    std::shared_ptr<CloudSigner> signer = std::make_shared<CloudSigner>();
};

TEST_F(SignedConversationsTest, ASignedClientOpensAndStartsConversations) {
    ASSERT_FALSE(open());
    auto [conv, error] = start();
    EXPECT_FALSE(error) << (error ? error->description : "");
    EXPECT_TRUE(conv);
    // One signature is asked for per action, and the one for opening is not used again for the
    // start.
    EXPECT_EQ(signer->actions, (std::vector<std::string>{"open", "start"}));
}

// Spoils a good signature in one way per case, then tries no signature at all, and finally a
// genuine one used for the wrong action.
TEST_F(SignedConversationsTest, UnsignedOrForgedActionsAreRefused) {
    struct Case {
        const char* name;
        std::function<void(ImSignature&)> tamper;
    };
    const std::vector<Case> cases = {
        {"forged signature", [](ImSignature& s) { s.signature[0] = s.signature[0] == 'a' ? 'b' : 'a'; }},
        {"other nonce", [](ImSignature& s) { s.nonce += "x"; }},
        {"expired", [](ImSignature& s) { s.timestamp -= ConversationSigner::kMaxSkewSeconds + 1; }},
        {"empty signature", [](ImSignature& s) { s.signature.clear(); }},
    };
    // The cases can share one client because each open is refused and leaves it unopened. The
    // expired case moves the time back by one second more than the allowed skew, so it lies just
    // outside the limit.
    for (const auto& c : cases) {
        signer->tamper = c.tamper;
        auto error = open();
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->code, errc::kOperationForbidden) << c.name;
        EXPECT_NE(im->status(), ImClient::kOpened) << c.name;
    }
    // No data source at all: nothing signed, nothing opened.
    im->setSignatureDataSource(nullptr);
    EXPECT_TRUE(open());

    // A signature for opening does not start a conversation.
    im->setSignatureDataSource(signer);
    // The last case left its tamper in place; without this reset the open below would be refused
    // too.
    signer->tamper = nullptr;
    ASSERT_FALSE(open());
    // Fetched directly from the signer, with no conversation and no targets, to get a valid
    // signature for opening alone.
    auto openSignature = signer->signatureWithClientId(id(alice), std::nullopt, {}, "open");
    ASSERT_TRUE(openSignature);
    // Sent as a raw request, since ImClient would ask for a fresh signature made for the start.
    auto answer = alice->send(alice->makeRequest(
        "messaging.createConversation",
        Json{{"m", {id(alice), id(bob)}},
             {"signature", {{"timestamp", openSignature->timestamp}, {"nonce", openSignature->nonce}, {"signature", openSignature->signature}}}}));
    EXPECT_EQ(answer.code, errc::kOperationForbidden);
}

// Covers who may ask and in what form; each refusal has its own code, so the cases cannot pass for
// the wrong reason.
TEST_F(SignedConversationsTest, ConvSignSignsOnlyForTheSignedInUser) {
    struct Case {
        const char* name;
        fnd::Dictionary params;
        int64_t code;
    };
    const std::vector<Case> cases = {
        {"someone else", fnd::Dictionary{{"self_id", id(bob)}}, errc::kOperationForbidden},
        {"nobody", fnd::Dictionary{}, errc::kOperationForbidden},
        {"targets not ids", fnd::Dictionary{{"self_id", id(alice)}, {"targetIds", fnd::Array{1, 2}}}, errc::kInvalidJson},
    };
    for (const auto& c : cases) {
        auto r = CloudFunction::call(ConversationSigner::kFunctionName, c.params, alice);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error->code, c.code) << c.name;
    }
    // Signed out: no signature at all.
    auto stranger = makeEmbeddedClient("stranger.json");
    auto r = CloudFunction::call(ConversationSigner::kFunctionName, fnd::Dictionary{{"self_id", id(alice)}}, stranger);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->code, errc::kSessionMissing);
}

TEST_F(SignedConversationsTest, TheSignatureCoversEveryPartOfTheAction) {
    // The targets are given as b, a here and as a, b in the next line. The signatures must be
    // equal, so the order in which a caller lists members does not matter.
    const std::string base = ConversationSigner::signatureOf(kSecret, "app", "me", "conv", {"b", "a"}, 100, "n", "invite");
    EXPECT_EQ(base, ConversationSigner::signatureOf(kSecret, "app", "me", "conv", {"a", "b"}, 100, "n", "invite"));
    EXPECT_EQ(base.size(), 64u);
    // Each entry differs from the base in one input, in turn the secret, app, client,
    // conversation, targets, time, nonce and action, so an input left out of the signature would
    // show up as an equal value.
    for (const auto& other : {
             ConversationSigner::signatureOf("other", "app", "me", "conv", {"a", "b"}, 100, "n", "invite"),
             ConversationSigner::signatureOf(kSecret, "app2", "me", "conv", {"a", "b"}, 100, "n", "invite"),
             ConversationSigner::signatureOf(kSecret, "app", "you", "conv", {"a", "b"}, 100, "n", "invite"),
             ConversationSigner::signatureOf(kSecret, "app", "me", "conv2", {"a", "b"}, 100, "n", "invite"),
             ConversationSigner::signatureOf(kSecret, "app", "me", "conv", {"a"}, 100, "n", "invite"),
             ConversationSigner::signatureOf(kSecret, "app", "me", "conv", {"a", "b"}, 101, "n", "invite"),
             ConversationSigner::signatureOf(kSecret, "app", "me", "conv", {"a", "b"}, 100, "m", "invite"),
             ConversationSigner::signatureOf(kSecret, "app", "me", "conv", {"a", "b"}, 100, "n", "kick"),
         })
        EXPECT_NE(base, other);
}

// Reuses the helpers but replaces the set-up entirely: the base SetUp is not called, as it would
// turn signing on and attach a signer.
class UnsignedServiceTest : public SignedConversationsTest {
protected:
    void SetUp() override {
        fnd::Settings::shared()->set("messaging_sign_secret", "");
        fnd::Settings::shared()->set("messaging_signed_conversations", "0");
        alice = signUp("alice");
        bob = signUp("bob");
        // No signature source is set on this client, so its requests go out unsigned.
        im = ImClient::make(alice);
    }
};

// With the setting off, an unsigned open and start both succeed, and conv_sign fails even for the
// signed-in user because it has no secret to sign with.
TEST_F(UnsignedServiceTest, WithoutTheSettingNothingIsCheckedAndNothingSigned) {
    EXPECT_FALSE(open());
    EXPECT_FALSE(start().second);
    auto r = CloudFunction::call(ConversationSigner::kFunctionName, fnd::Dictionary{{"self_id", id(alice)}}, alice);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->code, errc::kScriptFailed);
}

}  // namespace
