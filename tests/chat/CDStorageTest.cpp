#include <climits>
#include <gtest/gtest.h>

#include <functional>
#include <random>


#include "app/service/chat/CDAttachmentPaths.h"
#include "app/service/chat/CDStorage.h"
#include "app/service/chat/CDStorageStatements.h"
#include "platform/backend/messaging/ImageMessage.h"
#include "platform/backend/messaging/LocationMessage.h"
#include "platform/backend/messaging/TextMessage.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Paths.h"
#include "platform/sqlite/Database.h"
#include "tests/support/TestEnvironment.h"

namespace {

using backend::MessageStatus;
using backend::TypedMessagePtr;

constexpr int64_t kT0 = 1449993600000;  // 13-digit millisecond times

TypedMessagePtr textMessage(const std::string& id, const std::string& conv, int64_t time, const std::string& text = "hi") {
    auto m = backend::TextMessage::messageWithText(text);
    m->setMessageId(id);
    m->setConversationId(conv);
    m->setClientId("alice");
    m->setSendTimestamp(time);
    m->setStatus(MessageStatus::Sent);
    m->setContent(m->encodeContent());
    return m;
}

std::vector<std::string> idsOf(const std::vector<TypedMessagePtr>& messages) {
    std::vector<std::string> ids;
    for (auto& m : messages) ids.push_back(m->messageId());
    return ids;
}

class CDStorageTest : public testenv::Test {
protected:
    void SetUp() override {
        store = CDStorage::sharedInstance();
        store->setupWithUserId("u1");
    }
    // Writes a row directly, the way a damaged file would hold it.
    void insertRawRow(const std::string& msgId, const std::string& conv, const fnd::Data& object, int64_t time) {
        store->dbQueue()->inDatabase([&](sqlite::Database& db) {
            ASSERT_TRUE(db.executeUpdateWith("INSERT INTO msgs (msg_id,convid,object,time) VALUES(?,?,?,?)", msgId,
                                             conv, object, CDStorage::strOfInt64(time)));
        });
    }
    // The room list's query plan.
    std::string roomListPlan() {
        std::string plan;
        store->dbQueue()->inDatabase([&](sqlite::Database& db) {
            auto rs = db.executeQuery(std::string("EXPLAIN QUERY PLAN ") + cdstorage::kSelectRooms);
            while (rs.next()) plan += rs.stringForColumn("detail") + "\n";
        });
        return plan;
    }
    std::shared_ptr<CDStorage> store;
};

TEST_F(CDStorageTest, FileIsPerUserInLibrary) {
    EXPECT_EQ(store->dbPathWithUserId("u1"), fnd::paths::join(fnd::paths::library(), "chat_u1"));
    EXPECT_TRUE(fnd::paths::fileExists(store->dbPathWithUserId("u1")));
    store->insertMsg(*textMessage("m1", "c1", kT0));
    store->setupWithUserId("u2");
    EXPECT_TRUE(store->getMsgsWithConvid("c1", kT0 + 1, 10)->empty());
    store->setupWithUserId("u1");
    EXPECT_EQ(store->getMsgsWithConvid("c1", kT0 + 1, 10)->size(), 1u);
}

TEST_F(CDStorageTest, PagesAndTheRoomListUseTheConversationTimeIndex) {
    // The grouping walks either index that leads with the conversation.
    const std::pair<const char*, const char*> cases[] = {
        {"select * from msgs where convid=? and time<? order by time desc limit ?", "USING INDEX msgs_convid_time"},
        {"SELECT msgs.object,MAX(time) as time ,msgs.convid as msg_convid FROM msgs GROUP BY msgs.convid",
         "USING INDEX msgs_convid_"}};
    for (const auto& [sql, index] : cases) {
        std::string plan;
        store->dbQueue()->inDatabase([&](sqlite::Database& db) {
            std::string explain = std::string("EXPLAIN QUERY PLAN ") + sql;
            auto rs = explain.find('?') == std::string::npos ? db.executeQuery(explain)
                                                              : db.executeQueryWith(explain, "c1", "1449993600000", 20);
            while (rs.next()) plan += rs.stringForColumn("detail") + "\n";
        });
        EXPECT_NE(plan.find(index), std::string::npos) << sql << "\n" << plan;
        EXPECT_EQ(plan.find("SCAN msgs\n"), std::string::npos) << plan;
    }
}

TEST_F(CDStorageTest, PageBoundsAndOrder) {
    for (int i = 0; i < 5; ++i) store->insertMsg(*textMessage("m" + std::to_string(i), "c1", kT0 + i * 1000));
    store->insertMsg(*textMessage("other", "c2", kT0 + 500));
    struct Case {
        int64_t maxTime;
        int64_t limit;
        std::vector<std::string> ids;
    } cases[] = {
        {kT0, 10, {}},                                    // below every stored time
        {kT0 + 100000, 10, {"m0", "m1", "m2", "m3", "m4"}},  // fewer rows than the limit: all, oldest first
        {kT0 + 100000, 2, {"m3", "m4"}},                   // the newest two
        {kT0 + 3000, 2, {"m1", "m2"}},                     // strictly before the max time
        {kT0 + 3001, 3, {"m1", "m2", "m3"}},
    };
    for (const auto& c : cases) {
        auto page = store->getMsgsWithConvid("c1", c.maxTime, c.limit);
        ASSERT_TRUE(page.has_value());
        EXPECT_EQ(idsOf(*page), c.ids) << "maxTime " << c.maxTime << " limit " << c.limit;
    }
}

TEST_F(CDStorageTest, EveryFieldComesBackUnchanged) {
    auto image = backend::ImageMessage::messageWithText("look", "/tmp/origin.jpg", {{"isSkillMessage", true}});
    image->setFile({{"url", "http://files/abc"}, {"objId", "f1"},
                    {"metaData", fnd::Dictionary{{"width", 640}, {"height", 480}, {"size", 1234}, {"format", "jpg"}}}});
    image->setMessageId("img1");
    image->setConversationId("c1");
    image->setClientId("bob");
    image->setSendTimestamp(kT0 + 5);
    image->setDeliveredTimestamp(kT0 + 9);
    image->setStatus(MessageStatus::Delivered);
    image->setContent(image->encodeContent());
    auto location = backend::LocationMessage::messageWithLatitude(31.2304, 121.4737);
    location->setMessageId("loc1");
    location->setConversationId("c1");
    location->setSendTimestamp(kT0 + 6);
    location->setStatus(MessageStatus::Failed);
    location->setContent("{\"_qztype\":-5,\"_qzloc\":{\"latitude\":31.2304,\"longitude\":121.4737},\"extra\":1}");

    ASSERT_GT(store->insertMsg(*image), 0);
    ASSERT_GT(store->insertMsg(*location), 0);
    auto back = std::dynamic_pointer_cast<backend::ImageMessage>(store->getMsgByMsgId("img1"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->mediaType(), backend::MediaType::Image);
    EXPECT_EQ(back->messageId(), "img1");
    EXPECT_EQ(back->conversationId(), "c1");
    EXPECT_EQ(back->clientId(), "bob");
    EXPECT_EQ(back->content(), image->content());
    EXPECT_EQ(back->sendTimestamp(), kT0 + 5);
    EXPECT_EQ(back->deliveredTimestamp(), kT0 + 9);
    EXPECT_EQ(back->status(), MessageStatus::Delivered);
    EXPECT_EQ(back->text(), "look");
    EXPECT_EQ(back->attributes(), image->attributes());
    EXPECT_EQ(back->file(), image->file());
    EXPECT_EQ(back->width(), 640);
    EXPECT_EQ(back->localFilePath(), "/tmp/origin.jpg");
    auto loc = std::dynamic_pointer_cast<backend::LocationMessage>(store->getMsgByMsgId("loc1"));
    ASSERT_TRUE(loc);
    EXPECT_DOUBLE_EQ(loc->latitude(), 31.2304);
    EXPECT_DOUBLE_EQ(loc->longitude(), 121.4737);
    EXPECT_EQ(loc->content(), location->content());
    EXPECT_EQ(loc->status(), MessageStatus::Failed);
    EXPECT_FALSE(store->getMsgByMsgId("missing"));
}

TEST_F(CDStorageTest, RoomsWithMessagesComeFirstWithTheirNewestMessage) {
    store->insertRoomWithConvid("empty");
    store->insertRoomWithConvid("old");
    store->insertRoomWithConvid("new");
    store->insertMsg(*textMessage("o1", "old", kT0 + 1));
    store->insertMsg(*textMessage("o2", "old", kT0 + 2));
    store->insertMsg(*textMessage("n1", "new", kT0 + 10));
    store->insertMsg(*textMessage("orphan", "noroom", kT0 + 50));  // messages without a room list nothing
    store->incrementUnreadWithConvid("old");
    store->incrementUnreadWithConvid("old");

    auto rooms = store->getRooms();
    ASSERT_EQ(rooms.size(), 3u);
    EXPECT_EQ(rooms[0]->convid, "new");
    ASSERT_TRUE(rooms[0]->lastMsg);
    EXPECT_EQ(rooms[0]->lastMsg->messageId(), "n1");
    EXPECT_EQ(rooms[1]->convid, "old");
    ASSERT_TRUE(rooms[1]->lastMsg);
    EXPECT_EQ(rooms[1]->lastMsg->messageId(), "o2");
    EXPECT_EQ(rooms[1]->unreadCount, 2);
    EXPECT_EQ(rooms[2]->convid, "empty");
    EXPECT_FALSE(rooms[2]->lastMsg);
    EXPECT_EQ(rooms[2]->unreadCount, 0);
    EXPECT_FALSE(rooms[2]->conv);
    EXPECT_EQ(store->countUnread(), 2);
}

// The room list as first written: it groups every stored message. It stays here as the
// reference the store's own statement must agree with.
constexpr const char* kWrittenRoomList =
    "SELECT * FROM rooms LEFT JOIN (SELECT msgs.object,MAX(time) as time ,msgs.convid as msg_convid FROM msgs GROUP "
    "BY msgs.convid) ON rooms.convid=msg_convid ORDER BY time DESC";

// A room as the comparison sees it: conversation, counter, newest message id and time.
std::string describe(const CDRoomPtr& room) {
    std::string text = room->convid + " unread " + std::to_string(room->unreadCount);
    if (room->lastMsg) text += " last " + room->lastMsg->messageId() + " @" + std::to_string(room->lastMsg->sendTimestamp());
    return text;
}

class RoomListTest : public CDStorageTest, public testing::WithParamInterface<unsigned> {
protected:
    std::vector<std::string> writtenRoomList() {
        std::vector<std::string> rooms;
        store->dbQueue()->inDatabase([&](sqlite::Database& db) {
            auto rs = db.executeQuery(kWrittenRoomList);
            while (rs.next()) rooms.push_back(describe(store->getRoomByResultSet(rs)));
            rs.close();
        });
        return rooms;
    }
};

// Random stores: rooms with and without messages, messages without rooms, rooms deleted and
// made again (so row order differs from name order), unread counters, unreadable rows, and
// several rooms whose newest messages share a time.
TEST_P(RoomListTest, RowsComeInTheStatementsOrder) {
    std::mt19937 random(GetParam());
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const int conversations = 2 + pick(12);
    auto conv = [&] { return "conv" + std::to_string(pick(conversations)); };
    for (int i = pick(conversations + 1); i > 0; --i) store->insertRoomWithConvid(conv());
    const int messages = pick(300);
    for (int i = 0; i < messages; ++i) {
        // Times within one conversation are distinct (which of two equal newest times the
        // written statement takes is not defined); across conversations they may be equal.
        int64_t time = kT0 + 1000 * pick(40) + i;
        if (pick(25) == 0)
            insertRawRow("bad" + std::to_string(i), conv(), fnd::Data{0x01}, time);
        else
            store->insertMsg(*textMessage("m" + std::to_string(i), conv(), time));
        if (pick(4) == 0) store->insertRoomWithConvid(conv());
        if (pick(6) == 0) store->incrementUnreadWithConvid(conv());
        if (pick(30) == 0) store->deleteRoomByConvid(conv());
    }
    std::vector<std::string> listed;
    for (const auto& room : store->getRooms()) listed.push_back(describe(room));
    EXPECT_EQ(listed, writtenRoomList());
}

std::string seedName(const testing::TestParamInfo<unsigned>& info) { return "seed" + std::to_string(info.param); }

INSTANTIATE_TEST_SUITE_P(RandomStores, RoomListTest, testing::Range(1u, 41u), seedName);

TEST_F(CDStorageTest, TheRoomListIsOneWalkDownItsIndex) {
    store->insertRoomWithConvid("c1");
    store->insertMsg(*textMessage("m1", "c1", kT0));
    auto plan = roomListPlan();
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("msgs"), std::string::npos) << plan;
    EXPECT_EQ(plan, "SCAN rooms USING COVERING INDEX rooms_list\n");
}

// The room list as the store read it before rooms kept their newest message: one look-up per
// room down the conversation-time index. The list must agree with it row for row, also where
// the newest messages of a room share a time.
constexpr const char* kLookupRoomList =
    "SELECT rooms.id,rooms.convid,rooms.unread_count,msgs.object,msgs.time FROM rooms LEFT JOIN msgs ON msgs.id="
    "(SELECT newest.id FROM msgs AS newest WHERE newest.convid=rooms.convid ORDER BY newest.time DESC LIMIT 1) "
    "ORDER BY msgs.time DESC,rooms.id";

std::vector<std::string> describeRooms(const std::vector<CDRoomPtr>& rooms) {
    std::vector<std::string> described;
    for (const auto& room : rooms) described.push_back(describe(room));
    return described;
}

// A room with every field of its newest message: the message archived again (the same fields
// give the same bytes), so a stale status or text shows.
std::string describeWhole(const CDRoomPtr& room) {
    std::string text = describe(room);
    if (room->lastMsg) {
        auto bytes = room->lastMsg->archive();
        text += " archive " + fnd::crypto::md5Hex(bytes);
    }
    return text;
}

std::vector<std::string> describeWholeRooms(const std::vector<CDRoomPtr>& rooms) {
    std::vector<std::string> described;
    for (const auto& room : rooms) described.push_back(describeWhole(room));
    return described;
}

std::vector<CDRoomPtr> lookupRooms(sqlite::Database& db) {
    std::vector<CDRoomPtr> rooms;
    auto rs = db.executeQuery(kLookupRoomList);
    while (rs.next()) rooms.push_back(CDStorage::sharedInstance()->getRoomByResultSet(rs));
    rs.close();
    return rooms;
}

std::vector<std::string> lookupRoomList(sqlite::Database& db) { return describeRooms(lookupRooms(db)); }

// The store's list against the look-up of each room's newest message row, every field compared.
void expectListAsLookedUp(CDStorage& store) {
    std::vector<CDRoomPtr> lookedUp;
    store.dbQueue()->inDatabase([&](sqlite::Database& db) { lookedUp = lookupRooms(db); });
    EXPECT_EQ(describeWholeRooms(store.getRooms()), describeWholeRooms(lookedUp));
}

void deleteOneMessage(CDStorage& store, const std::string& msgId) {
    store.dbQueue()->inDatabase(
        [&](sqlite::Database& db) { ASSERT_TRUE(db.executeUpdateWith("DELETE FROM msgs WHERE msg_id=?", msgId)); });
}

struct LastMessageCase {
    const char* name;
    std::function<void(CDStorage&)> write;
    std::vector<std::string> rooms;  // as described, newest room first
};

class RoomLastMsgTest : public CDStorageTest, public testing::WithParamInterface<LastMessageCase> {};

TEST_P(RoomLastMsgTest, ListsNewest) {
    GetParam().write(*store);
    EXPECT_EQ(describeRooms(store->getRooms()), GetParam().rooms);
    expectListAsLookedUp(*store);
}

const LastMessageCase kLastMessageCases[] = {
    {"EmptyRoom", [](CDStorage& s) { s.insertRoomWithConvid("c1"); }, {"c1 unread 0"}},
    {"EqualTimesLaterStoredWins",
     [](CDStorage& s) {
         s.insertRoomWithConvid("c1");
         s.insertMsg(*textMessage("first", "c1", kT0 + 5));
         s.insertMsg(*textMessage("second", "c1", kT0 + 5));
         s.insertMsg(*textMessage("older", "c1", kT0 + 4));
     },
     {"c1 unread 0 last second @1449993600005"}},
    {"EqualTimesAcrossRoomsByRoomOrder",
     [](CDStorage& s) {
         s.insertRoomWithConvid("b");
         s.insertRoomWithConvid("a");
         s.insertMsg(*textMessage("ma", "a", kT0 + 5));
         s.insertMsg(*textMessage("mb", "b", kT0 + 5));
     },
     {"b unread 0 last mb @1449993600005", "a unread 0 last ma @1449993600005"}},
    {"LateOlderMessageKeepsTheNewest",
     [](CDStorage& s) {
         s.insertRoomWithConvid("c1");
         s.insertMsg(*textMessage("new", "c1", kT0 + 9));
         s.insertMsg(*textMessage("late", "c1", kT0 + 1));
     },
     {"c1 unread 0 last new @1449993600009"}},
    {"DeletedLastMessageGivesTheOneBefore",
     [](CDStorage& s) {
         s.insertRoomWithConvid("c1");
         s.insertMsg(*textMessage("m1", "c1", kT0 + 1));
         s.insertMsg(*textMessage("m2", "c1", kT0 + 2));
         s.insertMsg(*textMessage("m3", "c1", kT0 + 2));
         deleteOneMessage(s, "m3");
     },
     {"c1 unread 0 last m2 @1449993600002"}},
    {"DeletingAnOlderMessageChangesNothing",
     [](CDStorage& s) {
         s.insertRoomWithConvid("c1");
         s.insertMsg(*textMessage("m1", "c1", kT0 + 1));
         s.insertMsg(*textMessage("m2", "c1", kT0 + 2));
         deleteOneMessage(s, "m1");
     },
     {"c1 unread 0 last m2 @1449993600002"}},
    {"AllDeletedLeavesAnEmptyRoomLast",
     [](CDStorage& s) {
         s.insertRoomWithConvid("c1");
         s.insertRoomWithConvid("c2");
         s.insertMsg(*textMessage("m1", "c1", kT0 + 1));
         s.insertMsg(*textMessage("m2", "c2", kT0 + 2));
         s.deleteMsgsByConvid("c2");
     },
     {"c1 unread 0 last m1 @1449993600001", "c2 unread 0"}},
    {"RoomMadeAfterItsMessages",
     [](CDStorage& s) {
         s.insertMsg(*textMessage("m1", "c1", kT0 + 1));
         s.insertMsg(*textMessage("m2", "c1", kT0 + 3));
         s.insertRoomWithConvid("c1");
     },
     {"c1 unread 0 last m2 @1449993600003"}},
    {"ResendMovesAMessageToTheFront",
     [](CDStorage& s) {
         s.insertRoomWithConvid("c1");
         s.insertMsg(*textMessage("tmp", "c1", kT0 + 1));
         s.insertMsg(*textMessage("m2", "c1", kT0 + 2));
         s.updateFailedMsg(*textMessage("sent", "c1", kT0 + 7), "tmp");
     },
     {"c1 unread 0 last sent @1449993600007"}},
    {"ResendOfTheNewestToAnEarlierTime",
     [](CDStorage& s) {
         s.insertRoomWithConvid("c1");
         s.insertMsg(*textMessage("m1", "c1", kT0 + 2));
         s.insertMsg(*textMessage("tmp", "c1", kT0 + 5));
         s.updateFailedMsg(*textMessage("sent", "c1", kT0 + 1), "tmp");
     },
     {"c1 unread 0 last m1 @1449993600002"}},
    {"StatusOfTheNewestShows",
     [](CDStorage& s) {
         s.insertRoomWithConvid("c1");
         s.insertMsg(*textMessage("m1", "c1", kT0 + 1));
         s.insertMsg(*textMessage("m2", "c1", kT0 + 2));
         s.updateStatus(static_cast<int>(MessageStatus::Delivered), "m2");
     },
     {"c1 unread 0 last m2 @1449993600002"}},
    {"RewrittenNewestShowsItsNewText",
     [](CDStorage& s) {
         s.insertRoomWithConvid("c1");
         s.insertMsg(*textMessage("m1", "c1", kT0 + 1));
         s.updateMsg(*textMessage("m1", "c1", kT0 + 1, "changed"), "m1");
     },
     {"c1 unread 0 last m1 @1449993600001"}},
    {"RewrittenOlderMessageLeavesTheNewest",
     [](CDStorage& s) {
         s.insertRoomWithConvid("c1");
         s.insertMsg(*textMessage("m1", "c1", kT0 + 1));
         s.insertMsg(*textMessage("m2", "c1", kT0 + 2, "newest"));
         s.updateMsg(*textMessage("m1", "c1", kT0 + 1, "changed"), "m1");
         s.updateStatus(static_cast<int>(MessageStatus::Failed), "m1");
     },
     {"c1 unread 0 last m2 @1449993600002"}},
    {"NewestRewrittenUnreadable",
     [](CDStorage& s) {
         s.insertRoomWithConvid("c1");
         s.insertMsg(*textMessage("m1", "c1", kT0 + 1));
         s.dbQueue()->inDatabase([](sqlite::Database& db) {
             ASSERT_TRUE(db.executeUpdateWith("UPDATE msgs SET object=? WHERE msg_id=?", fnd::Data{1, 2},
                                              std::string("m1")));
         });
     },
     {"c1 unread 0"}},
    {"ShortTimeTextsOrderAsText",
     [](CDStorage& s) {
         s.insertRoomWithConvid("c1");
         s.insertMsg(*textMessage("nine", "c1", 9));
         s.insertMsg(*textMessage("ten", "c1", 10));
     },
     {"c1 unread 0 last nine @9"}},
};

std::string lastMessageCaseName(const testing::TestParamInfo<LastMessageCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Cases, RoomLastMsgTest, testing::ValuesIn(kLastMessageCases), lastMessageCaseName);

// Random stores where a room's newest messages may share a time, with single messages
// deleted and resends moving messages in time, against the look-up statement.
class RoomListTiesTest : public CDStorageTest, public testing::WithParamInterface<unsigned> {};

TEST_P(RoomListTiesTest, RowsAgreeWithTheLookUp) {
    std::mt19937 random(GetParam());
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const int conversations = 2 + pick(8);
    auto conv = [&] { return "conv" + std::to_string(pick(conversations)); };
    std::vector<std::string> stored;
    for (int i = 0; i < 200; ++i) {
        int64_t time = kT0 + pick(20);
        std::string id = "m" + std::to_string(i);
        if (pick(20) == 0)
            insertRawRow(id, conv(), fnd::Data{0x01}, time);
        else
            store->insertMsg(*textMessage(id, conv(), time));
        stored.push_back(id);
        if (pick(5) == 0) store->insertRoomWithConvid(conv());
        if (pick(8) == 0) deleteOneMessage(*store, stored[size_t(pick(int(stored.size())))]);
        if (pick(8) == 0) {
            auto old = stored[size_t(pick(int(stored.size())))];
            if (auto m = store->getMsgByMsgId(old))
                store->updateFailedMsg(*textMessage("re" + std::to_string(i), m->conversationId(), kT0 + pick(20)), old);
        }
        if (pick(6) == 0) store->updateStatus(pick(5), stored[size_t(pick(int(stored.size())))]);
        if (pick(10) == 0) {
            auto old = stored[size_t(pick(int(stored.size())))];
            if (auto m = store->getMsgByMsgId(old)) {
                m->setText("rewritten " + std::to_string(i));
                store->updateMsg(*m, old);
            }
        }
        if (pick(40) == 0) store->deleteMsgsByConvid(conv());
        if (pick(30) == 0) store->deleteRoomByConvid(conv());
    }
    expectListAsLookedUp(*store);
}

INSTANTIATE_TEST_SUITE_P(RandomStores, RoomListTiesTest, testing::Range(1u, 31u), seedName);

// A store as the app wrote it before rooms kept their newest message.
class StoreWrittenBeforeTest : public CDStorageTest {
protected:
    static constexpr const char* kOldSchema[] = {
        "CREATE TABLE IF NOT EXISTS `msgs` (`id` INTEGER PRIMARY KEY AUTOINCREMENT,`msg_id` VARCHAR(63) UNIQUE NOT "
        "NULL,`convid` VARCHAR(63) NOT NULL,`object` BLOB NOT NULL,`time` VARCHAR(63) NOT NULL)",
        "CREATE TABLE IF NOT EXISTS `rooms` (`id` INTEGER PRIMARY KEY AUTOINCREMENT,`convid` VARCHAR(63) UNIQUE NOT "
        "NULL,`unread_count` INTEGER DEFAULT 0)",
        "CREATE INDEX IF NOT EXISTS `msgs_convid_time` ON `msgs` (`convid`,`time`)",
        "CREATE INDEX IF NOT EXISTS `msgs_convid_numtime_id` ON `msgs` (`convid`,CAST(`time` AS INTEGER),`id`)"};

