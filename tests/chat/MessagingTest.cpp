/*
 * Signs up users on an embedded backend and checks what messaging clients see of each other:
 * opening, sending, receipts, queued messages, queries, updates and history. A test drives the
 * ImClient of one Device and reads the results from its callback or from the Recorder set as that
 * client's delegate. The calls answer through callbacks, so the fixture helpers turn each into a
 * blocking step by running the loop until a flag is set. The fixture signs alice and bob up but
 * opens neither, and messaging requests other than open are refused until a client has opened.
 * Where a rule must hold in the service itself, a test sends a raw request through Client and so
 * bypasses ImClient.
 */
#include <gtest/gtest.h>

#include "platform/backend/Backend.h"
#include "platform/backend/embedded/EmbeddedBackend.h"
#include "platform/backend/messaging/AudioMessage.h"
#include "platform/backend/messaging/ImClient.h"
#include "platform/backend/messaging/ImageMessage.h"
#include "platform/backend/messaging/LocationMessage.h"
#include "platform/backend/messaging/TextMessage.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Paths.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace backend;

// "m0", "m1", ...: appended rather than written as "m" + text, which g++ 12 at -O3 reports as
// a false overlap (-Wrestrict) inside std::string.
std::string numbered(const char* prefix, int i) {
    std::string text = prefix;
    text += std::to_string(i);
    return text;
}

// Records what a client hands its delegate.
struct Recorder : ImClientDelegate {
    // Filled together with conversations, so the same index in both belongs to one delivery.
    std::vector<TypedMessagePtr> received;
    std::vector<std::shared_ptr<ImMessage>> plain;
    std::vector<std::shared_ptr<ImMessage>> delivered;
    std::vector<ImConversationPtr> conversations;
    // Connection changes in the order they were reported, so a test can compare the whole sequence
    // at once.
    std::vector<std::string> connection;
    void didReceiveTypedMessage(const ImConversationPtr& c, const TypedMessagePtr& m) override {
        conversations.push_back(c);
        received.push_back(m);
    }
    void didReceiveCommonMessage(const ImConversationPtr&, const std::shared_ptr<ImMessage>& m) override {
        plain.push_back(m);
    }
    void messageDelivered(const ImConversationPtr&, const std::shared_ptr<ImMessage>& m) override {
        delivered.push_back(m);
    }
    void imClientPaused(ImClient&) override { connection.push_back("paused"); }
    void imClientResuming(ImClient&) override { connection.push_back("resuming"); }
    void imClientResumed(ImClient&) override { connection.push_back("resumed"); }
};

// One signed-up user with a connection and a messaging client of its own. The members are shared
// pointers, so a copied Device still refers to the same client and the same Recorder, and the
// delegate set inside device() is the one a test reads later.
struct Device {
    std::shared_ptr<Client> backend;
    std::shared_ptr<BackendUser> user;
    std::shared_ptr<ImClient> im;
    std::shared_ptr<Recorder> events = std::make_shared<Recorder>();
    std::string id() const { return user->objectId(); }
};

class MessagingTest : public testenv::Test {
protected:
    // Opening is left to each test, because several of them depend on a member being offline at
    // first.
    void SetUp() override {
        alice = device("alice");
        bob = device("bob");
    }

    // Builds the members in dependency order: the user needs the backend, and the messaging client
    // is made only after sign-up has given the user an identity to open with. The returned device
    // is not opened yet.
    Device device(const std::string& name) {
        Device d;
        d.backend = makeEmbeddedClient(name + ".json");
        d.user = BackendUser::user(d.backend);
        d.user->setUsername(name);
        d.user->setPassword("secret-" + name);
        EXPECT_TRUE(d.user->signUp().ok());
        d.im = ImClient::make(d.backend);
        d.im->setDelegate(d.events);
        return d;
    }

