// Chat delivery through the network as a phone meets it: the served backend on loopback, the
// recipient's phone (the SDK's client and the app's chat store) behind a proxy that goes dark,
// resets and cuts its line, and phones that quit in the middle of a page. Every message the
// service accepted ends in the recipient's store once, in the order the service accepted it.
#include <chrono>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "app/service/chat/CDIM.h"
#include "app/service/chat/CDNotify.h"
#include "app/service/chat/CDStorage.h"
#include "platform/backend/messaging/ImClient.h"
#include "platform/backend/messaging/TextMessage.h"
#include "platform/backend/network/NetworkTransport.h"
#include "platform/backend/server/Server.h"
#include "platform/backend/service/bounds/AnswerBudget.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "tests/app/AppTest.h"
#include "tests/backend/DatabaseSnapshot.h"
#include "tests/support/LineProxy.h"
#include "tests/support/Settles.h"

namespace {

using backend::Json;
using Steady = std::chrono::steady_clock;

class ChatDeliveryTest : public apptest::AppTest {
protected:
    void SetUp() override {
        auto settings = fnd::Settings::shared();
        // A silent line is found out within a fraction of a second on both sides.
        settings->set("backend_push_silence_seconds", "0.6");
        for (const auto& [key, value] : extraSettings) settings->set(key, value);
        AppTest::SetUp();
        backend::ServerOptions options;
        options.port = 0;
        options.threads = 2;
        options.pushSilenceSeconds = 0.6;
        auto [bound, error] = backend::Server::bind(options);
        ASSERT_FALSE(error) << error->description;
        server = std::move(bound);
        server->serve(service);
        proxy = std::make_unique<testenv::LineProxy>("127.0.0.1", server->port());
        alice = device("alice.json", proxy->url(), kPhoneTimeout);
        aliceId = signUp("alice", alice)->objectId();
        sender = device("mallory.json", server->url());
        ASSERT_TRUE(ask("messaging.open", {{"clientId", signUp("mallory", sender)->objectId()}}).ok());
        auto made = ask("messaging.createConversation", {{"m", {aliceId}}, {"attr", {{"type", 0}, {"special", 0}}}});
        ASSERT_TRUE(made.ok()) << made.message;
        conv = made.body["objectId"];
    }
    void TearDown() override {
        im.reset();
        alice.reset();
        sender.reset();
        proxy.reset();
        server.reset();
    }

    // A phone in the dark waits this long for an answer (as it quits, for its goodbye).
    static constexpr double kPhoneTimeout = 2;
    static std::shared_ptr<backend::Client> device(const std::string& state, const std::string& url, double timeout = 5) {
        auto [transport, error] = backend::NetworkTransport::make(url, timeout);
        EXPECT_FALSE(error);
        return backend::Client::make(transport, state);
    }
    backend::Answer ask(const std::string& kind, Json body) {
        return sender->send(sender->makeRequest(kind, std::move(body)));
    }
    // The sender's text, as the app sends it; the service's id.
    std::string send(const std::string& text, bool receipt = false) {
        auto answer = ask("messaging.send", {{"conv", conv},
                                             {"content", backend::TextMessage::messageWithText(text)->encodeContent()},
                                             {"receipt", receipt}});
        EXPECT_TRUE(answer.ok()) << answer.message;
        return answer.body.value("id", "");
    }

    // Alice's app opening its chat service (as start-up does), in the conversation under test.
    void aliceOpens() {
        im = CDIM::make(alice);
        im->setHasEnteredConversationId(conv);
        bool opened = false;
        im->openWithClientId(aliceId, [&](bool ok, fnd::MaybeError) { opened = ok; });
        ASSERT_TRUE(settles([&] { return opened; }));
    }
    // The app quits: its chat service and store go, the device's files stay.
    void aliceQuits() {
        im.reset();
        CDStorage::close();
        alice = device("alice.json", proxy->url(), kPhoneTimeout);
    }
    // The texts of the conversation in Alice's store, as her chat screen lists them.
    std::vector<std::string> stored() {
        std::vector<std::string> texts;
        auto page = CDStorage::sharedInstance()->getNewestMsgsWithConvid(conv, 100000);
        if (!page) return texts;
        for (const auto& m : *page)
            if (auto text = std::dynamic_pointer_cast<backend::TextMessage>(m)) texts.push_back(text->text());
        return texts;
    }
    bool settles(const std::function<bool()>& done, double seconds = 15) {
        return testsupport::settles(done, seconds);
    }
    static std::vector<std::string> numbered(const std::string& head, int from, int to) {
        std::vector<std::string> out;
        for (int i = from; i < to; ++i) out.push_back(head + std::to_string(i));
        return out;
    }
    size_t inboxOf(const std::string& clientId) { return size_t(backendtest::inboxEvents(*service, clientId)); }

