// The service's chat history pages: each starts its walk down the conversation's
// (timestamp, seq) index at the page's place, and the pages give every message once, in
// (timestamp, storing) order, whatever the run of equal timestamps.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/messaging/MessagingStore.h"
#include "platform/foundation/Paths.h"
#include "tests/support/TestEnvironment.h"

namespace {

using backend::Json;

// Runs the message store on a fresh SQLite file and checks its history pages from two sides: the
// query plan of the page statement, and the messages the pages return. Both the fixed and the
// random tests fill the store through the insert helper and read it back through history,
// comparing ids only. A page comes oldest first, so its front entry gives the timestamp and id
// from which the next older page is asked.
class MessagingHistoryTest : public testenv::Test {
protected:
    void SetUp() override {
        auto [opened, error] = backend::Database::open(fnd::paths::join(env.root(), "messaging.sqlite"));
        ASSERT_FALSE(error);
        db = std::move(opened);
        store = std::make_unique<backend::MessagingStore>(*db);
        ASSERT_FALSE(store->createSchema());
    }
    // A failed assertion here leaves this helper only; the calling test goes on with the message
    // missing.
    void insert(const std::string& id, const std::string& conv, int64_t timestamp) {
        ASSERT_FALSE(store->insertMessage(
            Json{{"id", id}, {"conv", conv}, {"from", "alice"}, {"content", "hi"}, {"timestamp", timestamp}, {"receipt", false}}));
    }
    // Declared before the store built on it, so it is destroyed after the store.
    std::unique_ptr<backend::Database> db;
    std::unique_ptr<backend::MessagingStore> store;
};

std::vector<std::string> idsOf(const std::vector<Json>& messages) {
    std::vector<std::string> ids;
    for (const auto& m : messages) ids.push_back(m["id"].get<std::string>());
    return ids;
}

TEST_F(MessagingHistoryTest, APageStartsAtItsPlaceInTheIndexWithoutSorting) {
    std::string plan;
    auto st = db->prepare(std::string("EXPLAIN QUERY PLAN ") + backend::MessagingStore::kHistoryPage);
    // The plan is only described, not run, so no rows are needed for these values.
    st.bindAll({std::string("c1"), int64_t(1000), int64_t(5), int64_t(20)});
    while (st.step()) plan += st.columnText(3) + "\n";
    EXPECT_NE(plan.find("USING INDEX im_messages_conv_time (convId=? AND timestamp<?)"), std::string::npos) << plan;
    // SQLite names a temporary B-tree in the plan when it has to sort rows itself.
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
}

// Random conversations with runs of equal timestamps: walking back page by page from the
// newest (no id, a time past every message) gives every message of the conversation once.
class MessagingHistoryWalkTest : public MessagingHistoryTest, public testing::WithParamInterface<unsigned> {};

TEST_P(MessagingHistoryWalkTest, EveryMessageOnceInOrder) {
    std::mt19937 random(GetParam());
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<std::tuple<int64_t, int, std::string>> stored;  // timestamp, storing order, id
    const int messages = 1 + pick(120);
    for (int i = 0; i < messages; ++i) {
        // Only fifteen timestamps for up to 120 messages, so runs of equal ones are common and
        // small pages split them.
        int64_t timestamp = 1000 + pick(15);
        std::string conv = pick(4) == 0 ? "c2" : "c1";
        std::string id = "m" + std::to_string(i);
        insert(id, conv, timestamp);
        if (conv == "c1") stored.emplace_back(timestamp, i, id);
    }
    // The storing number settles equal timestamps as an integer, so m9 comes before m10, which
    // comparing ids as text would reverse.
    std::sort(stored.begin(), stored.end());
    std::vector<std::string> expected;
    for (const auto& row : stored) expected.push_back(std::get<2>(row));

    const int64_t limit = 1 + pick(12);
    std::vector<std::string> walked;
    auto page = store->history("c1", INT64_MAX, "", limit);
    // At most 120 messages need at most 120 pages; the bound ends a walk that keeps getting the
    // same page, and the comparison below then fails.
    for (int pages = 0; !page.empty() && pages < 500; ++pages) {
        auto ids = idsOf(page);
        // Pages arrive newest first, so each goes in front: m5, m6 and then m3, m4 become m3, m4,
        // m5, m6.
        walked.insert(walked.begin(), ids.begin(), ids.end());
        const auto& oldest = page.front();
        page = store->history("c1", oldest["timestamp"].get<int64_t>(), oldest["id"].get<std::string>(), limit);
    }
    EXPECT_EQ(walked, expected) << "limit " << limit;
}

INSTANTIATE_TEST_SUITE_P(Walks, MessagingHistoryWalkTest, testing::Range(1u, 16u),
                         [](const testing::TestParamInfo<unsigned>& info) { return "seed" + std::to_string(info.param); });

TEST_F(MessagingHistoryTest, AnIdOfAnotherConversationMarksNoPlace) {
    insert("a", "c1", 1000);
    insert("b", "c1", 1000);
    insert("other", "c2", 1000);
    insert("c", "c1", 1000);
    EXPECT_EQ(idsOf(store->history("c1", 1000, "c", 10)), (std::vector<std::string>{"a", "b"}));
    // The foreign id counts like an empty one: the whole run at 1000 is returned, not just what
    // was stored before it.
    EXPECT_EQ(idsOf(store->history("c1", 1000, "other", 10)), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(idsOf(store->history("c1", 1000, "", 10)), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(store->history("c1", 999, "", 10).empty());
}

}  // namespace