    // Opens as the device's own user and waits for the answer. The result is empty on success, so
    // ASSERT_FALSE(open(d)) means that the client opened.
    fnd::MaybeError open(Device& d) {
        bool done = false;
        fnd::MaybeError error;
        d.im->openWithClientId(d.id(), [&](bool ok, fnd::MaybeError e) {
            // The flag and the error must tell the same story: ok exactly when there is no error.
            EXPECT_EQ(ok, !e);
            error = e;
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return error;
    }

    // Creates a conversation and waits for it. An error is reported here as a test failure, and
    // the caller then gets whatever pointer the callback carried, which is why a test may still
    // assert on it.
    ImConversationPtr create(Device& d, std::vector<std::string> members, fnd::Dictionary attrs,
                             std::optional<std::string> name = std::nullopt) {
        ImConversationPtr conv;
        bool done = false;
        d.im->createConversationWithName(name, members, attrs, 0, [&](ImConversationPtr c, fnd::MaybeError e) {
            EXPECT_FALSE(e) << (e ? e->description : "");
            conv = c;
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return conv;
    }

    // Sends with a receipt requested, which is what later fills Recorder::delivered on the sending
    // side. It returns the error instead of failing the test, so the same helper serves sends that
    // are expected to be refused.
    fnd::MaybeError send(const ImConversationPtr& conv, const TypedMessagePtr& m) {
        bool done = false;
        fnd::MaybeError error;
        conv->sendMessage(m, ImConversation::kMessageSendOptionRequestReceipt, [&](bool ok, fnd::MaybeError e) {
            EXPECT_EQ(ok, !e);
            error = e;
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return error;
    }

    // Runs the query and returns the conversations in the order the service gave them; tests
    // compare that order too.
    std::vector<ImConversationPtr> find(const std::shared_ptr<ImConversationQuery>& query) {
        std::vector<ImConversationPtr> found;
        bool done = false;
        query->findConversationsWithCallback([&](std::vector<ImConversationPtr> c, fnd::MaybeError e) {
            EXPECT_FALSE(e) << (e ? e->description : "");
            found = std::move(c);
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return found;
    }

    std::string writeFile(const std::string& name, const fnd::Data& bytes) {
        auto path = fnd::paths::join(fnd::paths::temp(), name);
        // The write returns an error when it fails, so a false result is the good one.
        EXPECT_FALSE(fnd::paths::writeFileAtomically(path, bytes));
        return path;
    }

    // GoogleTest makes a new fixture object for each test, so no recorded event carries over from
    // one test to the next.
    Device alice, bob;
};

// Checks the identity rule on both sides, first in ImClient and then in the service, and finally
// that a refused attempt does not keep the client from opening properly.
TEST_F(MessagingTest, OpensOnlyForTheSignedInUser) {
    bool done = false;
    fnd::MaybeError error;
    alice.im->openWithClientId(bob.id(), [&](bool ok, fnd::MaybeError e) {
        EXPECT_FALSE(ok);
        error = e;
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }));
    ASSERT_TRUE(error);
    // Matching the text shows that the refusal is about the identity and not some other failure to
    // open.
    EXPECT_NE(error->description.find("signed-in user"), std::string::npos);
    EXPECT_NE(alice.im->status(), ImClient::kOpened);

    // The service refuses it too, whatever a device claims.
    auto answer = alice.backend->send(alice.backend->makeRequest("messaging.open", Json{{"clientId", bob.id()}}));
    EXPECT_EQ(answer.code, errc::kOperationForbidden);
    // Nothing but open works before the client is open.
    answer = alice.backend->send(alice.backend->makeRequest("messaging.queryConversations", Json::object()));
    EXPECT_FALSE(answer.ok());

    // The same client that was just refused opens once it uses its own user's id.
    EXPECT_FALSE(open(alice));
    EXPECT_EQ(alice.im->status(), ImClient::kOpened);
    EXPECT_EQ(alice.im->clientId(), alice.id());
}

TEST_F(MessagingTest, TwoClientsChatWithEveryKind) {
    ASSERT_FALSE(open(alice));
    ASSERT_FALSE(open(bob));
    auto conv = create(alice, {alice.id(), bob.id()}, {{"type", 0}, {"special", 0}});
    ASSERT_TRUE(conv);
    // Members keep the order in which they were given, and the vectors are compared with that
    // order.
    EXPECT_EQ(conv->members(), (std::vector<std::string>{alice.id(), bob.id()}));
    EXPECT_EQ(conv->creator(), alice.id());
    // A conversation created without a name has no name at all, which differs from having an empty
    // one.
    EXPECT_FALSE(conv->name());

    // A 2×3 PNG and a half-second WAV as attachments.
    fnd::Data png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 2, 0, 0, 0, 3, 8, 2};
    const fnd::Data wavHeader = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0,
                                 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 0x40, 0x1F, 0, 0};
    // Made at its full size: growing it with resize makes g++ 12 at -O3 report a false -Warray-bounds.
    fnd::Data wav(wavHeader.size() + 8000, 0);
    // Only the header is copied in; the 8000 bytes after it stay zero and serve as the sound.
    std::copy(wavHeader.begin(), wavHeader.end(), wav.begin());
    auto text = TextMessage::messageWithText("你好", {{"isSkillMessage", true}});
    auto image = ImageMessage::messageWithText("", writeFile("pic.png", png));
    auto audio = AudioMessage::messageWithText("", writeFile("voice.wav", wav));
    auto location = LocationMessage::messageWithLatitude(31.23, 121.47);
    // Each send is waited for before the next one starts, so bob's list can be read by position: 0
    // text, 1 image, 2 audio, 3 location.
    for (const auto& m : std::vector<TypedMessagePtr>{text, image, audio, location}) {
        ASSERT_FALSE(send(conv, m));
        // The message object itself is updated by the send: by the time the callback has run it
        // carries its status, id, timestamp and sender.
        EXPECT_EQ(m->status(), MessageStatus::Sent);
        EXPECT_FALSE(m->messageId().empty());
        EXPECT_GT(m->sendTimestamp(), 0);
        EXPECT_EQ(m->clientId(), alice.id());
    }
    ASSERT_TRUE(runUntil([&] { return bob.events->received.size() == 4; }));
    auto& got = bob.events->received;
    EXPECT_EQ(got[0]->messageId(), text->messageId());
    EXPECT_EQ(got[0]->text(), "你好");
    EXPECT_EQ(got[0]->attributes(), text->attributes());
    EXPECT_EQ(got[0]->clientId(), alice.id());
    EXPECT_EQ(got[0]->conversationId(), conv->conversationId());
    EXPECT_EQ(got[0]->sendTimestamp(), text->sendTimestamp());

    // Messages arrive as the base type, so the cast proves that the receiving side rebuilt the
    // right kind.
    auto gotImage = std::dynamic_pointer_cast<ImageMessage>(got[1]);
    ASSERT_TRUE(gotImage);
    // The test never states a width or height, so 2 and 3 must have been read from the picture
    // file.
    EXPECT_EQ(gotImage->width(), 2);
    EXPECT_EQ(gotImage->height(), 3);
    EXPECT_EQ(gotImage->size(), static_cast<int64_t>(png.size()));
    EXPECT_EQ(gotImage->format(), "png");
    EXPECT_FALSE(gotImage->fileObjectId().empty());
    EXPECT_TRUE(gotImage->localFilePath().empty());  // the sender's path stays on the sender's device
    // The receiver has no local file, so the bytes have to be fetched. The error is asserted first
    // because bytes is dereferenced afterwards.
    auto [bytes, downloadError] = gotImage->fileData();
    ASSERT_FALSE(downloadError) << downloadError->description;
    EXPECT_EQ(*bytes, png);

    auto gotAudio = std::dynamic_pointer_cast<AudioMessage>(got[2]);
    ASSERT_TRUE(gotAudio);
    // No duration is passed in either; half a second has to come from the WAV data.
    EXPECT_DOUBLE_EQ(gotAudio->duration(), 0.5);
    EXPECT_EQ(gotAudio->format(), "wav");
    EXPECT_EQ(*gotAudio->fileData().first, wav);

    auto gotLocation = std::dynamic_pointer_cast<LocationMessage>(got[3]);
    ASSERT_TRUE(gotLocation);
    EXPECT_DOUBLE_EQ(gotLocation->latitude(), 31.23);
    EXPECT_DOUBLE_EQ(gotLocation->longitude(), 121.47);
    // This compares pointers: the conversation handed to the delegate is the very object the
    // client returns for that id, so there is one copy per client to keep up to date.
    EXPECT_EQ(bob.events->conversations[0], bob.im->conversationForId(conv->conversationId()));

    // Receipts come back for every message sent with the option.
    ASSERT_TRUE(runUntil([&] { return alice.events->delivered.size() == 4; }));
    EXPECT_EQ(alice.events->delivered[0]->messageId(), text->messageId());
    EXPECT_EQ(alice.events->delivered[0]->status(), MessageStatus::Delivered);
    // Sending and delivery may fall on the same timestamp, so equal is accepted.
    EXPECT_GE(alice.events->delivered[0]->deliveredTimestamp(), text->sendTimestamp());
    EXPECT_TRUE(alice.events->received.empty());  // the sender gets nothing of its own
}

// Follows messages and receipts through an absence on each side: first bob has not opened yet,
// then alice loses her connection.
TEST_F(MessagingTest, OfflineMembersGetTheirMessagesInOrderOnOpen) {
    ASSERT_FALSE(open(alice));
    auto conv = create(alice, {alice.id(), bob.id()}, {});
    std::vector<TypedMessagePtr> sent;
    for (int i = 0; i < 5; ++i) {
        sent.push_back(TextMessage::messageWithText(numbered("m", i)));
        ASSERT_FALSE(send(conv, sent.back()));
        // The short pause spreads the sends out in time, so the expected order does not hang on
        // messages that share a timestamp.
        runFor(0.01);
    }
    // Waits a full second before checking that nothing came, because an empty list right after the
    // send would prove little.
    runFor(1);
    EXPECT_TRUE(bob.events->received.empty());
    EXPECT_TRUE(alice.events->delivered.empty());  // nobody took them yet

    ASSERT_FALSE(open(bob));
    ASSERT_TRUE(runUntil([&] { return bob.events->received.size() == 5; }));
    // Position i must hold the i-th message sent, so this checks order and completeness together.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(bob.events->received[i]->messageId(), sent[i]->messageId()) << i;
    ASSERT_TRUE(runUntil([&] { return alice.events->delivered.size() == 5; }));

    // Taken once: opening again brings nothing twice.
    ASSERT_FALSE(open(bob));
    runFor(1);
    EXPECT_EQ(bob.events->received.size(), 5u);

    // Receipts for a sender that is away wait for it as well.
    alice.im->dropConnection();
    // Bob sends through his own client's copy of the conversation; alice's conv would go out over
    // the connection that was just dropped.
    ASSERT_FALSE(send(bob.im->conversationForId(conv->conversationId()), TextMessage::messageWithText("back")));
    ASSERT_TRUE(runUntil([&] { return alice.events->received.empty() && alice.events->delivered.size() == 5; }));
    alice.im->restoreConnection();
    // Exactly one message may arrive: alice's own five were never hers to receive, so only bob's
    // reply counts.
    ASSERT_TRUE(runUntil([&] { return alice.events->received.size() == 1; }));
    EXPECT_EQ(alice.events->received[0]->text(), "back");
}

// Covers both directions of a dropped connection: what the client sends fails at once, while what
// others send to it is kept and arrives after it resumes.
TEST_F(MessagingTest, DroppedConnectionFailsSendsWithCode5UntilItIsBack) {
    ASSERT_FALSE(open(alice));
    ASSERT_FALSE(open(bob));
    // Only bob is named here, yet the check below expects alice first and bob second, since the
    // creator is put in front.
    auto conv = create(alice, {bob.id()}, {});
    EXPECT_EQ(conv->members(), (std::vector<std::string>{alice.id(), bob.id()}));  // the creator is a member

    alice.im->dropConnection();
    EXPECT_EQ(alice.im->status(), ImClient::kPaused);
    auto m = TextMessage::messageWithText("lost");
    // A send without a connection still calls back, with an error, so the helper's wait ends here
    // as well.
    auto error = send(conv, m);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 5);
    EXPECT_EQ(m->status(), MessageStatus::Failed);

    // Messages to the dropped client wait on the service.
    auto query = bob.im->conversationQuery();
    // Bob looks the conversation up himself to get an object tied to his own client, whose
    // connection is still up.
    query->whereKeyEqualTo("objectId", conv->conversationId());
    auto found = find(query);
    ASSERT_EQ(found.size(), 1u);
    ASSERT_FALSE(send(found[0], TextMessage::messageWithText("while away")));
    runFor(1);
    EXPECT_TRUE(alice.events->received.empty());

    alice.im->restoreConnection();
    // The client resumes through the event loop, so the status has to be waited for before the
    // events are compared.
    ASSERT_TRUE(runUntil([&] { return alice.im->status() == ImClient::kOpened; }));
    // The whole list is compared, so each change must be reported once and in this order, and the
    // first open must not count as a resume.
    EXPECT_EQ(alice.events->connection, (std::vector<std::string>{"paused", "resuming", "resumed"}));
    ASSERT_TRUE(runUntil([&] { return alice.events->received.size() == 1; }));
    EXPECT_EQ(alice.events->received[0]->text(), "while away");
    EXPECT_FALSE(send(conv, TextMessage::messageWithText("again")));
}

// Runs each filter against the same four conversations and compares ids in order. Alice belongs to
// all four, so the filter alone decides what her queries find.
TEST_F(MessagingTest, QueriesOnAttributesAndMembers) {
    auto carol = device("carol");
    ASSERT_FALSE(open(alice));
    ASSERT_FALSE(open(bob));
    ASSERT_FALSE(open(carol));
    // The order of creation matters: expected results such as plain before special in the limit
    // case follow it. Plain and special have the same members and must still be two conversations.
    auto plain = create(alice, {alice.id(), bob.id()}, {{"type", 0}, {"special", 0}});
    auto special = create(alice, {alice.id(), bob.id()},
                          {{"type", 0}, {"special", 1}, {"specialConvId", fnd::Array{"act1", alice.id(), bob.id()}}});
    // The only conversation of type 1, which makes it the single answer for the group case.
    auto group = create(alice, {alice.id(), bob.id(), carol.id()}, {{"type", 1}}, std::string("a,b,c"));
    auto withCarol = create(carol, {carol.id(), alice.id()}, {{"type", 0}, {"special", 0}});

    // One query and its answer. The builders capture the test's locals by reference, so the cases
    // must not outlive this test body.
    struct Case {
        std::string label;
        std::function<void(ImConversationQuery&)> build;
        std::vector<ImConversationPtr> expected;
    };
    std::vector<Case> cases = {
        {"type 0 special 0 with bob",
         [&](ImConversationQuery& q) {
             // Each condition rules out something: type drops group, special drops special, and
             // the member filter drops withCarol, which has the right attributes but not bob.
             q.whereKeyEqualTo("attr.type", 0);
             q.whereKeyEqualTo("attr.special", 0);
             q.whereKeyContainsAllObjectsInArray("m", {alice.id(), bob.id()});
         },
         {plain}},
        {"special with the ids in another order",
         [&](ImConversationQuery& q) {
             q.whereKeyEqualTo("attr.special", 1);
             // The stored array is act1, alice, bob and the filter lists bob, act1, alice. It
             // still matches, because containing all the values does not depend on their order.
             q.whereKeyContainsAllObjectsInArray("attr.specialConvId", {bob.id(), "act1", alice.id()});
         },
         {special}},
        {"special from another activity",
         [&](ImConversationQuery& q) {
             q.whereKeyEqualTo("attr.special", 1);
             // Two of the three values are stored, but act2 is not, and one missing value is
             // enough to rule the conversation out.
             q.whereKeyContainsAllObjectsInArray("attr.specialConvId", {"act2", alice.id(), bob.id()});
         },
         {}},
        {"groups that include me",
         [&](ImConversationQuery& q) {
             q.whereKeyEqualTo("attr.type", 1);
             // On an array field, contained-in matches when an element is in the list, so alice
             // alone finds a group of three.
             q.whereKeyContainedIn("m", {alice.id()});
         },
         {group}},
        {"by ids", [&](ImConversationQuery& q) { q.whereKeyContainedIn("objectId", {plain->conversationId(), withCarol->conversationId()}); },
         {plain, withCarol}},
        {"by one id", [&](ImConversationQuery& q) { q.whereKeyEqualTo("objectId", special->conversationId()); }, {special}},
        {"limit", [&](ImConversationQuery& q) { q.setLimit(2); }, {plain, special}},
    };
    for (const auto& c : cases) {
        auto query = alice.im->conversationQuery();
        c.build(*query);
        // Ids are compared instead of pointers, and as vectors, so a wrong order fails just like a
        // wrong set.
        std::vector<std::string> got, want;
        for (const auto& conv : find(query)) got.push_back(conv->conversationId());
        for (const auto& conv : c.expected) want.push_back(conv->conversationId());
        EXPECT_EQ(got, want) << c.label;
    }
    // Others' conversations are never found.
    auto query = bob.im->conversationQuery();
    // Bob asks for the exact id of a conversation between carol and alice and still gets an empty
    // result, not an error.
    query->whereKeyEqualTo("objectId", withCarol->conversationId());
    EXPECT_TRUE(find(query).empty());
}

TEST_F(MessagingTest, UpdateReplacesAllAttributesAndOnlyMembersMayIt) {
    auto carol = device("carol");
    ASSERT_FALSE(open(alice));
    ASSERT_FALSE(open(bob));
    ASSERT_FALSE(open(carol));
    auto conv = create(alice, {alice.id(), bob.id()}, {{"type", 0}, {"isNew", true}, {"aId", "act1"}});

    bool done = false;
    // The new attributes leave out aId. The expected value below lacks it as well, which shows
    // that the dictionary is replaced and not merged.
    conv->update({{"attr", fnd::Dictionary{{"type", 0}, {"isNew", false}}}}, [&](bool ok, fnd::MaybeError e) {
        EXPECT_TRUE(ok);
        EXPECT_FALSE(e);
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }));
    fnd::Dictionary expected{{"type", 0}, {"isNew", false}};
    EXPECT_EQ(conv->attributes(), expected);
    EXPECT_FALSE(conv->name());

    // Bob's copy takes the change when fetched again.
    auto query = bob.im->conversationQuery();
    query->whereKeyEqualTo("objectId", conv->conversationId());
    // at() throws if the query found nothing, so the test fails here instead of reading past the
    // end.
    auto bobConv = find(query).at(0);
    bobConv->update({{"name", "renamed"}}, [&](bool, fnd::MaybeError) {});
    done = false;
    conv->fetchWithCallback([&](bool ok, fnd::MaybeError) {
        EXPECT_TRUE(ok);
        done = true;
    });
    // Bob's update is not waited for on its own; the name showing up in alice's copy is the sign
    // that it took effect.
    ASSERT_TRUE(runUntil([&] { return done && conv->name().has_value(); }));
    EXPECT_EQ(*conv->name(), "renamed");
    // Renaming must leave the attributes alone, just as the attribute update above left the name
    // unset.
    EXPECT_EQ(conv->attributes(), expected);

    // Carol is no member: she can neither update, send nor read the history.
    auto outsider = std::make_shared<ImConversation>(conv->conversationId(), carol.im);
    fnd::MaybeError error;
    done = false;
    outsider->update({{"attr", fnd::Dictionary{}}}, [&](bool ok, fnd::MaybeError e) {
        EXPECT_FALSE(ok);
        error = e;
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, errc::kOperationForbidden);
    // A true result here means that the send came back with an error.
    EXPECT_TRUE(send(outsider, TextMessage::messageWithText("hi")));
    EXPECT_TRUE(bob.events->received.empty());
}

// Every message and receipt carries its conversation as it was when the service sent it, and
// they can come in after the answer to a later change (the push line and the answers travel
// apart): a copy older than the one held changes nothing, an equal or newer one applies.
TEST(ImConversationCopiesTest, AnOlderCopyNeverUndoesANewerOne) {
    // The client pointer is empty on purpose: applying a copy works on the conversation's own
    // state and needs no connection.
    ImConversation conv("c1", std::weak_ptr<ImClient>());
    // Builds a full copy as the service would send it, varying only the time, one attribute and
    // the name, so a test can tell which copy was applied.
    auto copy = [](double updatedAt, bool isNew, const char* name) {
        return Json{{"objectId", "c1"}, {"name", name}, {"m", {"a", "b"}}, {"attr", {{"isNew", isNew}}},
                    {"c", "a"}, {"createdAt", 100.0}, {"updatedAt", updatedAt}};
    };
    conv.applyJson(copy(200.5, true, "first"));
    conv.applyJson(copy(300.25, false, "updated"));
    conv.applyJson(copy(200.5, true, "first"));  // the message sent before the update
    EXPECT_FALSE(conv.attributes()["isNew"].asBool());
    EXPECT_EQ(conv.name(), "updated");
    // The time held stays at 300.25; taking over 200.5 would let further old copies through.
    EXPECT_DOUBLE_EQ(conv.updatedAt().seconds, 300.25);

    conv.applyJson(copy(300.25, false, "same version"));
    // The time is the same 300.25 as before and the name still changes, so equality counts as
    // applicable.
    EXPECT_EQ(conv.name(), "same version");
    conv.applyJson(copy(400, true, "newer"));
    EXPECT_TRUE(conv.attributes()["isNew"].asBool());

    // A copy without a time (or with a hostile one) cannot be ordered: it applies as before.
    auto untimed = copy(0, false, "untimed");
    // The 0 passed to copy() is only a filler; the key has to be gone for the copy to count as
    // untimed.
    untimed.erase("updatedAt");
    conv.applyJson(untimed);
    EXPECT_EQ(conv.name(), "untimed");
    // An untimed copy changes the fields but not the time held, so later copies are still ordered
    // against 400.
    EXPECT_DOUBLE_EQ(conv.updatedAt().seconds, 400);
    auto hostile = copy(0, true, "hostile");
    hostile["updatedAt"] = "yesterday";
    conv.applyJson(hostile);
    EXPECT_EQ(conv.name(), "hostile");
}

// Asks for three messages before m4 out of m0 to m5 and expects m1, m2 and m3: the nearest ones,
// oldest first, without m4 itself.
TEST_F(MessagingTest, HistoryBeforeAMessage) {
    ASSERT_FALSE(open(alice));
    ASSERT_FALSE(open(bob));
    auto conv = create(alice, {alice.id(), bob.id()}, {});
    std::vector<TypedMessagePtr> sent;
    for (int i = 0; i < 6; ++i) {
        sent.push_back(TextMessage::messageWithText(numbered("m", i)));
        ASSERT_FALSE(send(conv, sent.back()));
        if (i % 2) runFor(0.005);  // pairs share a millisecond
    }
    std::vector<std::shared_ptr<ImMessage>> page;
    bool done = false;
    // Both the id and the time are passed, since messages that share a timestamp cannot be told
    // apart by time alone.
    conv->queryMessagesBeforeId(sent[4]->messageId(), sent[4]->sendTimestamp(), 3,
                                [&](std::vector<std::shared_ptr<ImMessage>> m, fnd::MaybeError e) {
                                    EXPECT_FALSE(e);
                                    page = std::move(m);
                                    done = true;
                                });
    ASSERT_TRUE(runUntil([&] { return done; }));
    ASSERT_EQ(page.size(), 3u);
    // The page starts at m1, hence the shift by one: page[0] is sent[1] and page[2] is sent[3].
    for (int i = 0; i < 3; ++i) EXPECT_EQ(page[i]->messageId(), sent[i + 1]->messageId()) << i;
    EXPECT_EQ(std::dynamic_pointer_cast<TypedMessage>(page[0])->text(), "m1");
}

TEST_F(MessagingTest, PlainContentReachesThePlainCallback) {
    ASSERT_FALSE(open(alice));
    ASSERT_FALSE(open(bob));
    auto conv = create(alice, {alice.id(), bob.id()}, {});
    // A raw request is used because the typed message classes encode their content, while this
    // test needs text that is not JSON.
    auto answer = alice.backend->send(alice.backend->makeRequest(
        "messaging.send", Json{{"conv", conv->conversationId()}, {"content", "not json"}, {"receipt", false}}));
    ASSERT_TRUE(answer.ok());
    ASSERT_TRUE(runUntil([&] { return bob.events->plain.size() == 1; }));
    EXPECT_EQ(bob.events->plain[0]->content(), "not json");
    // A message goes to one callback or the other, so the typed list has to stay empty.
    EXPECT_TRUE(bob.events->received.empty());
}

// This fixture sets no signing secret, so asking for a signature fails, while opening a client
// works without one.
TEST_F(MessagingTest, ConversationSignatureFunctionIsNotInstalled) {
    auto result = CloudFunction::call("conv_sign", {{"self_id", alice.id()}, {"action", "invite"}}, alice.backend);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, errc::kScriptFailed);
    EXPECT_FALSE(open(alice));  // opening never needs it
}

}  // namespace
