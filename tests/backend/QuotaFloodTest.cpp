// The floods an attacker with ordinary accounts tries against the served backend, each from a
// loopback address of its own: chat messages and their bytes from one account and from several
// accounts of one address, conversations naming one user, uploads of several accounts of one
// address. Each is stopped at its quota with a clear code (224 for chat, 223 for uploads) and
// nothing stored, while the genuine users at another address chat, look up their conversations
// and upload as before; the quota is the attacker's again once its window has passed.
#include <functional>

#include "platform/backend/sdk/BackendFile.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "tests/backend/DatabaseSnapshot.h"
#include "tests/backend/RawConnection.h"
#include "tests/backend/ServedFixture.h"

namespace backendtest {
namespace {

using backend::Json;
namespace errc = backend::errc;

class QuotaFloodTest : public ServedTest {
protected:
    void SetUp() override {
        const std::pair<const char*, const char*> quotas[] = {
            {"chat_messages_per_account", "5"},      {"chat_bytes_per_account", "6000"},
            {"chat_conversations_per_account", "3"}, {"chat_messages_per_address", "8"},
            {"chat_bytes_per_address", "9000"},      {"chat_conversations_per_address", "5"},
            {"upload_files_per_address", "4"},       {"upload_bytes_per_address", "30000"},
        };
        for (const auto& [key, value] : quotas) fnd::Settings::shared()->set(key, value);
        ServedTest::SetUp();
        alice = genuine("alice");
        bob = genuine("bob");
        ASSERT_TRUE(ask(alice, "messaging.open", {{"clientId", alice.id}}).ok());
        ASSERT_TRUE(ask(bob, "messaging.open", {{"clientId", bob.id}}).ok());
    }

    // A user of the app at the genuine address (the SDK over the network).
    struct Genuine {
        std::shared_ptr<backend::Client> client;
        std::string id;
    };
    Genuine genuine(const std::string& name) {
        Genuine g{remote(name), {}};
        g.id = signUp(g.client, name)->objectId();
        return g;
    }
    static backend::Answer ask(const Genuine& who, const std::string& kind, Json body) {
        return who.client->send(who.client->makeRequest(kind, std::move(body)));
    }

    // An account of the attacker: a bare client bound to `from`, with an installation of its own.
    struct Attacker {
        std::string from;
        std::string id;
        std::string token;
        std::string installation;
    };
    backend::Answer sendFrom(const Attacker& who, const std::string& kind, Json body) {
        backend::Request request;
        request.kind = kind;
        request.appId = fnd::Settings::shared()->get("backend_app_id");
        request.clientKey = fnd::Settings::shared()->get("backend_client_key");
        request.sessionToken = who.token;
        request.installationId = who.installation;
        request.installationSecret = "secret-of-" + who.installation;
        request.body = std::move(body);
        RawConnection client(server->port(), who.from.c_str());
        EXPECT_TRUE(client.write(post("/api", request.toJson().dump())));
        return client.answer().second;
    }
    Attacker attacker(const std::string& from, const std::string& name) {
        Attacker a{from, {}, {}, "inst-" + name};
        auto made = sendFrom(a, "users.signUp", {{"fields", {{"username", name}, {"password", "secret"}}}});
        EXPECT_TRUE(made.ok()) << made.message;
        a.id = made.body["record"].value("objectId", "");
        a.token = made.body.value("sessionToken", "");
        EXPECT_TRUE(sendFrom(a, "messaging.open", {{"clientId", a.id}}).ok());
        return a;
    }
    // A conversation of the attacker with alice, made as the app makes it.
    std::string conversationWithAlice(const Attacker& a) {
        auto made = sendFrom(a, "messaging.createConversation",
                             {{"m", {a.id, alice.id}}, {"attr", {{"type", 0}, {"special", 0}, {"isNew", true}}}});
        EXPECT_TRUE(made.ok()) << made.message;
        return made.body.value("objectId", "");
    }

    // The genuine users' chat, conversations and uploads, served.
    void genuineUsersAreServed(const std::string& label) {
        SCOPED_TRACE(label);
        auto conv = ask(alice, "messaging.createConversation",
                        {{"m", {alice.id, bob.id}}, {"attr", {{"type", 0}, {"special", 0}, {"isNew", true}}}});
        ASSERT_TRUE(conv.ok()) << conv.message;
        const std::string convId = conv.body["objectId"];
        auto sent = ask(alice, "messaging.send", {{"conv", convId}, {"content", "还在吗"}, {"receipt", true}});
        EXPECT_TRUE(sent.ok()) << sent.message;
        auto reply = ask(bob, "messaging.send", {{"conv", convId}, {"content", std::string(3000, 'x')}, {"receipt", false}});
        EXPECT_TRUE(reply.ok()) << reply.message;
        auto history = ask(bob, "messaging.history", {{"conv", convId}, {"limit", 10}});
        ASSERT_TRUE(history.ok()) << history.message;
        EXPECT_EQ(history.body["messages"].size(), 2u);
        auto mine = ask(alice, "messaging.queryConversations", {{"where", {{"m", {{"$eq", alice.id}}}}}, {"limit", 1000}});
        ASSERT_TRUE(mine.ok()) << mine.message;
        auto photo = backend::BackendFile::fileWithName("photo.jpg", fnd::Data(12000, 0x5a), alice.client);
        auto saved = photo->save();
        EXPECT_TRUE(saved.ok()) << (saved.error ? saved.error->description : "");
    }