    std::vector<std::pair<std::string, std::string>> extraSettings;
    std::unique_ptr<backend::Server> server;
    std::unique_ptr<testenv::LineProxy> proxy;
    std::shared_ptr<backend::Client> alice, sender;
    std::string aliceId, conv;
    std::shared_ptr<CDIM> im;
};

// A mobile network: a text every 20 ms while the line is lit for 150 ms, dark for 250 ms and
// reset as it comes back, and plain resets now and then. Her store ends with every text once,
// in the order sent; the service found the dark line out by itself, and keeps nothing after.
TEST_F(ChatDeliveryTest, DarkSpellsAndResetsLoseNothingAndKeepTheOrder) {
    aliceOpens();
    const int kTexts = 60;
    std::atomic<bool> sent{false};
    std::atomic<size_t> fewestLines{99};
    std::thread network([&] {
        for (int spell = 0; !sent; ++spell) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            if (spell % 3 == 2) {
                proxy->resetAll();
                continue;
            }
            proxy->setDark(true);
            for (int i = 0; i < 25; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                fewestLines = std::min(fewestLines.load(), server->openPushLines());
            }
            proxy->resetAll();
            proxy->setDark(false);
        }
    });
    std::thread texts([&] {
        for (int i = 0; i < kTexts; ++i) {
            send("t" + std::to_string(i));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        sent = true;
    });
    settles([&] { return sent.load(); }, 30);
    texts.join();
    network.join();
    EXPECT_GT(proxy->resets(), 3);
    EXPECT_TRUE(settles([&] { return stored().size() >= size_t(kTexts) && inboxOf(aliceId) == 0; }));
    EXPECT_EQ(stored(), numbered("t", 0, kTexts));
    EXPECT_EQ(inboxOf(aliceId), 0u) << "everything kept was acknowledged";
}

// The service's write reaches the proxy and goes no further: the frame is dropped and the line
// reset. The text comes again and is stored once, before the ones sent after it.
TEST_F(ChatDeliveryTest, ALineCutAfterTheServiceWroteLosesNothing) {
    aliceOpens();
    send("before");
    ASSERT_TRUE(settles([&] { return stored().size() == 1; }));
    proxy->cutWhenServerSends("cut-me");
    send("cut-me");
    for (int i = 0; i < 3; ++i) send("after" + std::to_string(i));
    EXPECT_TRUE(settles([&] { return stored().size() >= 5 && inboxOf(aliceId) == 0; }));
    EXPECT_EQ(proxy->cuts(), 1);
    EXPECT_EQ(stored(), (std::vector<std::string>{"before", "cut-me", "after0", "after1", "after2"}));
}

// While the line is dark, the service pings it and gives it up after its silence; what was
// sent meanwhile waits on the service and comes once the phone's next line is up.
TEST_F(ChatDeliveryTest, TheServiceFindsADarkLineOutAndKeepsWhatItHeld) {
    aliceOpens();
    ASSERT_TRUE(settles([&] { return server->openPushLines() == 2; }));  // Alice's and the sender's
    proxy->setDark(true);
    for (int i = 0; i < 5; ++i) send("dark" + std::to_string(i));
    EXPECT_TRUE(settles([&] { return server->openPushLines() == 1; }, 5)) << "the dark line was not given up";
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(inboxOf(aliceId), 5u);
    proxy->setDark(false);
    proxy->resetAll();
    EXPECT_TRUE(settles([&] { return stored().size() >= 5 && inboxOf(aliceId) == 0; }));
    EXPECT_EQ(stored(), numbered("dark", 0, 5));
}

class ChatPagesDeliveryTest : public ChatDeliveryTest {
protected:
    // Pages of about ten of these events; an inbox of 20 that reads back the newest 10 it let
    // go; answers past 2 KB share 96 KB.
    ChatPagesDeliveryTest() {
        extraSettings = {{"messaging_page_bytes", "4000"},
                         {"messaging_inbox_events_per_client", "20"},
                         {"messaging_read_back_messages", "10"},
                         {"backend_max_answers_in_flight_bytes", std::to_string(128 << 10)}};
    }
    static std::string padded(int i) { return "p" + std::to_string(i) + "." + std::string(150, '.'); }
    std::vector<std::string> heads() {
        std::vector<std::string> out;
        for (const auto& text : stored()) out.push_back(text.substr(0, text.find('.')));
        return out;
    }
};

// The phone quits while it takes its inbox a page at a time: its acknowledgement never reaches
// the service (the line goes dark while it stores the first page), so everything stays there,
// and the next run stores the rest, each once, in order.
TEST_F(ChatPagesDeliveryTest, APhoneThatQuitsMidPageLosesNothing) {
    for (int i = 0; i < 18; ++i) send(padded(i));
    size_t received = 0;
    CDNotify::sharedInstance()->addMsgReceiveObserver(this, [&](const fnd::Notification&) {
        if (++received == 4) proxy->setDark(true);
    });
    aliceOpens();
    ASSERT_TRUE(settles([&] { return stored().size() >= 4; }));
    settles([] { return false; }, 0.3);
    const size_t storedBeforeQuitting = stored().size();
    EXPECT_LT(storedBeforeQuitting, 18u) << "the first page held everything";
    aliceQuits();
    CDNotify::sharedInstance()->removeMsgObserver(this);
    proxy->setDark(false);
    EXPECT_EQ(inboxOf(aliceId), 18u) << "nothing let go before it was acknowledged";
    aliceOpens();
    EXPECT_TRUE(settles([&] { return stored().size() >= 18 && inboxOf(aliceId) == 0; }));
    EXPECT_EQ(heads(), numbered("p", 0, 18));
}

// Past its bound the inbox let the oldest 20 go; while the answer budget cannot hold a page,
// the phone's pages fail and are asked again after a pause; once it can, she has every one,
// the let-go ones read back ten a page, in order, each once.
TEST_F(ChatPagesDeliveryTest, ReadBackPagesThatFailAreAskedAgain) {
    for (int i = 0; i < 40; ++i) send(padded(i));
    std::vector<backend::AnswerReservation> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(service->answers().open());
        ASSERT_TRUE(held.back().add(size_t(32) << 10));
    }
    aliceOpens();
    settles([] { return false; }, 1.5);  // pages asked and refused, again and again
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(inboxOf(aliceId), 20u);
    held.clear();
    EXPECT_TRUE(settles([&] { return stored().size() >= 40 && inboxOf(aliceId) == 0; }));
    EXPECT_EQ(heads(), numbered("p", 0, 40));
}

