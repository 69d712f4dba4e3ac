// The chat service over the network, tried as one ordinary account would try it: conversations
// only as the app makes them, answers and pages within their bounds as written, events that
// name their conversation in an inbox of bounded size, look-ups through the members' index that
// find the conversation of two whatever else exists, and messages past the per-target limiter
// refused with nothing stored. Each time the victim's chats stay as they were and the app's own
// request of the same kind still works.
#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "platform/backend/messaging/ImClient.h"
#include "platform/backend/messaging/TextMessage.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/messaging/MessagingStore.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "tests/backend/DatabaseSnapshot.h"
#include "tests/backend/ServedFixture.h"

namespace backendtest {
namespace {

using backend::Json;
namespace errc = backend::errc;

class ChatBoundsTest : public ServedTest {
protected:
    struct Account {
        std::shared_ptr<backend::Client> client;
        std::string id;
    };

    void SetUp() override {
        for (const auto& [key, value] : settings) fnd::Settings::shared()->set(key, value);
        ServedTest::SetUp();
        alice = account("alice");
        bob = account("bob");
        mallory = account("mallory");
    }
    Account account(const std::string& name) {
        Account a{remote(name), {}};
        a.id = signUp(a.client, name)->objectId();
        return a;
    }
    backend::Answer ask(const Account& who, const std::string& kind, Json body) {
        return who.client->send(who.client->makeRequest(kind, std::move(body)));
    }
    backend::Answer open(const Account& who) { return ask(who, "messaging.open", {{"clientId", who.id}}); }
    // The app's conversation of two: what the chat core sends when it finds none.
    static Json appConversation(const Account& self, const Account& other) {
        return {{"m", {self.id, other.id}}, {"attr", {{"type", 0}, {"special", 0}, {"isNew", true}}}};
    }
    std::string conversation(const Account& self, const Account& other) {
        auto made = ask(self, "messaging.createConversation", appConversation(self, other));
        EXPECT_TRUE(made.ok()) << made.message;
        return made.body.value("objectId", "");
    }
    backend::Answer send(const Account& from, const std::string& conv, const std::string& content) {
        return ask(from, "messaging.send", {{"conv", conv}, {"content", content}, {"receipt", false}});
    }
    // The app's look-up of its conversation with one other user.
    backend::Answer lookUp(const Account& self, const Account& other) {
        Json where{{"attr.type", {{"$eq", 0}}}, {"attr.special", {{"$eq", 0}}}, {"m", {{"$all", {self.id, other.id}}}}};
        return ask(self, "messaging.queryConversations", {{"where", where}});
    }
    // Every message of a conversation, walked back page by page as a client pages.
    std::vector<std::string> walk(const Account& who, const std::string& conv, int64_t limit, size_t* pages = nullptr) {
        std::vector<std::string> contents;
        Json body{{"conv", conv}, {"limit", limit}};
        for (size_t n = 1; n < 1000; ++n) {
            auto page = ask(who, "messaging.history", body);
            EXPECT_TRUE(page.ok()) << page.message;
            const auto& messages = page.body["messages"];
            if (!page.ok() || messages.empty()) break;
            if (pages) *pages = n;
            for (auto it = messages.rbegin(); it != messages.rend(); ++it)
                contents.insert(contents.begin(), (*it)["content"].get<std::string>());
            body["beforeId"] = messages.front()["id"];
            body["beforeTimestamp"] = messages.front()["timestamp"];
        }
        return contents;
    }

