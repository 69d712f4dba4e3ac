// Chat delivery to each of a user's installations over the network: a second phone signed in
// by number and password stores every message whatever the first one acknowledged; a phone
// away past the inbox's bound ends with every message (and every receipt of its own) once, in
// order; an acknowledgement of what was never sent, or a read-back through another
// conversation's message, is refused with nothing changed.
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "platform/backend/messaging/ImClient.h"
#include "platform/backend/messaging/TextMessage.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "tests/backend/DatabaseSnapshot.h"
#include "tests/backend/ServedFixture.h"
#include "tests/support/LineProxy.h"
#include "tests/support/Settles.h"

namespace backendtest {
namespace {

using backend::Json;
namespace errc = backend::errc;

// What one phone's messaging client hands on, in order: texts by conversation, receipts.
struct Phone : backend::ImClientDelegate {
    std::shared_ptr<backend::Client> client;
    std::shared_ptr<backend::ImClient> im;
    std::map<std::string, std::vector<std::string>> texts;
    std::vector<std::string> delivered;  // ids of its own messages reported delivered
    size_t count = 0;
    void didReceiveTypedMessage(const backend::ImConversationPtr& conv, const backend::TypedMessagePtr& m) override {
        if (auto text = std::dynamic_pointer_cast<backend::TextMessage>(m)) {
            // The text's head names it (large ones are padded after a '|').
            texts[conv->conversationId()].push_back(text->text().substr(0, text->text().find('|')));
            ++count;
        }
    }
    void messageDelivered(const backend::ImConversationPtr&, const std::shared_ptr<backend::ImMessage>& m) override {
        delivered.push_back(m->messageId());
    }
};

class ChatInstallationsTest : public ServedTest {
protected:
    struct Account {
        std::shared_ptr<backend::Client> client;
        std::string id;
    };

    void SetUp() override {
        for (const auto& [key, value] : settings) fnd::Settings::shared()->set(key, value);
        ServedTest::SetUp();
        alice = account("alice", "13800000001");
        bob = account("bob");
        mallory = account("mallory");
        for (const auto* who : {&bob, &mallory}) ASSERT_TRUE(open(*who).ok());
    }
    Account account(const std::string& name, const std::string& phone = {}) {
        Account a{remote(name), {}};
        a.id = signUp(a.client, name, phone)->objectId();
        return a;
    }
    backend::Answer ask(const Account& who, const std::string& kind, Json body) {
        return who.client->send(who.client->makeRequest(kind, std::move(body)));
    }
    backend::Answer open(const Account& who, Json body = Json::object()) {
        body["clientId"] = who.id;
        return ask(who, "messaging.open", std::move(body));
    }
    std::string conversation(const Account& self, const Account& other) {
        auto made = ask(self, "messaging.createConversation",
                        {{"m", {self.id, other.id}}, {"attr", {{"type", 0}, {"special", 0}, {"isNew", true}}}});
        EXPECT_TRUE(made.ok()) << made.message;
        return made.body.value("objectId", "");
    }
    backend::Answer send(const Account& from, const std::string& conv, const std::string& text, bool receipt = false) {
        return ask(from, "messaging.send",
                   {{"conv", conv}, {"content", backend::TextMessage::messageWithText(text)->encodeContent()}, {"receipt", receipt}});
    }
    // Alice's second phone, signed in by her number and password.
    std::shared_ptr<Phone> secondPhone() {
        auto phone = std::make_shared<Phone>();
        phone->client = remote("alice-second");
        auto login = backend::BackendUser::logInWithMobilePhoneNumber("13800000001", "secret-alice", phone->client);
        EXPECT_TRUE(login.ok()) << (login.error ? login.error->description : "");
        return phone;
    }
    std::shared_ptr<Phone> firstPhone() {
        auto phone = std::make_shared<Phone>();
        phone->client = alice.client;
        return phone;
    }
    // The phone's messaging client opened, and waited on until it handed on `expected` texts.
    void opens(const std::shared_ptr<Phone>& phone, size_t expected) {
        phone->im = backend::ImClient::make(phone->client);
        phone->im->setDelegate(phone);
        bool opened = false;
        phone->im->openWithClientId(alice.id, [&](bool ok, fnd::MaybeError) { opened = ok; });
        EXPECT_TRUE(settles([&] { return opened; }));
        EXPECT_TRUE(settles([&] { return phone->count >= expected; })) << phone->count << " of " << expected;
    }
    void closes(const std::shared_ptr<Phone>& phone) {
        bool closed = false;
        phone->im->closeWithCallback([&](bool, fnd::MaybeError) { closed = true; });
        EXPECT_TRUE(settles([&] { return closed; }));
        phone->im.reset();
    }
    bool settles(const std::function<bool()>& done, double seconds = 20) {
        return testsupport::settles(done, seconds);
    }
    // How far the service holds that an installation stored its user's events (-1: no place).
    int64_t placeOf(const std::string& installationId) {
        std::lock_guard lock(service()->lock());
        auto st = service()->db().prepare("SELECT max(position) FROM im_places WHERE installationId = ?");
        st.bindAll({installationId});
        return st.step() && !st.columnIsNull(0) ? st.columnInt(0) : -1;
    }
    // The conversations read back that wait for one installation.
    int64_t missedOf(const std::string& installationId) {
        std::lock_guard lock(service()->lock());
        auto st = service()->db().prepare("SELECT count(*) FROM im_missed WHERE installationId = ?");
        st.bindAll({installationId});
        return st.step() ? st.columnInt(0) : -1;
    }
    static std::vector<std::string> numbered(const std::string& head, int from, int to) {
        std::vector<std::string> out;
        for (int i = from; i < to; ++i) out.push_back(head + std::to_string(i));
        return out;
    }

