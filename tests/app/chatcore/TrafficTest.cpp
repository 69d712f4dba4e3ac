/*
 * Drives the chat service through incoming messages, delivery receipts, the list of recent rooms,
 * history queries and attachment paths, with a second user's client as the partner. A message sent
 * by the partner reaches the service's handler, which stores it, updates its room and the badge,
 * and posts a notification that the fixture collects. Tests wait on those collected lists, then
 * compare the store and the push installation with what was announced. The room list is answered
 * from stored rooms, or rebuilt from the user's conversation list when the store has none.
 */
#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/TQCustomUser.h"
#include "app/service/chat/CDCache.h"
#include "platform/backend/sdk/PushInstallation.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Paths.h"
#include "tests/app/chatcore/ChatCoreFixture.h"

namespace {

class TrafficTest : public chatcore::ChatCoreTest {
protected:
    void SetUp() override {
        ChatCoreTest::SetUp();
        auto notify = CDNotify::sharedInstance();
        // The observers capture the fixture, so they are registered under `this` and TearDown
        // takes them off by the same key. Left in place, the shared notifier would call into a
        // destroyed fixture.
        notify->addMsgReceiveObserver(this, [this](const fnd::Notification& n) {
            received.push_back(n.object.as<backend::TypedMessage>());
        });
        notify->addMsgDeliveredObserver(this, [this](const fnd::Notification& n) {
            delivered.push_back(n.object.as<backend::ImMessage>());
        });
    }
    void TearDown() override { CDNotify::sharedInstance()->removeMsgObserver(this); }

    int64_t badge() { return backend::PushInstallation::currentInstallation()->badge(); }
    // Refetches the installation before reading it, so the number is the saved one; badge() reads
    // the local value, which could be raised without having been saved.
    int64_t storedBadge() {
        auto installation = backend::PushInstallation::currentInstallation();
        EXPECT_TRUE(installation->refresh().ok());
        return installation->badge();
    }
    // Asks the store again on each call and gives nullptr when no row has the id. Tests call it
    // anew after a message instead of keeping an earlier room.
    CDRoomPtr storedRoom(const std::string& convid) {
        for (const auto& room : im->storage()->getRooms())
            if (room->convid == convid) return room;
        return nullptr;
    }
    // The partner's conversation with me, made by the partner.
    backend::ImConversationPtr partnerConv(const char* tag = "x") {
        return createBy(other, {other.id(), me->objectId()},
                        fnd::Dictionary{{"type", 0}, {"special", 0}, {"tag", std::string(tag)}});
    }
    // Changes the list on the current user's object and does not save it.
    void setConvArray(fnd::Array ids) {
        TQCustomUser(backend::BackendUser::currentUser()).setConvArray(std::move(ids));
    }

    std::vector<backend::TypedMessagePtr> received;
    std::vector<std::shared_ptr<backend::ImMessage>> delivered;
};

TEST_F(TrafficTest, OpenKeepsTheIdTheUserAndTheStoreEvenWhenItFails) {
    EXPECT_EQ(im->selfId(), me->objectId());
    ASSERT_TRUE(im->selfUser());
    EXPECT_EQ(im->selfUser()->nickname(), "me的昵称");
    EXPECT_TRUE(im->storage()->dbQueue());
    EXPECT_TRUE(im->connect()) << "opened: the connection flag follows the client";

    // The client opens only for the signed-in user; the rest of the open stays done.
    EXPECT_TRUE(openChat(other.id()));
    EXPECT_EQ(im->selfId(), other.id());
    EXPECT_EQ(im->selfUser()->nickname(), "other的昵称");
    EXPECT_TRUE(im->storage()->dbQueue());
}

TEST_F(TrafficTest, MessageInTheEnteredConversationLeavesTheBadge) {
    auto conv = partnerConv();
    im->setHasEnteredConversationId(conv->conversationId());
    sendFrom(conv, "hi");
    ASSERT_TRUE(runUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0]->text(), "hi");
    EXPECT_EQ(received[0]->conversationId(), conv->conversationId());
    auto room = storedRoom(conv->conversationId());
    ASSERT_TRUE(room);
    // The room still counts the message as unread; being in the conversation spares the badge
    // alone.
    EXPECT_EQ(room->unreadCount, 1);
    EXPECT_EQ(badge(), 0);
    EXPECT_TRUE(im->storage()->getMsgByMsgId(received[0]->messageId()));
}