    std::map<std::string, std::string> settings;
    Account alice, bob, mallory;
};

// 64 KB of control bytes: six bytes each as written.
std::string controlBytes(char tag) {
    std::string s(64 * 1024, '\x01');
    s[0] = tag;
    return s;
}

TEST_F(ChatBoundsTest, ConversationsAreMadeOnlyAsTheAppMakesThem) {
    ASSERT_TRUE(open(mallory).ok());
    ASSERT_TRUE(open(alice).ok());
    const std::string chat = conversation(alice, bob);
    ASSERT_TRUE(send(alice, chat, "你好").ok());
    const std::string own = conversation(mallory, alice);
    Json madeUp = Json::array({alice.id}), twelve = Json::array({alice.id, bob.id});
    for (int i = 0; i < 200; ++i) madeUp.push_back("madeUp" + std::to_string(i));
    for (int i = 0; i < 9; ++i) twelve.push_back(account("member" + std::to_string(i)).id);
    Json bigAttributes{{"type", 0}, {"special", 0}, {"x", std::string(100 * 1024, 'a')}};
    Json manyKeys{{"type", 0}};
    for (int i = 0; i < 40; ++i) manyKeys["k" + std::to_string(i)] = i;
    struct Case {
        const char* what;
        const char* kind;
        Json body;
        int64_t code;
    } cases[] = {
        {"200 made-up members", "messaging.createConversation", {{"m", madeUp}}, errc::kOperationForbidden},
        {"a made-up partner", "messaging.createConversation", {{"m", {"ghostUser0001"}}}, errc::kObjectNotFound},
        {"a third party in a chat of two", "messaging.createConversation",
         {{"m", {alice.id, bob.id}}, {"attr", {{"type", 0}, {"special", 0}}}}, errc::kOperationForbidden},
        {"type 0 spelt 0.0", "messaging.createConversation", {{"m", {alice.id, bob.id}}, {"attr", {{"type", 0.0}}}},
         errc::kOperationForbidden},
        {"no type and three", "messaging.createConversation", {{"m", {alice.id, bob.id}}}, errc::kOperationForbidden},
        {"oneself only", "messaging.createConversation", {{"m", {mallory.id, mallory.id}}}, errc::kOperationForbidden},
        {"nobody", "messaging.createConversation", {{"m", Json::array()}}, errc::kOperationForbidden},
        {"a group of twelve", "messaging.createConversation", {{"m", twelve}, {"attr", {{"type", 1}}}},
         errc::kOperationForbidden},
        {"a group with a made-up member", "messaging.createConversation",
         {{"m", {alice.id, "ghostUser0001"}}, {"attr", {{"type", 1}}}}, errc::kObjectNotFound},
        {"100 KB of attributes", "messaging.createConversation", {{"m", {alice.id}}, {"attr", bigAttributes}},
         errc::kObjectTooLarge},
        {"40 attribute keys", "messaging.createConversation", {{"m", {alice.id}}, {"attr", manyKeys}}, errc::kObjectTooLarge},
        {"4 KB of escapes", "messaging.createConversation",
         {{"m", {alice.id}}, {"attr", {{"type", 0}, {"x", std::string(1000, '\x02')}}}}, errc::kObjectTooLarge},
        {"a 10 KB name", "messaging.createConversation", {{"m", {alice.id}}, {"name", std::string(10240, 'n')}},
         errc::kObjectTooLarge},
        {"100 KB of attributes later", "messaging.updateConversation", {{"objectId", own}, {"attr", bigAttributes}},
         errc::kObjectTooLarge},
        {"another's chat", "messaging.updateConversation", {{"objectId", chat}, {"attr", {{"type", 0}}}},
         errc::kOperationForbidden},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = databaseSnapshot(*service());
        auto answer = ask(mallory, c.kind, c.body);
        EXPECT_EQ(answer.code, c.code) << answer.message;
        EXPECT_EQ(databaseSnapshot(*service()), before) << "a refused request stored something";
    }
    // Alice's chat is as it was; the app's own conversations, updates and groups still work.
    auto found = lookUp(alice, bob);
    ASSERT_EQ(found.body["results"].size(), 1u);
    EXPECT_EQ(found.body["results"][0]["objectId"], chat);
    EXPECT_EQ(found.body["results"][0]["m"], Json({alice.id, bob.id}));
    EXPECT_EQ(walk(alice, chat, 20), std::vector<std::string>{"你好"});
    Json appAttributes{{"type", 0},         {"special", 1},      {"specialConvId", {own}}, {"isNew", false},
                       {"showSpecial", 1},  {"aId", "act1"},     {"aImage", "http://x/y.jpg"}, {"aContent", std::string(300, 'c')},
                       {"aName", "夜行者"}, {"aTitle", "标题"},  {"aLocation", "北京"},  {"avatarStr", "a1"},
                       {"creatorId", mallory.id}};
    auto updated = ask(mallory, "messaging.updateConversation", {{"objectId", own}, {"attr", appAttributes}});
    EXPECT_TRUE(updated.ok()) << updated.message;
    auto group = ask(mallory, "messaging.createConversation", {{"m", {alice.id, bob.id}}, {"attr", {{"type", 1}}}});
    EXPECT_TRUE(group.ok()) << group.message;
}

// Each answer is counted as it is written: control bytes count six times.
TEST_F(ChatBoundsTest, HistoryPagesStopAtTheirSizeAsWritten) {
    ASSERT_TRUE(open(mallory).ok());
    const std::string conv = conversation(mallory, bob);
    const int kMessages = 24;
    for (int i = 0; i < kMessages; ++i) ASSERT_TRUE(send(mallory, conv, controlBytes(char('A' + i))).ok());
    // One page of a thousand answers at most the page's size: about five of these.
    ASSERT_TRUE(open(bob).ok());
    auto page = ask(bob, "messaging.history", {{"conv", conv}, {"limit", 1000}});
    ASSERT_TRUE(page.ok()) << page.message;
    EXPECT_LE(page.body["messages"].size(), 6u);
    EXPECT_GE(page.body["messages"].size(), 4u);
    EXPECT_TRUE(page.body.value("more", false));
    EXPECT_LE(page.text().size(), size_t(2) << 20);
    // Walking back from the oldest of each page gives every message once, in order.
    size_t pages = 0;
    auto all = walk(bob, conv, 1000, &pages);
    ASSERT_EQ(all.size(), size_t(kMessages));
    for (int i = 0; i < kMessages; ++i) EXPECT_EQ(all[size_t(i)][0], char('A' + i));
    EXPECT_GE(pages, 4u);
    // The app's page of a few dozen short messages answers whole.
    const std::string chat = conversation(bob, alice);
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(send(bob, chat, "第" + std::to_string(i) + "条").ok());
    auto appPage = ask(bob, "messaging.history", {{"conv", chat}, {"limit", 20}});
    ASSERT_EQ(appPage.body["messages"].size(), 20u);
    EXPECT_EQ(appPage.body["messages"].back()["content"], "第29条");
    EXPECT_FALSE(appPage.body.contains("more"));
}

class ChatAnswerCapTest : public ChatBoundsTest {
protected:
    ChatAnswerCapTest() {
        settings = {{"backend_max_answer_bytes", std::to_string(2 << 20)}, {"messaging_page_bytes", std::to_string(64 << 20)}};
    }
};

// 640 KB of control bytes are 3.9 MB as written: past an answer's cap of 2 MB.
TEST_F(ChatAnswerCapTest, EscapesCountTowardTheAnswersCap) {
    ASSERT_TRUE(open(mallory).ok());
    ASSERT_TRUE(open(bob).ok());
    const std::string conv = conversation(mallory, bob);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(send(mallory, conv, controlBytes('x')).ok());
    auto whole = ask(bob, "messaging.history", {{"conv", conv}, {"limit", 10}});
    EXPECT_EQ(whole.code, errc::kObjectTooLarge) << whole.body.dump().size();
    EXPECT_EQ(service()->answers().inFlight(), 0u);
    auto fits = ask(bob, "messaging.history", {{"conv", conv}, {"limit", 4}});
    EXPECT_TRUE(fits.ok()) << fits.message;
    EXPECT_EQ(fits.body["messages"].size(), 4u);
}

// What a phone's messaging client hands on, in the order it does, conversation by conversation.
struct Received : backend::ImClientDelegate {
    std::map<std::string, std::vector<std::string>> texts;
    size_t count = 0;
    void didReceiveTypedMessage(const backend::ImConversationPtr& conv, const backend::TypedMessagePtr& m) override {
        // The text's head names it (the flood's texts are long).
        if (auto text = std::dynamic_pointer_cast<backend::TextMessage>(m)) {
            texts[conv->conversationId()].push_back(text->text().substr(0, text->text().find('\x03')));
            ++count;
        }
    }
};

class ChatInboxTest : public ChatBoundsTest {
protected:
    ChatInboxTest() {
        settings = {{"messaging_inbox_events_per_client", "40"},
                    {"messaging_page_bytes", std::to_string(256 << 10)},
                    {"messaging_read_back_messages", "10"}};
    }
    // Alice's phone opening its messaging client: what it hands on once it has `expected`
    // (and a moment more, for anything handed on twice).
    std::shared_ptr<Received> phoneOpens(size_t expected) {
        auto im = backend::ImClient::make(alice.client);
        auto got = std::make_shared<Received>();
        im->setDelegate(got);
        bool opened = false;
        im->openWithClientId(alice.id, [&](bool ok, fnd::MaybeError) { opened = ok; });
        EXPECT_TRUE(arrives([&] { return opened; }));
        EXPECT_TRUE(arrives([&] { return got->count >= expected; }));
        // Everything acknowledged: the inbox is empty.
        EXPECT_TRUE(arrives([&] { return rowCount(*service(), "im_pending") == 0 && rowCount(*service(), "im_missed") == 0; }));
        im->closeWithCallback({});
        return got;
    }
    static std::vector<std::string> numbered(const char* head, int from, int to) {
        std::vector<std::string> out;
        for (int i = from; i < to; ++i) out.push_back(head + std::to_string(i));
        return out;
    }
};

// While Alice is away, Mallory's 60 messages and Bob's 5 wait for her: the inbox keeps its
// newest 40 events as names of their messages, lets the oldest 25 go and remembers which. Her
// open's pages read the let-go ones back oldest first, then give the events, each page within
// its size, and keep everything until she acknowledges it.
TEST_F(ChatInboxTest, AnInboxIsBoundedPagedAndKeptUntilAcknowledged) {
    ASSERT_TRUE(open(mallory).ok());
    ASSERT_TRUE(open(bob).ok());
    const std::string flood = conversation(mallory, alice);
    const std::string chat = conversation(bob, alice);
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(send(mallory, flood, "m" + std::to_string(i) + std::string(20 * 1024, '\x03')).ok());
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(send(bob, chat, "b" + std::to_string(i)).ok());
    EXPECT_EQ(rowCount(*service(), "im_pending"), 40);
    {
        std::lock_guard lock(service()->lock());
        auto st = service()->db().prepare("SELECT max(length(messageId) + length(type)) FROM im_pending");
        ASSERT_TRUE(st.step());
        EXPECT_LT(st.columnInt(0), 64) << "events are names, not copies";
    }
    auto head = [](const Json& m) {
        const auto& content = m["content"].get_ref<const std::string&>();
        return content.substr(0, content.find('\x03'));
    };
    // Her open answers a page within its size: the flood's oldest let-go messages first, as
    // many as the page holds ("more": the rest comes after them).
    auto first = open(alice);
    ASSERT_TRUE(first.ok()) << first.message;
    EXPECT_TRUE(first.body.value("more", false));
    EXPECT_LE(first.text().size(), size_t(300) << 10);
    ASSERT_EQ(first.body["missed"].size(), 1u);
    const Json& missed = first.body["missed"][0];
    EXPECT_EQ(missed["conv"], flood);
    EXPECT_TRUE(missed.value("more", false));
    ASSERT_FALSE(missed["messages"].empty());
    EXPECT_EQ(head(missed["messages"].front()), "m0") << "the oldest let go";
    EXPECT_TRUE(first.body["pending"].empty()) << "the conversation's kept events follow its read-back";
    // Asked again without acknowledging anything, the same page comes.
    auto repeated = ask(alice, "messaging.pending", Json::object());
    EXPECT_EQ(repeated.body["missed"], first.body["missed"]);
    EXPECT_EQ(rowCount(*service(), "im_pending"), 40) << "nothing let go before it is acknowledged";
    EXPECT_EQ(rowCount(*service(), "im_missed"), 1);
    // Read back and acknowledged page by page, every let-go message and every kept event comes
    // once, in order.
    std::vector<std::string> readBack, events;
    Json page = first.body;
    for (int pages = 0; pages < 100; ++pages) {
        Json next = Json::object(), read = Json::array();
        for (const auto& entry : page.value("missed", Json::array())) {
            for (const auto& m : entry["messages"]) readBack.push_back(head(m));
            read.push_back({{"conv", entry["conv"]}, {"through", entry["through"]}});
        }
        for (const auto& e : page["pending"]) {
            EXPECT_EQ(e["conv"], e["message"]["conv"]) << "the event names its conversation";
            events.push_back(head(e["message"]));
        }
        if (!page.value("more", false)) break;
        if (!read.empty()) next["read"] = read;
        if (!page["pending"].empty()) next["upTo"] = page["pending"].back()["seq"];
        page = ask(alice, "messaging.pending", next).body;
    }
    EXPECT_EQ(readBack, numbered("m", 0, 25));
    auto expected = numbered("m", 25, 60);
    for (auto& b : numbered("b", 0, 5)) expected.push_back(b);
    EXPECT_EQ(events, expected);
    // Each page acknowledged the one before: the last one is left.
    EXPECT_EQ(rowCount(*service(), "im_pending"), int64_t(page["pending"].size()));
    EXPECT_EQ(rowCount(*service(), "im_missed"), 0);
    ASSERT_TRUE(ask(alice, "messaging.received", {{"upTo", page["through"]}}).ok());
    EXPECT_EQ(rowCount(*service(), "im_pending"), 0);
    ASSERT_TRUE(ask(alice, "messaging.close", Json::object()).ok());
}

// An offline user's flood is read back whole, ten let-go messages a page: her phone shows every
// message, each once, in the order sent; a second open brings nothing again.
TEST_F(ChatInboxTest, APhoneShowsAWholeFloodOnce) {
    ASSERT_TRUE(open(mallory).ok());
    ASSERT_TRUE(open(bob).ok());
    const std::string flood = conversation(mallory, alice);
    const std::string chat = conversation(bob, alice);
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(send(mallory, flood, backend::TextMessage::messageWithText("m" + std::to_string(i))->encodeContent()).ok());
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(send(bob, chat, backend::TextMessage::messageWithText("b" + std::to_string(i))->encodeContent()).ok());
    auto got = phoneOpens(65);
    // 25 let go and read back, then the 35 kept.
    EXPECT_EQ(got->texts[flood], numbered("m", 0, 60));
    EXPECT_EQ(got->texts[chat], numbered("b", 0, 5));
    EXPECT_EQ(phoneOpens(0)->count, 0u) << "what was acknowledged comes no more";
}

// Decoys with extra members (as an older store may hold them, since none can be made now) and
// groups naming both: the look-up of two finds their conversation first, so both phones share it.
TEST_F(ChatBoundsTest, TheLookUpOfTwoFindsTheirsWhateverElseExists) {
    Account carol = account("carol");
    for (const auto* who : {&alice, &bob, &carol}) ASSERT_TRUE(open(*who).ok());
    {
        std::lock_guard lock(service()->lock());
        backend::MessagingStore store(service()->db());
        for (int i = 0; i < 150; ++i)
            ASSERT_FALSE(store.insertConversation(Json{{"objectId", "decoy" + std::to_string(i)}, {"name", nullptr},
                                                       {"m", {carol.id, alice.id, bob.id}},
                                                       {"attr", {{"type", 0}, {"special", 0}}}, {"c", carol.id},
                                                       {"createdAt", 1.0 + i}, {"updatedAt", 1.0 + i}}));
    }
    for (int i = 0; i < 120; ++i) {
        auto group = ask(carol, "messaging.createConversation", {{"m", {alice.id, bob.id}}, {"attr", {{"type", 0}, {"special", 0}}}});
        EXPECT_EQ(group.code, errc::kOperationForbidden) << "a decoy was made";
        if (group.ok()) break;
    }
    // Alice's look-up finds none of hers, so her app makes one; Bob's then finds that one.
    EXPECT_TRUE(lookUp(alice, bob).body["results"][0]["m"].size() == 3);
    const std::string theirs = conversation(alice, bob);
    for (const auto* who : {&alice, &bob}) {
        auto found = lookUp(*who, who == &alice ? bob : alice);
        ASSERT_TRUE(found.ok()) << found.message;
        ASSERT_FALSE(found.body["results"].empty());
        EXPECT_EQ(found.body["results"][0]["objectId"], theirs);
        EXPECT_EQ(found.body["results"].size(), 100u) << "the page is the query's default";
    }
}

class ChatFloodTest : public ChatBoundsTest {
protected:
    ChatFloodTest() {
        settings = {{"chat_per_sender_per_target_per_minute", "5"}, {"chat_per_target_per_minute", "8"}};
    }
};

// Messages to one user pass the per-target limiter: one sender stops at his cap, fresh accounts
// together at hers; a refused message stores nothing; a minute on she is reached again.
TEST_F(ChatFloodTest, MessagesPastTheCapAreRefusedWithNothingStored) {
    ASSERT_TRUE(open(mallory).ok());
    ASSERT_TRUE(open(bob).ok());
    const std::string flood = conversation(mallory, alice);
    const std::string chat = conversation(bob, alice);
    int reached = 0;
    for (int i = 0; i < 5; ++i) reached += send(mallory, flood, "flood").ok();
    EXPECT_EQ(reached, 5);
    std::string before = databaseSnapshot(*service());
    auto refused = send(mallory, flood, "flood");
    EXPECT_EQ(refused.code, errc::kTooManyPushes);
    EXPECT_NE(refused.message.find("at most 5 a minute"), std::string::npos) << refused.message;
    EXPECT_EQ(databaseSnapshot(*service()), before);
    // Others still reach her, up to her cap from everyone.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(send(bob, chat, "在吗").ok());
    for (int i = 0; i < 3; ++i) {
        Account fresh = account("fresh" + std::to_string(i));
        ASSERT_TRUE(open(fresh).ok());
        const std::string conv = conversation(fresh, alice);
        before = databaseSnapshot(*service());
        auto answer = send(fresh, conv, "hi");
        EXPECT_EQ(answer.code, errc::kTooManyPushes);
        EXPECT_EQ(databaseSnapshot(*service()), before);
    }
    // Messages between others are not held up; her own sends neither.
    const std::string other = conversation(mallory, bob);
    EXPECT_TRUE(send(mallory, other, "hi").ok());
    ASSERT_TRUE(open(alice).ok());
    EXPECT_TRUE(send(alice, chat, "在").ok());
    fnd::Clock::shared().advance(61);
    EXPECT_TRUE(send(bob, chat, "一分钟后").ok());
    EXPECT_EQ(walk(alice, chat, 20).size(), 5u);
}

// An acknowledgement is the client's own: whatever numbers or conversations it names, only
// its own inbox changes; a malformed one, on any path that takes one, is refused with nothing
// changed.
TEST_F(ChatBoundsTest, AcknowledgementsReachOnlyTheClientsOwnInbox) {
    ASSERT_TRUE(open(mallory).ok());
    ASSERT_TRUE(open(bob).ok());
    const std::string chat = conversation(bob, alice);
    for (const char* text : {"一", "二"}) ASSERT_TRUE(send(bob, chat, text).ok());
    Json tooMany = Json::array();
    for (int i = 0; i < 501; ++i) tooMany.push_back({{"conv", chat}, {"through", nullptr}});
    struct Case {
        const char* what;
        Json body;
    } cases[] = {
        {"a number as text", {{"upTo", "99999"}}},
        {"a fraction", {{"upTo", 1.5}}},
        {"a list of numbers", {{"upTo", {1, 2}}}},
        {"read back as text", {{"read", "all"}}},
        {"read back without a conversation", {{"read", {{{"through", "x"}}}}}},
        {"read back through a number", {{"read", {{{"conv", chat}, {"through", 5}}}}}},
        {"read back a conversation as a number", {{"read", {{{"conv", 7}}}}}},
        {"read back 501 conversations", {{"read", tooMany}}},
    };
    for (const char* kind : {"messaging.received", "messaging.pending", "messaging.open"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind) + ": " + c.what);
            Json body = c.body;
            if (std::string(kind) == "messaging.open") body["clientId"] = mallory.id;
            const std::string before = databaseSnapshot(*service());
            auto answer = ask(mallory, kind, body);
            EXPECT_EQ(answer.code, errc::kInvalidJson) << answer.message;
            EXPECT_EQ(databaseSnapshot(*service()), before);
        }
    }
    // Everything acknowledged, every conversation named: refused past her newest event, and
    // her own inbox only.
    const std::string before = databaseSnapshot(*service());
    auto all = ask(mallory, "messaging.received",
                   {{"upTo", INT64_MAX}, {"read", {{{"conv", chat}, {"through", nullptr}}, {{"conv", chat}}}}});
    EXPECT_EQ(all.code, errc::kAcknowledgementAhead) << all.message;
    EXPECT_EQ(databaseSnapshot(*service()), before);
    auto read = ask(mallory, "messaging.received", {{"read", {{{"conv", chat}, {"through", nullptr}}, {{"conv", chat}}}}});
    EXPECT_TRUE(read.ok()) << read.message;
    auto none = ask(mallory, "messaging.pending", {{"upTo", INT64_MIN}});
    EXPECT_TRUE(none.ok()) << none.message;
    auto hers = open(alice);
    ASSERT_TRUE(hers.ok()) << hers.message;
    ASSERT_EQ(hers.body["pending"].size(), 2u);
    EXPECT_EQ(hers.body["pending"][0]["message"]["content"], "一");
    EXPECT_EQ(hers.body["pending"][1]["message"]["content"], "二");
}