    // Writes the old file for user "old" and answers its room list as the old statement read it.
    std::vector<std::string> writeOldStore() {
        auto db = sqlite::Database::open(store->dbPathWithUserId("old"));
        EXPECT_TRUE(db);
        if (!db) return {};
        for (const char* sql : kOldSchema) EXPECT_TRUE(db->executeUpdate(sql)) << sql;
        auto insert = [&](const std::string& id, const std::string& conv, int64_t time) {
            auto m = textMessage(id, conv, time);
            EXPECT_TRUE(db->executeUpdateWith("INSERT INTO msgs (msg_id,convid,object,time) VALUES(?,?,?,?)", id, conv,
                                              m->archive(), CDStorage::strOfInt64(time)));
        };
        for (const char* conv : {"empty", "tie", "old", "new"})
            EXPECT_TRUE(db->executeUpdateWith("INSERT INTO rooms (convid) VALUES(?)", std::string(conv)));
        insert("t1", "tie", kT0 + 5);
        insert("t2", "tie", kT0 + 5);
        insert("o1", "old", kT0 + 2);
        insert("o2", "old", kT0 + 1);
        insert("n1", "new", kT0 + 9);
        insert("x1", "noroom", kT0 + 50);
        EXPECT_TRUE(db->executeUpdateWith("UPDATE rooms SET unread_count=3 WHERE convid=?", std::string("old")));
        return lookupRoomList(*db);
    }
};

TEST_F(StoreWrittenBeforeTest, GainsTheNewestMessageOfEveryRoomWhenOpened) {
    auto before = writeOldStore();
    ASSERT_EQ(before, (std::vector<std::string>{"new unread 0 last n1 @1449993600009",
                                                "tie unread 0 last t2 @1449993600005",
                                                "old unread 3 last o1 @1449993600002", "empty unread 0"}));
    store->setupWithUserId("old");
    EXPECT_EQ(describeRooms(store->getRooms()), before);
    // Opened again: nothing changes, and the store goes on keeping the newest message.
    store->setupWithUserId("old");
    EXPECT_EQ(describeRooms(store->getRooms()), before);
    store->insertMsg(*textMessage("e1", "empty", kT0 + 100));
    auto rooms = describeRooms(store->getRooms());
    ASSERT_FALSE(rooms.empty());
    EXPECT_EQ(rooms.front(), "empty unread 0 last e1 @1449993600100");
    std::vector<std::string> lookedUp;
    store->dbQueue()->inDatabase([&](sqlite::Database& db) { lookedUp = lookupRoomList(db); });
    EXPECT_EQ(rooms, lookedUp);
}

// The old statements still read and write the changed file, and what they write keeps the
// newest messages right.
TEST_F(StoreWrittenBeforeTest, StaysReadableAndWritableByTheOldStatements) {
    writeOldStore();
    store->setupWithUserId("old");
    store->dbQueue()->inDatabase([&](sqlite::Database& db) {
        EXPECT_TRUE(db.executeUpdateWith("INSERT INTO rooms (convid) VALUES(?) ", std::string("noroom")));
        EXPECT_TRUE(db.executeUpdateWith("DELETE FROM msgs where convid=?", std::string("new")));
        auto m = textMessage("o3", "old", kT0 + 3);
        EXPECT_TRUE(db.executeUpdateWith("INSERT INTO msgs (msg_id,convid,object,time) VALUES(?,?,?,?)", "o3",
                                         "old", m->archive(), CDStorage::strOfInt64(kT0 + 3)));
    });
    std::vector<std::string> lookedUp;
    store->dbQueue()->inDatabase([&](sqlite::Database& db) { lookedUp = lookupRoomList(db); });
    EXPECT_EQ(lookedUp, (std::vector<std::string>{"noroom unread 0 last x1 @1449993600050",
                                                  "tie unread 0 last t2 @1449993600005",
                                                  "old unread 3 last o3 @1449993600003", "empty unread 0",
                                                  "new unread 0"}));
    EXPECT_EQ(describeRooms(store->getRooms()), lookedUp);
}

// The statements with which earlier stores kept each room's newest message by row id and time
// alone, then the list's index of each of them: order only, then covering all but the archive.
constexpr const char* kEarlierLastMessage[] = {
    "ALTER TABLE `rooms` ADD COLUMN `last_msg_id` INTEGER",
    "ALTER TABLE `rooms` ADD COLUMN `last_msg_time` VARCHAR(63)",
    "UPDATE rooms SET (last_msg_id,last_msg_time)=(SELECT id,time FROM msgs WHERE convid=rooms.convid ORDER BY time "
    "DESC,id DESC LIMIT 1)",
    "CREATE TRIGGER `rooms_last_msg_on_msg_insert` AFTER INSERT ON msgs BEGIN UPDATE rooms SET last_msg_id=NEW.id,"
    "last_msg_time=NEW.time WHERE convid=NEW.convid AND (last_msg_id IS NULL OR last_msg_time<NEW.time OR "
    "(last_msg_time=NEW.time AND last_msg_id<NEW.id)); END",
    "CREATE TRIGGER `rooms_last_msg_on_msg_delete` AFTER DELETE ON msgs BEGIN UPDATE rooms SET (last_msg_id,"
    "last_msg_time)=(SELECT id,time FROM msgs WHERE convid=OLD.convid ORDER BY time DESC,id DESC LIMIT 1) WHERE "
    "convid=OLD.convid AND last_msg_id=OLD.id; END",
    "CREATE TRIGGER `rooms_last_msg_on_msg_update` AFTER UPDATE OF id,convid,time ON msgs BEGIN UPDATE rooms SET "
    "(last_msg_id,last_msg_time)=(SELECT id,time FROM msgs WHERE convid=rooms.convid ORDER BY time DESC,id DESC "
    "LIMIT 1) WHERE convid IN (OLD.convid,NEW.convid); END",
    "CREATE TRIGGER `rooms_last_msg_on_room_insert` AFTER INSERT ON rooms BEGIN UPDATE rooms SET (last_msg_id,"
    "last_msg_time)=(SELECT id,time FROM msgs WHERE convid=NEW.convid ORDER BY time DESC,id DESC LIMIT 1) WHERE "
    "id=NEW.id; END",
    "CREATE TRIGGER `rooms_last_msg_on_room_update` AFTER UPDATE OF convid ON rooms BEGIN UPDATE rooms SET "
    "(last_msg_id,last_msg_time)=(SELECT id,time FROM msgs WHERE convid=NEW.convid ORDER BY time DESC,id DESC "
    "LIMIT 1) WHERE id=NEW.id; END"};

struct EarlierListIndex {
    const char* name;
    const char* index;
};

class StoreWithIdAndTimeTest : public StoreWrittenBeforeTest,
                                  public testing::WithParamInterface<EarlierListIndex> {};

// Such a store gains the archive beside each room, the triggers that keep it, and the list's
// index in place of its own when opened; its list stays right as it is written on.
TEST_P(StoreWithIdAndTimeTest, GainsTheArchive) {
    auto before = writeOldStore();
    {
        auto db = sqlite::Database::open(store->dbPathWithUserId("old"));
        ASSERT_TRUE(db);
        for (const char* sql : kEarlierLastMessage) ASSERT_TRUE(db->executeUpdate(sql)) << sql;
        ASSERT_TRUE(db->executeUpdate(GetParam().index));
        ASSERT_EQ(lookupRoomList(*db), before);
    }
    store->setupWithUserId("old");
    EXPECT_EQ(roomListPlan(), "SCAN rooms USING COVERING INDEX rooms_list\n");
    std::vector<std::string> indexes;
    store->dbQueue()->inDatabase([&](sqlite::Database& db) {
        auto rs = db.executeQuery("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='rooms' ORDER BY name");
        while (rs.next()) indexes.push_back(rs.stringForColumn("name"));
    });
    EXPECT_EQ(indexes, (std::vector<std::string>{"rooms_list", "sqlite_autoindex_rooms_1"}));
    EXPECT_EQ(describeRooms(store->getRooms()), before);
    expectListAsLookedUp(*store);

    store->incrementUnreadWithConvid("tie");
    store->insertMsg(*textMessage("o3", "old", kT0 + 30));
    store->deleteMsgsByConvid("new");
    store->updateStatus(static_cast<int>(MessageStatus::Failed), "t2");
    store->dbQueue()->inDatabase([](sqlite::Database& db) {
        ASSERT_TRUE(db.executeUpdateWith("DELETE FROM msgs WHERE msg_id=?", std::string("o3")));
    });
    EXPECT_EQ(describeRooms(store->getRooms()),
              (std::vector<std::string>{"tie unread 1 last t2 @1449993600005", "old unread 3 last o1 @1449993600002",
                                        "empty unread 0", "new unread 0"}));
    expectListAsLookedUp(*store);
    // Opened again: nothing changes.
    store->setupWithUserId("old");
    expectListAsLookedUp(*store);
    EXPECT_EQ(roomListPlan(), "SCAN rooms USING COVERING INDEX rooms_list\n");
}

const EarlierListIndex kEarlierListIndexes[] = {
    {"OrderOnly", "CREATE INDEX `rooms_last_msg_time_id` ON `rooms` (`last_msg_time` DESC,`id`)"},
    {"NoArchive",
     "CREATE INDEX `rooms_list` ON `rooms` (`last_msg_time` DESC,`id`,`last_msg_id`,`convid`,`unread_count`)"},
};

std::string earlierIndexName(const testing::TestParamInfo<EarlierListIndex>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Earlier, StoreWithIdAndTimeTest, testing::ValuesIn(kEarlierListIndexes),
                         earlierIndexName);

// A store that cannot take the change is left as it was, whole: no column, trigger or index of
// it half made.
TEST_F(StoreWrittenBeforeTest, AFailedChangeLeavesTheStoreAsItWas) {
    auto before = writeOldStore();
    std::string schemaBefore;
    {
        auto db = sqlite::Database::open(store->dbPathWithUserId("old"));
        ASSERT_TRUE(db);
        for (const char* sql : kEarlierLastMessage) ASSERT_TRUE(db->executeUpdate(sql)) << sql;
        // A trigger of the new name already there makes the change fail halfway.
        ASSERT_TRUE(db->executeUpdate("CREATE TRIGGER `rooms_last_msg_on_msg_object` AFTER DELETE ON rooms BEGIN "
                                      "SELECT 1; END"));
        auto rs = db->executeQuery("SELECT group_concat(sql,';') FROM sqlite_master");
        if (rs.next()) schemaBefore = rs.stringForColumnIndex(0);
    }
    store->setupWithUserId("old");
    std::string schemaAfter;
    store->dbQueue()->inDatabase([&](sqlite::Database& db) {
        auto rs = db.executeQuery("SELECT group_concat(sql,';') FROM sqlite_master");
        if (rs.next()) schemaAfter = rs.stringForColumnIndex(0);
    });
    EXPECT_EQ(schemaAfter, schemaBefore);
}

TEST_F(CDStorageTest, RoomRowsAndUnreadCounters) {
    EXPECT_EQ(store->countUnread(), 0);  // no room at all
    store->insertRoomWithConvid("c1");
    store->insertRoomWithConvid("c1");
    EXPECT_EQ(store->getRooms().size(), 1u);

    store->incrementUnreadWithConvid("missing");  // no room row: nothing changes
    EXPECT_EQ(store->getRooms().size(), 1u);
    EXPECT_EQ(store->countUnread(), 0);

    store->incrementUnreadWithConvid("c1");
    store->incrementUnreadWithConvid("c1");
    EXPECT_EQ(store->countUnread(), 2);
    store->clearUnreadWithConvid("c1");
    EXPECT_EQ(store->countUnread(), 0);
}

TEST_F(CDStorageTest, DeletingARoomKeepsItsMessages) {
    store->insertRoomWithConvid("c1");
    store->insertMsg(*textMessage("m1", "c1", kT0 + 1));
    store->insertMsg(*textMessage("m2", "c1", kT0 + 2));
    store->incrementUnreadWithConvid("c1");
    store->deleteRoomByConvid("c1");
    EXPECT_TRUE(store->getRooms().empty());
    store->insertRoomWithConvid("c1");
    auto rooms = store->getRooms();
    ASSERT_EQ(rooms.size(), 1u);
    ASSERT_TRUE(rooms[0]->lastMsg);
    EXPECT_EQ(rooms[0]->lastMsg->messageId(), "m2");
    EXPECT_EQ(rooms[0]->unreadCount, 0);

    store->deleteMsgsByConvid("c1");
    EXPECT_TRUE(store->getMsgsWithConvid("c1", kT0 + 10, 10)->empty());
    EXPECT_FALSE(store->getRooms()[0]->lastMsg);
}

TEST_F(CDStorageTest, StatusUpdateChangesOnlyTheStatus) {
    EXPECT_FALSE(store->updateStatus(3, "missing"));
    EXPECT_FALSE(store->getMsgByMsgId("missing"));
    // A plain update of a missing id reports the statement's success and stores nothing.
    EXPECT_TRUE(store->updateMsg(*textMessage("missing", "c1", kT0), "missing"));
    EXPECT_FALSE(store->getMsgByMsgId("missing"));

    auto original = textMessage("m1", "c1", kT0 + 1, "hello");
    original->setAttributes({{"hasChoosed", false}});
    store->insertMsg(*original);
    EXPECT_TRUE(store->updateStatus(3, "m1"));
    auto back = store->getMsgByMsgId("m1");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->status(), MessageStatus::Delivered);
    EXPECT_EQ(back->text(), "hello");
    EXPECT_EQ(back->attributes(), original->attributes());
    EXPECT_EQ(back->sendTimestamp(), kT0 + 1);
    EXPECT_EQ(back->content(), original->content());
}