TEST_F(TrafficTest, MessageInANewConversationMakesItsRoomAndRaisesTheBadgeOnce) {
    auto conv = partnerConv();
    ASSERT_FALSE(storedRoom(conv->conversationId()));
    sendFrom(conv, "hello");
    ASSERT_TRUE(runUntil([&] { return received.size() == 1; }));
    auto room = storedRoom(conv->conversationId());
    ASSERT_TRUE(room);
    EXPECT_EQ(room->unreadCount, 1);
    ASSERT_TRUE(room->lastMsg);
    EXPECT_EQ(room->lastMsg->text(), "hello");
    EXPECT_EQ(badge(), 1);
    EXPECT_EQ(storedBadge(), 1);  // saved at once

    // The same message again (a redelivery) is not stored, counted or announced.
    auto mine = im->imClient()->conversationForId(conv->conversationId());
    ASSERT_TRUE(mine);
    // Calls the handler directly with the message already received. The counts must stay at 1 and
    // 1, and the next new message then takes both to 2.
    im->didReceiveTypedMessage(mine, received[0]);
    EXPECT_EQ(received.size(), 1u);
    EXPECT_EQ(storedRoom(conv->conversationId())->unreadCount, 1);
    EXPECT_EQ(badge(), 1);

    // A second, new message counts again.
    sendFrom(conv, "again");
    ASSERT_TRUE(runUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(storedRoom(conv->conversationId())->unreadCount, 2);
    EXPECT_EQ(badge(), 2);
}

TEST_F(TrafficTest, MessageWithoutIdChangesNothing) {
    auto conv = partnerConv();
    // A message built locally has no id until it is sent. The conversation id is filled in, so the
    // missing message id is the one thing that can stop it.
    auto message = backend::TextMessage::messageWithText("no id");
    message->setConversationId(conv->conversationId());
    im->didReceiveTypedMessage(conv, message);
    im->didReceiveTypedMessage(conv, nullptr);
    EXPECT_TRUE(received.empty());
    EXPECT_FALSE(storedRoom(conv->conversationId()));
    EXPECT_EQ(badge(), 0);
}

TEST_F(TrafficTest, DeliveryMarksTheStoredMessageAndAlwaysPosts) {
    // Unknown id: nothing stored, still announced.
    auto stray = backend::TextMessage::messageWithText("stray");
    stray->setMessageId("unknown-message-id");
    im->messageDelivered(nullptr, stray);
    im->messageDelivered(nullptr, nullptr);
    // Two calls but one notification: the unknown message is announced, the null one is not.
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], stray);
    EXPECT_FALSE(im->storage()->getMsgByMsgId("unknown-message-id"));

    // A message I send and store, taken by the partner's open client.
    auto conv = findOrCreate(other.id(), fnd::Dictionary{{"type", 0}}).conv;
    ASSERT_TRUE(conv);
    auto message = backend::TextMessage::messageWithText("to you");
    bool sent = false;
    conv->sendMessage(message, backend::ImConversation::kMessageSendOptionRequestReceipt, [&](bool ok, fnd::MaybeError) {
        ASSERT_TRUE(ok);
        // The row is inserted in the send callback because a delivery can mark only a message that
        // is already stored; for an unknown id it adds no row, as the stray above shows.
        EXPECT_GT(im->storage()->insertMsg(*message), 0);
        sent = true;
    });
    // The count is 2 because the stray announcement is still in the list.
    ASSERT_TRUE(runUntil([&] { return sent && delivered.size() == 2; }));
    EXPECT_EQ(delivered[1]->messageId(), message->messageId());
    auto stored = im->storage()->getMsgByMsgId(message->messageId());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status(), backend::MessageStatus::Delivered);
}

TEST_F(TrafficTest, NoRoomsAndNoConversationListAnswersEmptyAtOnce) {
    bool done = false;
    im->findRecentRoomsWithBlock([&](std::vector<CDRoomPtr> rooms, fnd::MaybeError e) {
        EXPECT_TRUE(rooms.empty());
        EXPECT_FALSE(e);
        done = true;
    });
    // No loop is run before this check: the block has to be called before the method returns.
    EXPECT_TRUE(done);
}

TEST_F(TrafficTest, RoomsAreRebuiltFromTheConversationList) {
    auto first = partnerConv("1");
    auto second = partnerConv("2");
    // Four entries give two rooms: the repeated id counts once and the id without a conversation
    // is dropped.
    setConvArray({fnd::Value(first->conversationId()), fnd::Value("stale-conversation-id"),
                  fnd::Value(second->conversationId()), fnd::Value(first->conversationId())});

    auto answer = recentRooms();
    ASSERT_FALSE(answer.error) << answer.error->description;
    std::vector<std::string> ids;
    for (const auto& room : answer.rooms) {
        ASSERT_TRUE(room->conv);
        EXPECT_EQ(room->conv->conversationId(), room->convid);
        EXPECT_EQ(room->unreadCount, 0);
        EXPECT_FALSE(room->lastMsg);
        ids.push_back(room->convid);
    }
    // Neither room has a message to order it by, so both lists are sorted and just the set of ids
    // is compared.
    std::sort(ids.begin(), ids.end());
    std::vector<std::string> expected{first->conversationId(), second->conversationId()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);  // one room for the id listed twice, the stale id left out
    EXPECT_EQ(im->storage()->getRooms().size(), 2u);
    EXPECT_TRUE(CDCache::lookupUser(other.id()));  // partners cached before the answer

    // Next time the store answers, and the list no longer matters.
    setConvArray({});
    auto again = recentRooms();
    ASSERT_FALSE(again.error);
    EXPECT_EQ(again.rooms.size(), 2u);
}