    std::map<std::string, std::string> settings;
    Account alice, bob, mallory;
};

// Alice on her phone and, by number and password, on a second phone. While both are open each
// stores every message; while the second is away the first stores and acknowledges more, and
// the second still finds every one of them when it comes back, once and in order.
TEST_F(ChatInstallationsTest, EachInstallationOfAUserStoresEveryMessage) {
    const std::string chat = conversation(bob, alice);
    auto first = firstPhone();
    auto second = secondPhone();
    opens(first, 0);
    opens(second, 0);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(send(bob, chat, "both" + std::to_string(i)).ok());
    EXPECT_TRUE(settles([&] { return first->count >= 3 && second->count >= 3; }));
    EXPECT_TRUE(settles([&] { return inboxEvents(*service(), alice.id) == 0; })) << "both acknowledged them";
    closes(second);
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(send(bob, chat, "away" + std::to_string(i)).ok());
    EXPECT_TRUE(settles([&] { return first->count >= 43; }));
    // The first phone has acknowledged them all; the second's copies stay for it.
    const int64_t newest = [&] {
        std::lock_guard lock(service()->lock());
        auto st = service()->db().prepare("SELECT last FROM im_pending_sizes WHERE clientId = ?");
        st.bindAll({alice.id});
        return st.step() ? st.columnInt(0) : int64_t(-1);
    }();
    EXPECT_TRUE(settles([&] { return placeOf(alice.client->installationId()) >= newest; })) << "the first acknowledged";
    EXPECT_EQ(inboxEvents(*service(), alice.id), 40);
    opens(second, 43);
    auto expected = numbered("both", 0, 3);
    for (auto& text : numbered("away", 0, 40)) expected.push_back(text);
    EXPECT_EQ(first->texts[chat], expected);
    EXPECT_EQ(second->texts[chat], expected);
    // Both acknowledged: nothing left for anyone.
    EXPECT_TRUE(settles([&] { return inboxEvents(*service(), alice.id) == 0; }));
    EXPECT_EQ(rowCount(*service(), "im_missed"), 0);
}

class ChatAwayTest : public ChatInstallationsTest {
protected:
    ChatAwayTest() {
        settings = {{"messaging_inbox_events_per_client", "40"},
                    {"messaging_page_bytes", std::to_string(256 << 10)},
                    {"messaging_read_back_messages", "10"},
                    {"chat_per_sender_per_target_per_minute", "1000"},
                    {"chat_per_target_per_minute", "1000"}};
    }
};

// Away while two conversations send her far more than her inbox keeps, in short texts and in
// texts of 60 KB (a read-back page then holds four of them): her phone ends with every one of
// them, once each, in the order sent, and her inbox empty.
TEST_F(ChatAwayTest, APhoneAwayPastTheBoundGetsEveryMessageOnce) {
    struct Case {
        const char* what;
        int perConversation;
        size_t padding;
    } cases[] = {{"short texts", 130, 0}, {"texts of 60 KB", 30, 60 << 10}};
    const std::string fromBob = conversation(bob, alice), fromMallory = conversation(mallory, alice);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto phone = firstPhone();
        opens(phone, 0);
        closes(phone);
        const std::string head = c.padding ? "large" : "short";
        for (int i = 0; i < c.perConversation; ++i) {
            const std::string pad = c.padding ? "|" + std::string(c.padding, 'x') : "";
            ASSERT_TRUE(send(bob, fromBob, head + std::to_string(i) + pad).ok());
            ASSERT_TRUE(send(mallory, fromMallory, head + std::to_string(i) + pad).ok());
        }
        EXPECT_EQ(inboxEvents(*service(), alice.id), 40) << "the bound let the rest go";
        opens(phone, size_t(2 * c.perConversation));
        EXPECT_TRUE(settles([&] {
            return inboxEvents(*service(), alice.id) == 0 && rowCount(*service(), "im_missed") == 0;
        })) << "everything acknowledged";
        EXPECT_EQ(phone->texts[fromBob], numbered(head, 0, c.perConversation));
        EXPECT_EQ(phone->texts[fromMallory], numbered(head, 0, c.perConversation));
        closes(phone);
    }
}

// A mobile line: her second phone sits behind a proxy that goes dark and resets its lines while
// Bob sends, and it stays away while far more than her inbox keeps arrive; her first phone takes
// and acknowledges them all meanwhile. Both phones end with every accepted message, once each,
// in the order sent, in their stores.
TEST_F(ChatAwayTest, TwoPhonesOneAwayPastTheBoundBehindAFlakyLineGetEveryMessage) {
    testenv::LineProxy proxy("127.0.0.1", server->port());
    const std::string chat = conversation(bob, alice);
    auto first = firstPhone();
    auto second = std::make_shared<Phone>();
    {
        auto [transport, error] = backend::NetworkTransport::make(proxy.url(), 2);
        ASSERT_FALSE(error);
        second->client = backend::Client::make(transport, "alice-flaky.json");
        auto login = backend::BackendUser::logInWithMobilePhoneNumber("13800000001", "secret-alice", second->client);
        ASSERT_TRUE(login.ok()) << (login.error ? login.error->description : "");
    }
    opens(first, 0);
    opens(second, 0);
    std::vector<std::string> accepted;
    auto sendOne = [&](const std::string& text) {
        if (send(bob, chat, text).ok()) accepted.push_back(text);
    };
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 5; ++i) sendOne("lit" + std::to_string(round * 5 + i));
        settles([] { return false; }, 0.1);
        proxy.setDark(true);
        for (int i = 0; i < 5; ++i) sendOne("dark" + std::to_string(round * 5 + i));
        settles([] { return false; }, 0.2);
        proxy.resetAll();
        proxy.setDark(false);
    }
    closes(second);
    for (int i = 0; i < 100; ++i) sendOne("away" + std::to_string(i));
    EXPECT_TRUE(settles([&] { return first->count >= accepted.size(); }));
    opens(second, accepted.size());
    EXPECT_TRUE(settles([&] { return second->count >= accepted.size(); }));
    // What each phone's store keeps: a copy handed on again after a reset (at least once on the
    // line) is dropped there, as the app's store drops a message id it has.
    auto joined = [](const std::vector<std::string>& texts) {
        std::string out;
        std::set<std::string> kept;
        for (const auto& text : texts)
            if (kept.insert(text).second) out += text + " ";
        return out;
    };
    EXPECT_EQ(joined(first->texts[chat]), joined(accepted));
    EXPECT_EQ(joined(second->texts[chat]), joined(accepted));
    EXPECT_GT(proxy.resets(), 0);
    EXPECT_TRUE(settles([&] { return inboxEvents(*service(), alice.id) == 0; })) << "both acknowledged them";
}