// Look-ups and history pages are answered beside the writer: a write held up does not hold them.
TEST_F(ChatBoundsTest, ReadsAreAnsweredOffTheWriteLock) {
    ASSERT_TRUE(open(alice).ok());
    const std::string chat = conversation(alice, bob);
    ASSERT_TRUE(send(alice, chat, "你好").ok());
    backend::Answer found, page;
    std::atomic<int> answered{0};
    {
        std::lock_guard lock(service()->lock());
        std::thread reader([&] {
            found = lookUp(alice, bob);
            page = ask(alice, "messaging.history", {{"conv", chat}, {"limit", 20}});
            ++answered;
        });
        // Bounded: on the writer's lock this would wait until the lock goes.
        bool done = arrives([&] { return answered.load() == 1; });
        EXPECT_TRUE(done) << "a read waited for the write lock";
        if (!done) {
            service()->lock().unlock();
            reader.join();
            service()->lock().lock();
        } else {
            reader.join();
        }
    }
    ASSERT_TRUE(found.ok()) << found.message;
    EXPECT_EQ(found.body["results"][0]["objectId"], chat);
    EXPECT_EQ(page.body["messages"].size(), 1u);
}

// A phone's "received" only moves its place: it is answered beside the writer, and written
// before anyone next writes. One that needs the writer (conversations read back) still waits.
TEST_F(ChatBoundsTest, APlaceIsAnsweredOffTheWriteLockAndWrittenBeforeNextWrite) {
    ASSERT_TRUE(open(alice).ok());
    ASSERT_TRUE(open(bob).ok());
    const std::string chat = conversation(alice, bob);
    for (const char* text : {"一", "二", "三"}) ASSERT_TRUE(send(alice, chat, text).ok());
    auto page = ask(bob, "messaging.pending", Json::object());
    ASSERT_EQ(page.body["pending"].size(), 3u);
    const int64_t second = page.body["pending"][1]["seq"];
    // Told apart once: a caller the service does not know yet is told apart by the writer.
    EXPECT_EQ(ask(mallory, "messaging.received", {{"upTo", 1}}).code, errc::kOperationForbidden);
    backend::Answer moved, refused, readBack;
    std::atomic<int> answered{0};
    {
        std::lock_guard lock(service()->lock());
        std::thread phone([&] {
            moved = ask(bob, "messaging.received", {{"upTo", second}});
            refused = ask(mallory, "messaging.received", {{"upTo", INT64_MAX}});
            ++answered;
            readBack = ask(bob, "messaging.received", {{"read", {{{"conv", chat}}}}});
            ++answered;
        });
        bool done = arrives([&] { return answered.load() == 1; });
        EXPECT_TRUE(done) << "a place waited for the write lock";
        EXPECT_EQ(answered.load(), done ? 1 : 0) << "conversations read back are the writer's";
        service()->lock().unlock();
        phone.join();
        service()->lock().lock();
    }
    EXPECT_TRUE(moved.ok()) << moved.message;
    EXPECT_EQ(refused.code, errc::kOperationForbidden) << "Mallory's client is not open";
    EXPECT_TRUE(readBack.ok()) << readBack.message;
    EXPECT_EQ(inboxEvents(*service(), bob.id), 1) << "written before the next one to take the write lock";
    EXPECT_EQ(inboxEvents(*service(), alice.id), 0);
    // A place behind the one written moves nothing back; the next page starts after it.
    ASSERT_TRUE(ask(bob, "messaging.received", {{"upTo", 1}}).ok());
    auto next = ask(bob, "messaging.pending", Json::object());
    ASSERT_EQ(next.body["pending"].size(), 1u);
    EXPECT_EQ(next.body["pending"][0]["message"]["content"], "三");
}

}  // namespace
}  // namespace backendtest
