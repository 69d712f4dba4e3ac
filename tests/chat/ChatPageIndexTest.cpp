// The chat screen's pages (the newest page, the page before a shown message) read their rows
// down an index in the page's own order, give the rows they gave when they sorted the whole
// conversation, and a store written before that index existed gains it when it is opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

#include "app/service/chat/CDStorage.h"
#include "app/service/chat/CDStorageStatements.h"
#include "platform/backend/messaging/TextMessage.h"
#include "platform/sqlite/Database.h"
#include "tests/support/TestEnvironment.h"

namespace {

using backend::TypedMessagePtr;

constexpr int64_t kT0 = 1449993600000;
constexpr const char* kOrderIndex = "msgs_convid_numtime_id";

TypedMessagePtr textMessage(const std::string& id, const std::string& conv, int64_t time) {
    auto m = backend::TextMessage::messageWithText("hi " + id);
    m->setMessageId(id);
    m->setConversationId(conv);
    m->setClientId("alice");
    m->setSendTimestamp(time);
    m->setStatus(backend::MessageStatus::Sent);
    m->setContent(m->encodeContent());
    return m;
}

std::vector<std::string> idsOf(const std::vector<TypedMessagePtr>& messages) {
    std::vector<std::string> ids;
    for (const auto& m : messages) ids.push_back(m->messageId());
    return ids;
}

std::string queryPlan(sqlite::Database& db, const std::string& sql) {
    std::string plan;
    std::string explain = "EXPLAIN QUERY PLAN " + sql;
    // The page before a message takes the time and the id; the newest page only the limit.
    auto rs = sql.find("?4") != std::string::npos ? db.executeQueryWith(explain, "c1", kT0, "m1", 20)
                                                   : db.executeQueryWith(explain, "c1", 20);
    while (rs.next()) plan += rs.stringForColumn("detail") + "\n";
    rs.close();
    return plan;
}

// A stored message as the page order sees it: the time as a number, then the storing order.
struct Stored {
    int64_t time;
    int64_t row;
    std::string id;
    bool operator<(const Stored& other) const { return std::tie(time, row) < std::tie(other.time, other.row); }
};

// Every page from the newest to the oldest, each oldest first, by the chat screen's own walk:
// the newest page, then the page before the oldest message shown.
std::vector<std::vector<std::string>> walkPages(CDStorage& store, const std::string& conv, int64_t limit) {
    std::vector<std::vector<std::string>> pages;
    auto page = store.getNewestMsgsWithConvid(conv, limit);
    while (page && !page->empty() && pages.size() < 1000) {
        pages.push_back(idsOf(*page));
        const auto& oldest = page->front();
        page = store.getMsgsWithConvid(conv, oldest->sendTimestamp(), oldest->messageId(), limit);
    }
    return pages;
}

std::vector<std::vector<std::string>> expectedPages(std::vector<Stored> rows, int64_t limit) {
    std::sort(rows.begin(), rows.end());
    std::vector<std::vector<std::string>> pages;
    for (auto end = static_cast<int64_t>(rows.size()); end > 0; end -= limit) {
        std::vector<std::string> page;
        for (int64_t i = std::max<int64_t>(0, end - limit); i < end; ++i) page.push_back(rows[size_t(i)].id);
        pages.push_back(page);
    }
    return pages;
}

class ChatPageIndexTest : public testenv::Test {
protected:
    void SetUp() override {
        store = CDStorage::sharedInstance();
        store->setupWithUserId("u1");
    }
    std::string planOf(const std::string& sql) {
        std::string plan;
        store->dbQueue()->inDatabase([&](sqlite::Database& db) { plan = queryPlan(db, sql); });
        return plan;
    }
    std::shared_ptr<CDStorage> store;
};

struct PlanCase {
    const char* name;
    const char* sql;
};

class ChatPagePlanTest : public ChatPageIndexTest, public testing::WithParamInterface<PlanCase> {};

TEST_P(ChatPagePlanTest, ReadsThroughTheOrderIndexWithoutSorting) {
    std::string plan = planOf(GetParam().sql);
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
    EXPECT_NE(plan.find(std::string("USING INDEX ") + kOrderIndex), std::string::npos) << plan;
}

INSTANTIATE_TEST_SUITE_P(Pages, ChatPagePlanTest,
                         testing::Values(PlanCase{"newest", cdstorage::kSelectNewest},
                                         PlanCase{"before", cdstorage::kSelectBefore}),
                         [](const testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

// Random conversations with many messages of one millisecond and short time texts (which sort
// by value, not as text): the walk gives every message once, in (time, storing) order.
class ChatPageWalkTest : public ChatPageIndexTest, public testing::WithParamInterface<unsigned> {};

TEST_P(ChatPageWalkTest, EveryMessageOnceInOrder) {
    std::mt19937 random(GetParam());
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<Stored> rows;
    const int messages = 1 + pick(150);
    for (int i = 0; i < messages; ++i) {
        int64_t time = pick(3) == 0 ? pick(120) : kT0 + pick(40);
        std::string conv = pick(5) == 0 ? "other" : "c1";
        std::string id = "m" + std::to_string(i);
        int64_t row = store->insertMsg(*textMessage(id, conv, time));
        ASSERT_GT(row, 0);
        if (conv == "c1") rows.push_back({time, row, id});
    }
    const int64_t limit = 1 + pick(25);
    EXPECT_EQ(walkPages(*store, "c1", limit), expectedPages(rows, limit)) << "limit " << limit;
}

INSTANTIATE_TEST_SUITE_P(RandomStores, ChatPageWalkTest, testing::Range(1u, 21u),
                         [](const testing::TestParamInfo<unsigned>& info) { return "seed" + std::to_string(info.param); });

TEST_F(ChatPageIndexTest, AnIdNotStoredGivesTheMessagesBeforeTheTime) {
    for (int i = 0; i < 4; ++i) store->insertMsg(*textMessage("m" + std::to_string(i), "c1", kT0 + i / 2));
    store->insertMsg(*textMessage("elsewhere", "c2", kT0 + 1));
    EXPECT_EQ(idsOf(*store->getMsgsWithConvid("c1", kT0 + 1, "unknown", 10)), (std::vector<std::string>{"m0", "m1"}));
    // A message of another conversation does not mark a place in this one.
    EXPECT_EQ(idsOf(*store->getMsgsWithConvid("c1", kT0 + 1, "elsewhere", 10)), (std::vector<std::string>{"m0", "m1"}));
    EXPECT_EQ(idsOf(*store->getMsgsWithConvid("c1", kT0 + 1, "m3", 10)), (std::vector<std::string>{"m0", "m1", "m2"}));
}

// A store file as the app wrote it before the order index: the same tables, the text-time
// index only, and rows inserted the way the app inserted them.
TEST(ChatPageMigration, AStoreWrittenBeforeTheIndexGainsItAndPagesAlike) {
    testenv::Environment env;
    auto store = CDStorage::sharedInstance();
    std::vector<Stored> rows;
    {
        auto db = sqlite::Database::open(store->dbPathWithUserId("old"));
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->executeUpdate(
            "CREATE TABLE IF NOT EXISTS `msgs` (`id` INTEGER PRIMARY KEY AUTOINCREMENT,`msg_id` VARCHAR(63) UNIQUE NOT "
            "NULL,`convid` VARCHAR(63) NOT NULL,`object` BLOB NOT NULL,`time` VARCHAR(63) NOT NULL)"));
        ASSERT_TRUE(db->executeUpdate(
            "CREATE TABLE IF NOT EXISTS `rooms` (`id` INTEGER PRIMARY KEY AUTOINCREMENT,`convid` VARCHAR(63) UNIQUE NOT "
            "NULL,`unread_count` INTEGER DEFAULT 0)"));
        ASSERT_TRUE(db->executeUpdate("CREATE INDEX IF NOT EXISTS `msgs_convid_time` ON `msgs` (`convid`,`time`)"));
        for (int i = 0; i < 30; ++i) {
            auto m = textMessage("m" + std::to_string(i), "c1", i % 3 == 0 ? kT0 : kT0 + i % 7);
            ASSERT_TRUE(db->executeUpdateWith("INSERT INTO msgs (msg_id,convid,object,time) VALUES(?,?,?,?)",
                                              m->messageId(), m->conversationId(), m->archive(),
                                              std::to_string(m->sendTimestamp())));
            rows.push_back({m->sendTimestamp(), db->lastInsertRowId(), m->messageId()});
        }
        auto rs = db->executeQueryWith("SELECT COUNT(*) FROM sqlite_master WHERE name=?", kOrderIndex);
        ASSERT_TRUE(rs.next());
        ASSERT_EQ(rs.longLongIntForColumnIndex(0), 0);
        rs.close();
    }
    store->setupWithUserId("old");
    std::string plan;
    store->dbQueue()->inDatabase([&](sqlite::Database& db) { plan = queryPlan(db, cdstorage::kSelectNewest); });
    EXPECT_NE(plan.find(kOrderIndex), std::string::npos) << plan;
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
    EXPECT_EQ(walkPages(*store, "c1", 7), expectedPages(rows, 7));
}

}  // namespace