// Receipts of her own messages let go past the bound are read back too: every message she
// sent from her second phone while her first was away ends shown delivered on the first.
TEST_F(ChatAwayTest, ReceiptsPastTheBoundStillReachTheSender) {
    const std::string chat = conversation(bob, alice);
    auto phone = firstPhone();
    opens(phone, 0);
    closes(phone);
    const Account second{secondPhone()->client, alice.id};
    ASSERT_TRUE(open(second).ok());
    std::vector<std::string> sent;
    for (int i = 0; i < 60; ++i) {
        auto answer = send(second, chat, "r" + std::to_string(i), true);
        ASSERT_TRUE(answer.ok()) << answer.message;
        sent.push_back(answer.body["id"]);
    }
    for (const auto& id : sent) ASSERT_TRUE(ask(bob, "messaging.ack", {{"id", id}}).ok());
    EXPECT_EQ(inboxEvents(*service(), alice.id), 40);
    opens(phone, 0);
    EXPECT_TRUE(settles([&] { return phone->delivered.size() >= sent.size(); }))
        << phone->delivered.size() << " of " << sent.size();
    EXPECT_EQ(phone->delivered, sent) << "each receipt once, in the order delivered";
    // Its read-back is let go once told; the second phone's waits for it.
    EXPECT_TRUE(settles([&] { return missedOf(alice.client->installationId()) == 0; }));
    EXPECT_EQ(missedOf(second.client->installationId()), 1);
}

