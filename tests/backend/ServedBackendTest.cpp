// Devices meeting on one served backend: each talks to the server over its own connection
// and WebSocket, as separate phones would.
#include "platform/backend/messaging/ImClient.h"
#include "platform/backend/messaging/ImDelivery.h"
#include "platform/backend/messaging/TextMessage.h"
#include "tests/backend/DatabaseSnapshot.h"
#include "tests/backend/ServedFixture.h"

namespace backendtest {
namespace {

using namespace backend;

// Keeps what the messaging client reports, in the order of the calls, so a test can wait on a
// list's size and then compare its contents.
struct Inbox : ImClientDelegate {
    std::vector<std::string> texts;
    std::vector<std::string> delivered;  // message ids whose receipt came
    std::vector<std::string> connection;
    void didReceiveTypedMessage(const ImConversationPtr&, const TypedMessagePtr& m) override {
        // The cast gives null for a typed message of another kind, which is dropped, so the size
        // of texts counts text messages alone.
        if (auto text = std::dynamic_pointer_cast<TextMessage>(m)) texts.push_back(text->text());
    }
    void messageDelivered(const ImConversationPtr&, const std::shared_ptr<ImMessage>& m) override {
        delivered.push_back(m->messageId());
    }
    void imClientPaused(ImClient&) override { connection.push_back("paused"); }
    void imClientResumed(ImClient&) override { connection.push_back("resumed"); }
};

class ServedBackendTest : public ServedTest {
protected:
    // One device as a test holds it. im stays null until openMessaging. Each new Phone gets an
    // empty inbox of its own, so a device that comes back counts its messages from zero.
    struct Phone {
        std::shared_ptr<Client> backend;
        std::shared_ptr<BackendUser> user;
        std::shared_ptr<ImClient> im;
        std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
    };

