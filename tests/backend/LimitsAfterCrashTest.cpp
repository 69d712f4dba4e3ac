// The served backend killed outright keeps its limits: what it counted is written within about
// a second by the clock, whether or not later writes come, so an account that used up its
// minute of chat is still refused after a restart.
#include <signal.h>

#include <chrono>
#include <thread>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/store/Database.h"
#include "platform/foundation/Paths.h"
#include "tests/backend/ServedFixture.h"
#include "tests/backend/ServerProcess.h"

namespace backendtest {
namespace {

using namespace backend;

constexpr int kPerMinute = 30;

class LimitsAfterCrashTest : public BackendTest {
protected:
    std::shared_ptr<Client> device(const ServerProcess& server, const std::string& name) {
        auto [transport, error] = NetworkTransport::make(server.url(), 5);
        EXPECT_FALSE(error);
        return Client::make(transport, name + ".json");
    }
    static Answer ask(const std::shared_ptr<Client>& phone, const std::string& kind, Json body) {
        return phone->send(phone->makeRequest(kind, std::move(body)));
    }
    Answer sendText(const std::shared_ptr<Client>& phone, const std::string& conv) {
        return ask(phone, "messaging.send", {{"conv", conv}, {"content", "你好"}, {"receipt", false}});
    }
    // The chat messages of `account` the store holds, as another connection reads them.
    int64_t storedCount(const std::string& account) {
        auto [reader, error] = Database::openReader(fnd::paths::join(folder, "backend.sqlite"));
        if (error) return -1;
        auto stmt = reader->prepare("SELECT IFNULL(sum(amount), 0) FROM window_counts WHERE kind = 'chat.messages' AND subject = ?");
        stmt.bind(1, account);
        return stmt.step() ? stmt.columnInt(0) : -1;
    }
    // Waits (boundedly) until the store holds `count` of the account's messages.
    bool stored(const std::string& account, int64_t count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (storedCount(account) < count) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    std::string folder = fnd::paths::join(env.root(), "served");
    const std::vector<std::string> options{"--chat_messages_per_account=" + std::to_string(kPerMinute),
                                           "--chat_quota_window_seconds=60"};
};

TEST_F(LimitsAfterCrashTest, AUsedUpMinuteIsStillUsedUpAfterAKill) {
    std::string aliceId, conv;
    {
        ServerProcess first(folder, options);
        ASSERT_FALSE(first.url().empty()) << first.firstLine();
        auto alice = device(first, "alice"), bob = device(first, "bob");
        aliceId = signUp(alice, "alice")->objectId();
        const std::string bobId = signUp(bob, "bob")->objectId();
        ASSERT_TRUE(ask(alice, "messaging.open", {{"clientId", aliceId}}).ok());
        auto made = ask(alice, "messaging.createConversation", {{"m", {bobId}}, {"attr", {{"type", 0}}}});
        ASSERT_TRUE(made.ok()) << made.message;
        conv = made.body["objectId"].get<std::string>();
        for (int i = 0; i < kPerMinute; ++i) ASSERT_TRUE(sendText(alice, conv).ok()) << i;
        EXPECT_EQ(sendText(alice, conv).code, errc::kChatQuotaExceeded);
        // Nothing else is written after her last send: the counts reach the store all the same.
        EXPECT_TRUE(stored(aliceId, kPerMinute)) << "held counts were never written; stored " << storedCount(aliceId);
        EXPECT_EQ(first.kill(SIGKILL), 128 + SIGKILL);
    }
    ServerProcess second(folder, options);
    ASSERT_FALSE(second.url().empty()) << second.firstLine();
    auto alice = device(second, "alice");  // the same device, still signed in
    ASSERT_TRUE(ask(alice, "messaging.open", {{"clientId", aliceId}}).ok());
    auto again = sendText(alice, conv);
    EXPECT_EQ(again.code, errc::kChatQuotaExceeded) << "a send accepted after the kill: " << again.message;
    // Another user's writes change nothing of hers.
    auto carol = device(second, "carol");
    signUp(carol, "carol");
    EXPECT_EQ(sendText(alice, conv).code, errc::kChatQuotaExceeded);
    EXPECT_EQ(second.kill(SIGTERM), 0);
}

}  // namespace
}  // namespace backendtest