TEST_F(CDStorageTest, AnUnknownStatusIsRefusedAndTheMessageStaysReadable) {
    store->insertMsg(*textMessage("m1", "c1", kT0, "keep me"));
    for (int status : {-1, 5, 7, 1 << 20, INT32_MIN}) {
        SCOPED_TRACE(status);
        EXPECT_FALSE(store->updateStatus(status, "m1"));
        auto back = store->getMsgByMsgId("m1");
        ASSERT_TRUE(back);
        EXPECT_EQ(back->status(), MessageStatus::Sent);
        EXPECT_EQ(back->text(), "keep me");
    }
    auto page = store->getMsgsWithConvid("c1", kT0 + 1, 10);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->size(), 1u);
    for (int status = 0; status <= 4; ++status) {
        EXPECT_TRUE(store->updateStatus(status, "m1")) << status;
        ASSERT_TRUE(store->getMsgByMsgId("m1"));
        EXPECT_EQ(static_cast<int>(store->getMsgByMsgId("m1")->status()), status);
    }
}

TEST_F(CDStorageTest, ResendUnderTheServiceIdEndsAsOneRow) {
    auto failed = textMessage("TMPabcdefghijklmnopqrstu", "c1", kT0 + 1);
    failed->setStatus(MessageStatus::Failed);
    ASSERT_GT(store->insertMsg(*failed), 0);

    auto sent = textMessage("service-id-1", "c1", kT0 + 500);
    EXPECT_TRUE(store->updateFailedMsg(*sent, "TMPabcdefghijklmnopqrstu"));
    auto page = *store->getMsgsWithConvid("c1", kT0 + 1000, 10);
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0]->messageId(), "service-id-1");
    EXPECT_EQ(page[0]->sendTimestamp(), kT0 + 500);
    EXPECT_EQ(page[0]->status(), MessageStatus::Sent);
    EXPECT_FALSE(store->getMsgByMsgId("TMPabcdefghijklmnopqrstu"));
    // The new time is what the page query sees.
    EXPECT_TRUE(store->getMsgsWithConvid("c1", kT0 + 500, 10)->empty());

    // A resend whose new id is already stored is refused.
    store->insertMsg(*textMessage("tmp2", "c1", kT0 + 600));
    EXPECT_FALSE(store->updateFailedMsg(*sent, "tmp2"));
    EXPECT_TRUE(store->getMsgByMsgId("tmp2"));
}