TEST_F(TrafficTest, StoredRoomWhoseConversationIsGoneIsLeftOut) {
    auto older = partnerConv("old");
    auto newer = partnerConv("new");
    sendFrom(older, "first");
    ASSERT_TRUE(runUntil([&] { return received.size() == 1; }));
    // A row without a conversation behind it: the store now holds three rooms, and the answer must
    // have two.
    im->storage()->insertRoomWithConvid("gone-conversation-id");
    // Rooms are ordered by the time of their last message, so the two send times must differ for
    // the order to be settled.
    runFor(1);  // a later send time
    sendFrom(newer, "second");
    ASSERT_TRUE(runUntil([&] { return received.size() == 2; }));

    auto answer = recentRooms();
    ASSERT_FALSE(answer.error);
    ASSERT_EQ(answer.rooms.size(), 2u);
    EXPECT_EQ(answer.rooms[0]->convid, newer->conversationId());  // newest message first
    EXPECT_EQ(answer.rooms[1]->convid, older->conversationId());
    EXPECT_EQ(answer.rooms[0]->lastMsg->text(), "second");
    EXPECT_TRUE(storedRoom("gone-conversation-id"));  // its row stays
}

TEST_F(TrafficTest, FailedConversationFetchAnswersTheErrorWithNoRooms) {
    auto conv = partnerConv();
    sendFrom(conv, "hi");
    ASSERT_TRUE(runUntil([&] { return received.size() == 1; }));
    // The room is stored by now, but listing it also needs its conversation from the service. That
    // query is made to fail once, and the answer must then hold no rooms at all instead of rooms
    // without a conversation.
    service->faults().failNext(backend::ImClient::kErrorConnectionLost, "messaging.queryConversations");
    auto answer = recentRooms();
    EXPECT_TRUE(answer.rooms.empty());
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->code, backend::ImClient::kErrorConnectionLost);
}

TEST_F(TrafficTest, HistoryQueryBlocksOffTheMainThread) {
    auto conv = partnerConv();
    for (const char* text : {"one", "two", "three"}) sendFrom(conv, text);
    ASSERT_TRUE(runUntil([&] { return received.size() == 3; }));
    auto mine = im->imClient()->conversationForId(conv->conversationId());
    ASSERT_TRUE(mine);

    fnd::MaybeError mainError;
    // The query waits for its result, so on the main thread it refuses with an error and an empty
    // list instead of blocking the loop.
    EXPECT_TRUE(im->queryMsgsWithConv(mine, received[2]->messageId(), received[2]->sendTimestamp(), 10, mainError).empty());
    EXPECT_TRUE(mainError);

    std::atomic<bool> done = false;
    std::vector<std::shared_ptr<backend::ImMessage>> history;
    fnd::MaybeError error;
    // A separate pointer keeps the worker off `received`, which the observer on the main thread
    // may append to.
    auto last = received[2];
    fnd::DispatchQueue::global()->async([&] {
        history = im->queryMsgsWithConv(mine, last->messageId(), last->sendTimestamp(), 10, error);
        // Set last: the atomic store makes `history` and `error` visible to the main thread before
        // it sees `done` and reads them.
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done.load(); }));
    EXPECT_FALSE(error);
    // The message given as the starting point is not part of its own history: starting from
    // "three" with a limit of 10 gives "one" and "two", oldest first.
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0]->messageId(), received[0]->messageId());
}

TEST_F(TrafficTest, AttachmentPathsAndTemporaryIds) {
    auto first = im->getPathByObjectId("abcDEF123_-x");
    ASSERT_TRUE(first);
    EXPECT_EQ(first, im->getPathByObjectId("abcDEF123_-x"));
    EXPECT_EQ(*first, im->getFilesPath() + "abcDEF123_-x");
    EXPECT_TRUE(im->getFilesPath().ends_with("/files/"));
    EXPECT_TRUE(fnd::paths::fileExists(im->getFilesPath()));
    EXPECT_EQ(im->tmpPath(), im->getFilesPath() + "tmp");
    // An id becomes a file name directly under the files folder, so one that would climb out of it
    // gets no path.
    EXPECT_FALSE(im->getPathByObjectId("../escape"));
    EXPECT_EQ(im->uuid().size(), 24u);
}

TEST_F(TrafficTest, RoomsWithoutAUserDelegateAreListedWithoutCachingPartners) {
    auto conv = partnerConv("solo");
    im->storage()->insertRoomWithConvid(conv->conversationId());
    // Partners are looked up through the user delegate. Without one the room must still be listed,
    // and the cache simply stays without the partner.
    CDIMConfig::config()->setUserDelegate(nullptr);
    auto answer = recentRooms();
    EXPECT_FALSE(answer.error);
    ASSERT_EQ(answer.rooms.size(), 1u);
    EXPECT_EQ(answer.rooms.front()->convid, conv->conversationId());
    EXPECT_FALSE(CDCache::lookupUser(other.id()));
}

}  // namespace