// An acknowledgement past the newest event, on either path that takes one, is refused and lets
// nothing go; the events come as they would have.
TEST_F(ChatInstallationsTest, AnAcknowledgementOfWhatWasNeverSentIsRefused) {
    const std::string chat = conversation(bob, alice);
    auto opened = open(alice);
    ASSERT_TRUE(opened.ok()) << opened.message;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(send(bob, chat, "q" + std::to_string(i)).ok());
    auto page = ask(alice, "messaging.pending", Json::object());
    ASSERT_EQ(page.body["pending"].size(), 5u);
    const int64_t newest = page.body["through"];
    for (const char* kind : {"messaging.received", "messaging.pending", "messaging.open"}) {
        for (int64_t ahead : {newest + 1, newest + 1000000}) {
            SCOPED_TRACE(std::string(kind) + " " + std::to_string(ahead - newest) + " past the newest");
            Json body{{"upTo", ahead}};
            if (std::string(kind) == "messaging.open") body["clientId"] = alice.id;
            const std::string before = databaseSnapshot(*service());
            auto answer = ask(alice, kind, body);
            EXPECT_EQ(answer.code, errc::kAcknowledgementAhead) << answer.message;
            EXPECT_NE(answer.message.find("never sent"), std::string::npos) << answer.message;
            EXPECT_EQ(databaseSnapshot(*service()), before);
        }
    }
    // Nothing was let go: the phone's client still takes all five.
    auto phone = firstPhone();
    opens(phone, 5);
    EXPECT_EQ(phone->texts[chat], numbered("q", 0, 5));
    EXPECT_TRUE(settles([&] { return inboxEvents(*service(), alice.id) == 0; }));
}

// A read-back is moved on only by a message of its own conversation: one naming another
// conversation's message is refused, and the conversation is still read back whole.
TEST_F(ChatAwayTest, AReadBackThroughAnotherConversationsMessageIsRefused) {
    const std::string flood = conversation(bob, alice), other = conversation(mallory, alice);
    ASSERT_TRUE(open(alice).ok());
    ASSERT_TRUE(ask(alice, "messaging.close", Json::object()).ok());
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(send(bob, flood, "f" + std::to_string(i)).ok());
    fnd::Clock::shared().advance(5);
    auto newer = send(mallory, other, "newer");
    ASSERT_TRUE(newer.ok());
    auto page = open(alice);
    ASSERT_TRUE(page.ok()) << page.message;
    ASSERT_EQ(page.body["missed"].size(), 1u);
    const Json missed = page.body["missed"][0];
    ASSERT_EQ(missed["conv"], flood);
    const std::string before = databaseSnapshot(*service());
    for (const char* kind : {"messaging.received", "messaging.pending"}) {
        SCOPED_TRACE(kind);
        auto answer = ask(alice, kind, {{"read", {{{"conv", flood}, {"through", newer.body["id"]}}}}});
        EXPECT_EQ(answer.code, errc::kInvalidJson) << answer.message;
        EXPECT_EQ(databaseSnapshot(*service()), before);
    }
    EXPECT_EQ(ask(alice, "messaging.pending", Json::object()).body["missed"][0], missed) << "still read back whole";
}

}  // namespace
}  // namespace backendtest