    // With fresh false the name must have been used before in the test: remote builds the state
    // file's name from it, and the user is read from what the earlier client left there instead of
    // being signed up. Checks use EXPECT because gtest's ASSERT macros need a function that
    // returns void.
    Phone phone(const std::string& name, bool fresh = true) {
        Phone p;
        p.backend = remote(name);
        p.user = fresh ? signUp(p.backend, name) : BackendUser::currentUser(p.backend);
        EXPECT_TRUE(p.user);
        EXPECT_TRUE(arrives([&] { return lineUp(p.backend); }));
        return p;
    }
    void openMessaging(Phone& p) {
        p.im = ImClient::make(p.backend);
        // Set before opening, so that messages which waited on the service find the inbox already
        // listening.
        p.im->setDelegate(p.inbox);
        bool done = false;
        p.im->openWithClientId(p.user->objectId(), [&](bool ok, fnd::MaybeError e) {
            EXPECT_TRUE(ok) << (e ? e->description : "");
            done = true;
        });
        ASSERT_TRUE(arrives([&] { return done; }));
    }
    // Asks for a receipt, so the sender's inbox later hears of the delivery. It waits for each
    // send to finish before it returns, which gives consecutive calls a definite order on the
    // service.
    std::string send(const ImConversationPtr& conv, const std::string& text) {
        auto m = TextMessage::messageWithText(text);
        bool done = false;
        conv->sendMessage(m, ImConversation::kMessageSendOptionRequestReceipt, [&](bool ok, fnd::MaybeError e) {
            EXPECT_TRUE(ok) << (e ? e->description : "");
            done = true;
        });
        EXPECT_TRUE(arrives([&] { return done; }));
        return m->messageId();
    }
};

TEST_F(ServedBackendTest, OnePostsTheOtherSeesItLikesItAndThePosterGetsThePush) {
    auto alice = phone("alice");
    auto bob = phone("bob");
    auto installation = PushInstallation::currentInstallation(alice.backend);
    // Bob's push further down picks its devices by this field, so the installation has to be saved
    // with its owner before the push is sent.
    installation->set("owner", alice.user);
    ASSERT_TRUE(installation->save().ok());
    fnd::Dictionary pushed;
    alice.backend->setRemoteNotificationHandler([&](const fnd::Dictionary& payload) { pushed = payload; });

    auto post = BackendObject::create("TQActivity", alice.backend);
    post->set("content", "第一条动态");
    post->set("creator", alice.user);
    ASSERT_TRUE(post->save().ok());

    auto feed = BackendQuery("TQActivity", bob.backend);
    feed.orderByDescending("createdAt");
    // Read through Bob's own client, which had no part in the save, so the post can only have come
    // from the service.
    auto found = feed.findObjects();
    ASSERT_TRUE(found.ok()) << found.error->description;
    ASSERT_EQ(found.value.size(), 1u);
    auto seen = found.value[0];
    EXPECT_EQ(seen->getString("content"), "第一条动态");

    seen->addUniqueObject(fnd::Value(bob.user), "likes");
    ASSERT_TRUE(seen->save().ok());
    auto toAlice = BackendQuery::installationQuery(bob.backend);
    toAlice.whereKeyEqualTo("owner", alice.user);
    bool sent = false;
    PushSender::sendPushDataToQueryInBackground(toAlice, {{"alert", "bob赞了你的动态"}, {"badge", "Increment"}},
                                                [&](bool ok, fnd::MaybeError) { sent = ok; });
    // The sender's result and Alice's push come over different connections and in either order, so
    // both are waited for.
    ASSERT_TRUE(arrives([&] { return sent && !pushed.empty(); }));
    ASSERT_TRUE(pushed["aps"].isDictionary()) << "the platform's form over the network too";
    EXPECT_EQ(pushed["aps"].asDictionary()["alert"].asString(), "bob赞了你的动态");
    // The word Increment was sent, and the device gets the number it leads to: 1, as this is the
    // first push to it.
    EXPECT_EQ(pushed["aps"].asDictionary()["badge"].asInt(), 1);
    // Nobody else's device heard it.
    ASSERT_TRUE(post->fetch().ok());
    // Alice's object was saved before the like, so its one entry comes from the fetch.
    EXPECT_EQ(post->getArray("likes").size(), 1u);
}

// Follows receipts through an absence: one after the first text, still one while three more wait
// on the service, four once Bob is back.
TEST_F(ServedBackendTest, MessagesAndReceiptsArriveAfterTheReceiverComesBack) {
    auto alice = phone("alice");
    auto bob = phone("bob");
    openMessaging(alice);
    openMessaging(bob);
    ImConversationPtr conv;
    alice.im->createConversationWithName(std::nullopt, {bob.user->objectId()}, {}, 0,
                                         [&](ImConversationPtr c, fnd::MaybeError) { conv = c; });
    ASSERT_TRUE(arrives([&] { return conv != nullptr; }));

    auto first = send(conv, "在吗");
    // The receipt is a second trip, back from Bob's device to Alice, so the text's arrival alone
    // would not show that it has come.
    ASSERT_TRUE(arrives([&] { return bob.inbox->texts.size() == 1 && alice.inbox->delivered.size() == 1; }));
    EXPECT_EQ(bob.inbox->texts[0], "在吗");
    EXPECT_EQ(alice.inbox->delivered[0], first);

    // Bob's phone tells the service what it kept (after its pause for more) and goes away;
    // what Alice sends meanwhile waits on the service, in order.
    runFor(ImDelivery::kAckGatherSeconds);
    // The manual clock stands still inside arrives, so the gathering pause has to be run through
    // first. Leaving before the count is zero would let the first text wait along with the next
    // three and upset the counts below.
    ASSERT_TRUE(arrives([&] { return inboxEvents(*service(), bob.user->objectId()) == 0; }));
    bob = Phone{};
    std::vector<std::string> ids;
    for (const char* text : {"一", "二", "三"}) ids.push_back(send(conv, text));
    // The three sends have succeeded, yet no receipt is added: a receipt tells that the receiver's
    // device has the message, not that the service took it.
    EXPECT_EQ(alice.inbox->delivered.size(), 1u);

    // The same name leads to the same state file, so this is Bob's account again, with a new
    // client and an empty inbox.
    auto back = phone("bob", false);
    openMessaging(back);
    // Three texts, as the first went to the old inbox; four receipts, as Alice's inbox has kept
    // the first one and gains three.
    ASSERT_TRUE(arrives([&] { return back.inbox->texts.size() == 3 && alice.inbox->delivered.size() == 4; }))
        << back.inbox->texts.size() << " texts, " << alice.inbox->delivered.size() << " receipts";
    EXPECT_EQ(back.inbox->texts, (std::vector<std::string>{"一", "二", "三"}));
    // Skips the receipt of the first text; the other three must come in the order of sending.
    EXPECT_EQ(std::vector<std::string>(alice.inbox->delivered.begin() + 1, alice.inbox->delivered.end()), ids);
}

// Only the network server goes down here. The service behind it belongs to the fixture and is
// handed to the new server, so the records stay and the clients have to find their way back by
// themselves.
TEST_F(ServedBackendTest, AServerBackAfterAnOutageLosesNothingLinesReturn) {
    auto alice = phone("alice");
    auto bob = phone("bob");
    openMessaging(bob);
    auto kept = BackendObject::create("TQActivity", alice.backend);
    kept->set("content", "answered before the restart");
    kept->set("creator", alice.user);
    ASSERT_TRUE(kept->save().ok());
    // Read now, because server is null after the reset.
    uint16_t port = server->port();

    server.reset();  // no grace: connections are cut
    ASSERT_TRUE(arrives([&] { return !lineUp(alice.backend) && !lineUp(bob.backend); }));
    // Messaging reports the loss through its delegate, apart from the transport's own link state,
    // so it gets a wait of its own.
    ASSERT_TRUE(arrives([&] { return !bob.inbox->connection.empty(); }));
    EXPECT_EQ(bob.inbox->connection.front(), "paused");
    // Meanwhile the device hears what it hears from any unreachable service.
    auto offline = BackendQuery("TQActivity", alice.backend).countObjects();
    ASSERT_FALSE(offline.ok());
    EXPECT_EQ(offline.error->domain, fnd::kUrlErrorDomain);
    EXPECT_EQ(offline.error->code, fnd::url_error::kNotConnected);

    auto options = loopback();
    // loopback asks for port 0, which means any free port, but the clients keep the URL they were
    // made with and can return only to the old one.
    options.port = port;
    serve(options);
    ASSERT_TRUE(arrives([&] { return lineUp(alice.backend) && lineUp(bob.backend); }));
    // One pause and one resumption make two entries.
    ASSERT_TRUE(arrives([&] { return bob.inbox->connection.size() == 2; }));
    EXPECT_EQ(bob.inbox->connection.back(), "resumed");
    // Bob's client has never read this record, so its content must come from the service through
    // the new server.
    auto again = BackendObject::withoutData("TQActivity", kept->objectId(), bob.backend);
    ASSERT_TRUE(again->fetch().ok());
    EXPECT_EQ(again->getString("content"), "answered before the restart");
}

}  // namespace
}  // namespace backendtest