TEST_F(CDStorageTest, DuplicateInsertKeepsTheFirstRowAndAnswersZero) {
    int64_t first = store->insertMsg(*textMessage("m1", "c1", kT0 + 1, "first"));
    EXPECT_GT(first, 0);
    EXPECT_EQ(store->insertMsg(*textMessage("m1", "c1", kT0 + 2, "second")), 0);
    auto back = store->getMsgByMsgId("m1");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text(), "first");
    EXPECT_EQ(back->sendTimestamp(), kT0 + 1);
    EXPECT_GT(store->insertMsg(*textMessage("m2", "c1", kT0 + 3)), first);
}

TEST_F(CDStorageTest, UnreadableObjectRowsAreSkipped) {
    store->insertRoomWithConvid("c1");
    store->insertMsg(*textMessage("good1", "c1", kT0 + 1));
    insertRawRow("bad1", "c1", fnd::Data{1, 2, 3, 4}, kT0 + 2);
    insertRawRow("bad2", "c1", fnd::Data{}, kT0 + 3);
    store->insertMsg(*textMessage("good2", "c1", kT0 + 4));
    insertRawRow("bad3", "c1", fnd::Data{'F', 'K', 'A', 'R'}, kT0 + 5);

    EXPECT_EQ(idsOf(*store->getMsgsWithConvid("c1", kT0 + 100, 10)), (std::vector<std::string>{"good1", "good2"}));
    EXPECT_FALSE(store->getMsgByMsgId("bad1"));
    auto rooms = store->getRooms();
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_FALSE(rooms[0]->lastMsg);  // the newest row is unreadable
    EXPECT_FALSE(store->updateStatus(3, "bad1"));
}

