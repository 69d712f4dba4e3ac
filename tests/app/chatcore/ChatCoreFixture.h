/*
 * Runs chat tests against an embedded backend and turns its callback-style calls into plain
 * function calls. The helpers start a request whose callback stores the answer in locals and
 * raises a done flag, then wait in runUntil for that flag and return what was stored; plantedBy
 * alone writes straight to the service's store. The tests build on SetUp, which leaves the chat
 * service open for one user and a messaging client open for the other.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/service/chat/CDIM.h"
#include "app/service/chat/CDIMConfig.h"
#include "app/service/chat/CDIMService.h"
#include "platform/backend/messaging/ImClient.h"
#include "platform/backend/messaging/TextMessage.h"
#include "platform/backend/embedded/EmbeddedBackend.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/messaging/MessagingStore.h"
#include "platform/foundation/Clock.h"
#include "tests/app/AppTest.h"

namespace chatcore {

// Two chat partners in one process: "me" on the default client with the chat service open,
// "other" (and, when asked, "third") on clients of their own with a bare messaging client.
class ChatCoreTest : public apptest::AppTest {
protected:
    struct Peer {
        std::shared_ptr<backend::Client> client;
        std::shared_ptr<backend::BackendUser> user;
        std::shared_ptr<backend::ImClient> im;
        // Reads through user, so a default-built Peer has no id to give and must be filled by
        // makePeer first.
        std::string id() const { return user->objectId(); }
    };

    // The base set-up comes first, and me is signed up before the chat opens because its object id
    // serves as the client id.
    void SetUp() override {
        AppTest::SetUp();
        me = signUp("me");
        other = makePeer("other");
        CDIMConfig::config()->setUserDelegate(CDIMService::shareInstance());
        im = CDIM::sharedInstance();
        // openChat hands back the error, so an empty result means the chat is open.
        ASSERT_FALSE(openChat(me->objectId()));
    }

    Peer makePeer(const std::string& name) {
        Peer p;
        // The name doubles as the state file, so each peer needs its own: "other" keeps its state
        // in other.json.
        p.client = backend::makeEmbeddedClient(name + ".json");
        p.user = signUp(name, p.client);
        p.im = backend::ImClient::make(p.client);
        bool done = false;
        p.im->openWithClientId(p.id(), [&](bool ok, fnd::MaybeError e) {
            EXPECT_TRUE(ok) << (e ? e->description : "");
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return p;
    }

    // Returns the error instead of failing on it, so a test can also try an open that is refused.
    // Apart from the wait, the one thing checked is that ok and the error agree: true with none,
    // false with one.
    fnd::MaybeError openChat(const std::string& clientId) {
        bool done = false;
        fnd::MaybeError error;
        im->openWithClientId(clientId, [&](bool ok, fnd::MaybeError e) {
            EXPECT_EQ(ok, !e);
            error = e;
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return error;
    }

    // A conversation made by a peer, as the peer sees it.
    backend::ImConversationPtr createBy(Peer& p, std::vector<std::string> members, fnd::Dictionary attrs,
                                        std::optional<std::string> name = std::nullopt) {
        // Stays null if the creation fails, so the caller has to expect an empty pointer after a
        // failed expectation.
        backend::ImConversationPtr conv;
        bool done = false;
        p.im->createConversationWithName(name, members, attrs, 0, [&](backend::ImConversationPtr c, fnd::MaybeError e) {
            EXPECT_FALSE(e) << (e ? e->description : "");
            conv = c;
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return conv;
    }

    // A conversation the service no longer makes (a third party in a chat of two), as an older
    // store may hold it, as the peer sees it.
    backend::ImConversationPtr plantedBy(Peer& p, std::vector<std::string> members, fnd::Dictionary attrs) {
        // Static, so the ids keep counting across the tests of one process: planted1, planted2 and
        // so on.
        static int planted = 0;
        const double now = fnd::Clock::shared().now();
        // The peer is recorded as creator in c but is not added to m, so the caller must list it
        // among the members if it is to belong.
        backend::Json c{{"objectId", "planted" + std::to_string(++planted)}, {"name", nullptr}, {"m", members},
                        {"attr", fnd::Value(attrs).toJson()}, {"c", p.id()}, {"createdAt", now}, {"updatedAt", now}};
        auto service = backend::embeddedService();
        // The write goes past the service's own requests, so its lock has to be taken here by
        // hand.
        std::lock_guard lock(service->lock());
        EXPECT_FALSE(backend::MessagingStore(service->db()).insertConversation(c));
        return p.im->conversationFromJson(c);
    }

    struct ConvAnswer {
        backend::ImConversationPtr conv;
        fnd::MaybeError error;
    };
    // attrs is passed on untouched, which keeps nullopt distinct from an empty dictionary.
    ConvAnswer findOrCreate(const std::string& otherId, std::optional<fnd::Dictionary> attrs) {
        ConvAnswer answer;
        bool done = false;
        im->fetchConvWithOtherId(otherId, attrs, [&](backend::ImConversationPtr c, fnd::MaybeError e) {
            EXPECT_TRUE(!c != !e);  // a result or an error, never both
            answer = {c, e};
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return answer;
    }

    // Returns the very object given to sendMessage, once the send has answered, so a test can read
    // its message id afterwards.
    backend::TypedMessagePtr sendFrom(const backend::ImConversationPtr& conv, const std::string& text) {
        auto message = backend::TextMessage::messageWithText(text);
        bool done = false;
        conv->sendMessage(message, backend::ImConversation::kMessageSendOptionRequestReceipt,
                          [&](bool ok, fnd::MaybeError e) {
                              EXPECT_TRUE(ok) << (e ? e->description : "");
                              done = true;
                          });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return message;
    }

    struct RoomsAnswer {
        std::vector<CDRoomPtr> rooms;
        fnd::MaybeError error;
    };
    // Makes no check of its own on the error; the test has to look at it before relying on the
    // rooms.
    RoomsAnswer recentRooms() {
        RoomsAnswer answer;
        bool done = false;
        im->findRecentRoomsWithBlock([&](std::vector<CDRoomPtr> rooms, fnd::MaybeError e) {
            answer = {std::move(rooms), e};
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return answer;
    }

    std::shared_ptr<backend::BackendUser> me;
    Peer other;
    std::shared_ptr<CDIM> im;
};

}  // namespace chatcore