// Receipts are events too: the sender's phone behind the proxy, its line dark while the
// receipts are made and reset as it comes back, ends with every message shown delivered.
TEST_F(ChatDeliveryTest, ReceiptsComeAfterAReset) {
    aliceOpens();
    auto theirs = im->imClient()->conversationFromJson(Json{{"objectId", conv}});
    std::vector<std::string> ids;
    for (int i = 0; i < 4; ++i) {
        auto message = backend::TextMessage::messageWithText("r" + std::to_string(i));
        bool done = false;
        theirs->sendMessage(message, backend::ImConversation::kMessageSendOptionRequestReceipt,
                            [&](bool ok, fnd::MaybeError) { done = ok; });
        ASSERT_TRUE(settles([&] { return done; }));
        im->storage()->insertMsg(*message);  // as the chat screen stores what it sent
        ids.push_back(message->messageId());
    }
    // Her line goes dark; the other phone's client opens, takes them and asks for the receipts.
    proxy->setDark(true);
    auto otherIm = backend::ImClient::make(sender);
    bool opened = false;
    otherIm->openWithClientId(backend::BackendUser::currentUser(sender)->objectId(),
                              [&](bool ok, fnd::MaybeError) { opened = ok; });
    ASSERT_TRUE(settles([&] { return opened && inboxOf(aliceId) == 4; }));
    proxy->setDark(false);
    proxy->resetAll();
    auto delivered = [&] {
        for (const auto& id : ids) {
            auto m = im->storage()->getMsgByMsgId(id);
            if (!m || m->status() != backend::MessageStatus::Delivered) return false;
        }
        return true;
    };
    EXPECT_TRUE(settles([&] { return delivered() && inboxOf(aliceId) == 0; }));
}

}  // namespace