TEST(CDStorageBeforeSetup, EveryOperationGivesTheEmptyAnswer) {
    testenv::Environment env;
    auto store = CDStorage::sharedInstance();
    auto m = textMessage("m1", "c1", kT0);
    EXPECT_FALSE(store->dbQueue());
    EXPECT_FALSE(store->getMsgsWithConvid("c1", kT0 + 1, 10).has_value());
    EXPECT_FALSE(store->getMsgByMsgId("m1"));
    EXPECT_TRUE(store->getRooms().empty());
    EXPECT_EQ(store->countUnread(), 0);
    EXPECT_EQ(store->insertMsg(*m), 0);
    EXPECT_FALSE(store->updateMsg(*m, "m1"));
    EXPECT_FALSE(store->updateFailedMsg(*m, "t"));
    EXPECT_FALSE(store->updateStatus(3, "m1"));
    store->insertRoomWithConvid("c1");
    store->incrementUnreadWithConvid("c1");
    store->clearUnreadWithConvid("c1");
    store->deleteRoomByConvid("c1");
    store->deleteMsgsByConvid("c1");
    EXPECT_TRUE(store->getRooms().empty());

    // After close, holders keep the old store; the shared one starts without a database.
    store->setupWithUserId("u1");
    CDStorage::close();
    auto fresh = CDStorage::sharedInstance();
    EXPECT_NE(fresh, store);
    EXPECT_FALSE(fresh->dbQueue());
    EXPECT_TRUE(store->dbQueue());
}

