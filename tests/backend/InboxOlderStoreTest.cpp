// An inbox written before installations were told apart (what it let go noted per user) is
// brought to today's form when opened, and nothing it kept is lost: its first installation
// reads back what was let go and takes every event kept.
#include <string>
#include <vector>

#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/messaging/MessagingInbox.h"
#include "platform/backend/service/messaging/MessagingStore.h"
#include "tests/support/TestEnvironment.h"

namespace backendtest {
namespace {

using backend::Json;

class InboxOlderStoreTest : public testenv::Test {};

std::vector<std::string> ids(const Json& items, const char* key) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(key ? item[key]["id"].get<std::string>() : item["id"].get<std::string>());
    return out;
}

TEST_F(InboxOlderStoreTest, WhatItKeptGoesToTheFirstInstallation) {
    auto [db, error] = backend::Database::open(env.root() + "/older.sqlite");
    ASSERT_FALSE(error);
    backend::MessagingStore store(*db);
    ASSERT_FALSE(store.createSchema());
    for (int i = 0; i < 5; ++i)
        ASSERT_FALSE(store.insertMessage(Json{{"id", "m" + std::to_string(i)}, {"conv", "c"}, {"from", "bob"},
                                              {"content", "x"}, {"timestamp", 1000 + i}, {"receipt", false}}));
    // m0..m2 let go, m3 and m4 kept, as an older store noted them.
    ASSERT_FALSE(db->exec(
        "CREATE TABLE im_pending (seq INTEGER PRIMARY KEY AUTOINCREMENT, clientId TEXT NOT NULL, type TEXT NOT NULL, "
        "messageId TEXT NOT NULL, deliveredAt INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE im_pending_sizes (clientId TEXT PRIMARY KEY, events INTEGER NOT NULL, last INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE im_missed (clientId TEXT NOT NULL, convId TEXT NOT NULL, since INTEGER NOT NULL, lastId TEXT, "
        "PRIMARY KEY (clientId, convId));"
        "INSERT INTO im_pending (seq, clientId, type, messageId) VALUES (4, 'alice', 'message', 'm3'), (5, 'alice', "
        "'message', 'm4');"
        "INSERT INTO im_pending_sizes VALUES ('alice', 2, 5);"
        "INSERT INTO im_missed VALUES ('alice', 'c', 1000, 'm2');"));
    backend::MessagingInbox inbox(*db);
    ASSERT_FALSE(inbox.createSchema());
    ASSERT_FALSE(inbox.createSchema()) << "brought once; opened again it stays";
    auto page = [&](const std::string& installation) {
        auto taken = inbox.page("alice", installation, {}, [](const Json&) { return true; });
        EXPECT_FALSE(taken.error);
        return taken.value;
    };
    ASSERT_FALSE(inbox.enter("alice", "phone", 1, 5));
    auto first = page("phone");
    ASSERT_EQ(first.missed.size(), 1u);
    EXPECT_EQ(ids(first.missed[0]["messages"], nullptr), (std::vector<std::string>{"m0", "m1", "m2"}));
    EXPECT_EQ(first.missed[0]["through"], "m2");
    EXPECT_EQ(ids(Json(first.events), "message"), (std::vector<std::string>{"m3", "m4"}));
    EXPECT_EQ(first.through, 5);
    // A second installation takes the events still kept; the read-back was the first one's.
    ASSERT_FALSE(inbox.enter("alice", "tablet", 2, 5));
    auto second = page("tablet");
    EXPECT_TRUE(second.missed.empty());
    EXPECT_EQ(ids(Json(second.events), "message"), (std::vector<std::string>{"m3", "m4"}));
    // Each lets go of its own: the events go once both passed them.
    ASSERT_FALSE(inbox.acknowledge("alice", "phone", 5, {{"c", std::string("m2"), false}}));
    EXPECT_TRUE(page("phone").missed.empty());
    EXPECT_TRUE(page("phone").events.empty());
    EXPECT_EQ(page("tablet").events.size(), 2u);
    ASSERT_FALSE(inbox.acknowledge("alice", "tablet", 5, {}));
    auto st = db->prepare("SELECT count(*) FROM im_pending");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.columnInt(0), 0);
}

}  // namespace
}  // namespace backendtest
