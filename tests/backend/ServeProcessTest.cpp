// `backend serve` as its own process: killed outright it loses nothing it answered, and a
// stop signal ends it cleanly.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include "platform/foundation/Paths.h"
#include "tests/backend/ServedFixture.h"
#include "tests/backend/ServerProcess.h"

namespace backendtest {
namespace {

using namespace backend;

class ServeProcessTest : public BackendTest {
protected:
    std::shared_ptr<Client> device(const std::string& url, const std::string& name) {
        auto [transport, error] = NetworkTransport::make(url, 5);
        EXPECT_FALSE(error);
        return Client::make(transport, name + ".json");
    }
    std::string folder = fnd::paths::join(env.root(), "served");
};

TEST_F(ServeProcessTest, AKilledServerLosesNothingAndAStopEndsItCleanly) {
    std::string id;
    {
        ServerProcess first(folder);
        ASSERT_FALSE(first.url().empty()) << first.firstLine();
        EXPECT_TRUE(first.firstLine().starts_with("backend: listening on http://127.0.0.1:")) << first.firstLine();
        auto phone = device(first.url(), "phone");
        signUp(phone, "alice");
        auto post = BackendObject::create("TQActivity", phone);
        post->set("creator", backend::BackendUser::currentUser(phone));
        post->set("activityContent", "kept");
        ASSERT_TRUE(post->save().ok());
        id = post->objectId();
        EXPECT_EQ(first.kill(SIGKILL), 128 + SIGKILL);
    }
    ServerProcess second(folder);
    ASSERT_FALSE(second.url().empty()) << second.firstLine();
    auto phone = device(second.url(), "phone");  // the same device, still signed in
    auto again = BackendObject::withoutData("TQActivity", id, phone);
    ASSERT_TRUE(again->fetch().ok());
    EXPECT_EQ(again->getString("activityContent"), "kept");
    EXPECT_EQ(second.kill(SIGTERM), 0);
    EXPECT_EQ(second.line(), "backend: stopping (SIGTERM)\n");
    EXPECT_EQ(second.line(), "backend: stopped\n");
}

// The request that used to hold an I/O thread for half an hour (one object of a million keys,
// under the body cap, before any check): a stop signal right after it still ends the server
// cleanly and at once.
TEST_F(ServeProcessTest, AStopSignalDuringAHeavyRequestEndsTheServer) {
    ServerProcess served(folder);
    ASSERT_FALSE(served.url().empty()) << served.firstLine();
    std::string body = "{\"kind\":\"records.save\",\"appId\":\"wrong\",\"body\":{";
    for (int i = 0; i < 1000000; ++i) body += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    body += "}}";
    ASSERT_LT(body.size(), size_t(16 * 1024 * 1024));
    namespace asio = boost::asio;
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), served.port()));
    std::string request = "POST /api HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body;
    boost::system::error_code ec;
    asio::write(socket, asio::buffer(request), ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(served.stopWithin(SIGTERM, 60), 0);
    EXPECT_EQ(served.line(), "backend: stopping (SIGTERM)\n");
    EXPECT_EQ(served.line(), "backend: stopped\n");
}

// Writes from many devices at once share commits; killed outright in the middle of them, the
// server still has every write it answered.
TEST_F(ServeProcessTest, AKilledServerKeepsEveryAnsweredWriteOfConcurrentDevices) {
    std::vector<std::string> answered;
    {
        ServerProcess first(folder);
        ASSERT_FALSE(first.url().empty()) << first.firstLine();
        std::vector<std::shared_ptr<Client>> phones;
        for (int i = 0; i < 8; ++i) {
            phones.push_back(device(first.url(), "phone" + std::to_string(i)));
            signUp(phones.back(), "user" + std::to_string(i));
        }
        std::mutex mutex;
        std::atomic<bool> stop{false};
        std::vector<std::thread> writers;
        for (auto& phone : phones)
            writers.emplace_back([&, phone, me = backend::BackendUser::currentUser(phone)] {
                while (!stop) {
                    auto post = BackendObject::create("TQActivity", phone);
                    post->set("creator", me);
                    post->set("activityContent", "burst");
                    if (!post->save().ok()) return;  // the server is gone
                    std::lock_guard lock(mutex);
                    answered.push_back(post->objectId());
                }
            });
        while (true) {
            {
                std::lock_guard lock(mutex);
                if (answered.size() >= 200) break;
            }
            std::this_thread::yield();
        }
        EXPECT_EQ(first.kill(SIGKILL), 128 + SIGKILL);
        stop = true;
        for (auto& w : writers) w.join();
    }
    ServerProcess second(folder);
    ASSERT_FALSE(second.url().empty()) << second.firstLine();
    auto phone = device(second.url(), "phone0");
    std::vector<std::string> missing;
    for (const auto& id : answered)
        if (!BackendObject::withoutData("TQActivity", id, phone)->fetch().ok()) missing.push_back(id);
    EXPECT_TRUE(missing.empty()) << missing.size() << " of " << answered.size() << " answered writes lost";
    EXPECT_EQ(second.kill(SIGTERM), 0);
}

// A phone's "received" is answered before it is written; a stop signal right after it still
// writes it: after the restart the phone's inbox holds nothing it said it stored.
TEST_F(ServeProcessTest, AStopKeepsWhereEachPhoneSaidItStored) {
    auto ask = [](const std::shared_ptr<Client>& phone, const std::string& kind, Json body) {
        return phone->send(phone->makeRequest(kind, std::move(body)));
    };
    std::string bobId;
    {
        ServerProcess first(folder);
        ASSERT_FALSE(first.url().empty()) << first.firstLine();
        auto alice = device(first.url(), "alice"), bob = device(first.url(), "bob");
        const std::string aliceId = signUp(alice, "alice")->objectId();
        bobId = signUp(bob, "bob")->objectId();
        ASSERT_TRUE(ask(alice, "messaging.open", {{"clientId", aliceId}}).ok());
        auto made = ask(alice, "messaging.createConversation", {{"m", {bobId}}, {"attr", {{"type", 0}}}});
        ASSERT_TRUE(made.ok()) << made.message;
        for (const char* text : {"一", "二", "三"})
            ASSERT_TRUE(ask(alice, "messaging.send", {{"conv", made.body["objectId"]}, {"content", text}, {"receipt", false}}).ok());
        auto page = ask(bob, "messaging.open", {{"clientId", bobId}});
        ASSERT_TRUE(page.ok()) << page.message;
        ASSERT_EQ(page.body["pending"].size(), 3u);
        ASSERT_TRUE(ask(bob, "messaging.received", {{"upTo", page.body["through"]}}).ok());
        EXPECT_EQ(first.kill(SIGTERM), 0);
    }
    ServerProcess second(folder);
    ASSERT_FALSE(second.url().empty()) << second.firstLine();
    auto bob = device(second.url(), "bob");  // the same device, still signed in
    auto page = ask(bob, "messaging.open", {{"clientId", bobId}});
    ASSERT_TRUE(page.ok()) << page.message;
    EXPECT_TRUE(page.body["pending"].empty()) << page.body.dump();
    EXPECT_EQ(second.kill(SIGTERM), 0);
}

}  // namespace
}  // namespace backendtest