    Genuine alice, bob;
};

struct Flood {
    const char* name;
    int accounts;       // of the attacker, all at one address, taking turns
    int admitted;       // steps stored before the refused one
    int64_t code;
    const char* refusal;  // part of the refusal's text
    // One step of account `a` (its `n`th), on its conversation with alice.
    std::function<Json(const std::string& conv, int n)> body;
    const char* kind;
};

Json message(const std::string& conv, size_t bytes) {
    return {{"conv", conv}, {"content", std::string(bytes, 'm')}, {"receipt", false}};
}

TEST_F(QuotaFloodTest, EachFloodStopsAtItsQuotaTheGenuineUsersAreServed) {
    const std::string file4k = fnd::base64::encode(fnd::Data(4000, 1));
    const std::string file12k = fnd::base64::encode(fnd::Data(12000, 2));
    const Json attributes{{"type", 0}, {"special", 0}, {"isNew", true}, {"aContent", std::string(1000, 'a')}};
    const Flood floods[] = {
        {"chat messages of one account", 1, 5, errc::kChatQuotaExceeded, "an account stores at most 5 messages",
         [](const std::string& c, int) { return message(c, 10); }, "messaging.send"},
        {"chat bytes of one account", 1, 2, errc::kChatQuotaExceeded, "an account stores at most 5 messages and 6000 bytes",
         [](const std::string& c, int) { return message(c, 2500); }, "messaging.send"},
        {"conversations of one account naming alice", 1, 2, errc::kChatQuotaExceeded,
         "an account stores at most 3 new conversations", [&](const std::string&, int) { return Json(); },
         "messaging.createConversation"},
        {"chat messages of one address", 3, 8, errc::kChatQuotaExceeded, "an address stores at most 8 messages",
         [](const std::string& c, int) { return message(c, 10); }, "messaging.send"},
        {"chat bytes of one address", 3, 4, errc::kChatQuotaExceeded, "an address stores at most 8 messages",
         [](const std::string& c, int) { return message(c, 2000); }, "messaging.send"},
        {"conversations of one address", 2, 3, errc::kChatQuotaExceeded, "an address stores at most 5 new conversations",
         [&](const std::string&, int) { return Json(); }, "messaging.createConversation"},
        {"uploads of one address", 3, 4, errc::kUploadQuotaExceeded, "an address uploads at most 4 files",
         [&](const std::string&, int) { return Json{{"name", "x.jpg"}, {"data", file4k}}; }, "files.upload"},
        {"upload bytes of one address", 3, 2, errc::kUploadQuotaExceeded,
         "an address uploads at most 4 files and 30000 bytes",
         [&](const std::string&, int) { return Json{{"name", "x.jpg"}, {"data", file12k}}; }, "files.upload"},
    };
    int address = 10;
    size_t strangersConversations = 0;
    std::vector<Attacker> firsts;
    std::vector<std::string> firstConvs;
    for (const auto& flood : floods) {
        SCOPED_TRACE(flood.name);
        const std::string from = "127.0.0." + std::to_string(++address);
        std::vector<Attacker> accounts;
        std::vector<std::string> convs;
        for (int i = 0; i < flood.accounts; ++i) {
            accounts.push_back(attacker(from, "attacker" + std::to_string(address) + "-" + std::to_string(i)));
            // Each account's first conversation counts among its conversations.
            convs.push_back(conversationWithAlice(accounts.back()));
        }
        const bool makesConversations = std::string(flood.kind) == "messaging.createConversation";
        strangersConversations += accounts.size() + (makesConversations ? size_t(flood.admitted) : 0);
        auto step = [&](int n) {
            const size_t who = size_t(n % flood.accounts);
            Json body = makesConversations ? Json{{"m", {accounts[who].id, alice.id}}, {"attr", attributes}}
                                           : flood.body(convs[who], n);
            return sendFrom(accounts[who], flood.kind, body);
        };
        for (int n = 0; n < flood.admitted; ++n) {
            auto answer = step(n);
            ASSERT_TRUE(answer.ok()) << n << ": " << answer.message;
        }
        const auto before = databaseSnapshot(*service());
        auto refused = step(flood.admitted);
        EXPECT_EQ(refused.code, flood.code) << refused.message;
        EXPECT_NE(refused.message.find(flood.refusal), std::string::npos) << refused.message;
        EXPECT_NE(refused.message.find("in 24 hours"), std::string::npos) << refused.message;
        EXPECT_EQ(databaseSnapshot(*service()), before) << "a refused flood stored something";
        firsts.push_back(accounts.front());
        firstConvs.push_back(convs.front());
    }
    // None of it took anything of the genuine users at their own address.
    genuineUsersAreServed("after the floods");
    // Alice holds the strangers' conversations their quotas let be made, and her own.
    auto mine = ask(alice, "messaging.queryConversations", {{"where", {{"m", {{"$eq", alice.id}}}}}, {"limit", 1000}});
    ASSERT_TRUE(mine.ok());
    EXPECT_EQ(mine.body["results"].size(), strangersConversations + 1);

    // A day on, the flooding accounts may again.
    fnd::Clock::shared().advance(86401);
    auto late = sendFrom(firsts[0], "messaging.send", message(firstConvs[0], 10));
    EXPECT_TRUE(late.ok()) << late.message;
    auto lateUpload = sendFrom(firsts[6], "files.upload", {{"name", "x.jpg"}, {"data", file4k}});
    EXPECT_TRUE(lateUpload.ok()) << lateUpload.message;
}

}  // namespace
}  // namespace backendtest