TEST(CDStorageHelpers, NumbersTextAndReversal) {
    EXPECT_EQ(CDStorage::strOfInt64(1449993600123), "1449993600123");
    EXPECT_EQ(CDStorage::int64OfStr("1449993600123"), 1449993600123);
    EXPECT_EQ(CDStorage::reverseArray(std::vector<int>{1, 2, 3}), (std::vector<int>{3, 2, 1}));
}

TEST(CDAttachmentPathsTest, OnlyPlainIdsBecomePaths) {
    testenv::Environment env;
    auto folder = CDAttachmentPaths::filesPath();
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(fnd::paths::fileExists(folder));
    EXPECT_EQ(CDAttachmentPaths::pathByObjectId("Ab9-_x"), folder + "Ab9-_x");
    EXPECT_EQ(CDAttachmentPaths::pathByObjectId("Ab9-_x"), CDAttachmentPaths::pathByObjectId("Ab9-_x"));
    EXPECT_EQ(CDAttachmentPaths::tmpPath(), folder + "tmp");
    for (const char* bad : {"", "../x", "a/b", "..", "a b", "a\\b", "a.jpg", "\xe4\xbd\xa0"}) {
        EXPECT_FALSE(CDAttachmentPaths::pathByObjectId(bad)) << bad;
    }
}

}  // namespace
