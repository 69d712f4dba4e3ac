/*
 * Checks who can reach a user's interaction notifications: first the regular expression that picks
 * one user's rows out of the stored push conditions, then the service's answers to another user's
 * client. The pattern test writes conditions into a class of its own for each case and expects
 * exactly one hit. The access test has the fixture push to both users, then tries to read, delete
 * and write `_Notification` rows through friendClient, and finally looks at the log and the list
 * through my own client.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/chat/notification/TQNotificationLogQuery.h"
#include "platform/backend/embedded/EmbeddedBackend.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/records/RecordStore.h"
#include "platform/backend/service/Service.h"
#include "tests/chatscreens/notification/NotificationFixture.h"

namespace {

using notificationtest::NotificationTest;

// The push condition as the service stores it for a push to one user's installations.
std::string storedWhere(const std::string& userId) {
    // JSON escapes the id here, so a"b is stored with a backslash before its quote, and the
    // pattern has to match that stored form.
    return backend::Json{{"owner", {{"__type", "Pointer"}, {"className", "_User"}, {"objectId", userId}}}}.dump();
}

// An id full of pattern characters matches its own condition and nobody else's.
TEST_F(NotificationTest, AUserIdIsMatchedLiterally) {
    struct Case {
        std::string id;
        // Ids stored beside `id` that must not match. None may equal `id`, or the query would find
        // two rows.
        std::vector<std::string> others;
    };
    const std::vector<Case> cases{
        {"abc", {"xabcx", "abcd", "ab"}},
        {".*", {"anyone", ""}},
        {"a|b", {"a", "b"}},
        {"a+", {"aaa"}},
        {"(x)", {"x"}},
        {"\\d", {"5", "d"}},
        {"[ab]", {"a"}},
        {"a\"b", {"a", "b"}},
        {"^$", {""}},
        {"用户", {"用户2", "某用户"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The case's index, taken from its address in the vector, so `c` has to stay a reference.
        // It gives Probe0 to Probe9, and no case sees another's rows.
        const std::string probe = "Probe" + std::to_string(&c - cases.data());
        {
            // Devices write only the classes the store has: the operator makes the probe's.
            auto service = backend::embeddedService();
            // Held for this block only; the saves and the query below run after it is released.
            std::lock_guard lock(service->lock());
            ASSERT_FALSE(service->records().ensureClass(probe));
        }
        std::vector<std::string> all{c.id};
        all.insert(all.end(), c.others.begin(), c.others.end());
        for (const auto& id : all) {
            auto row = backend::BackendObject::create(probe);
            row->set("where", storedWhere(id));
            // The plain id tells which row was hit; a count of 1 would also pass if only a
            // neighbour matched.
            row->set("owner", id);
            ASSERT_TRUE(row->save().ok());
        }
        backend::BackendQuery query(probe);
        query.whereKeyMatchesRegex("where", TQNotificationLogQuery::wherePattern(c.id));
        auto found = query.findObjects();
        ASSERT_TRUE(found.ok());
        ASSERT_EQ(found.value.size(), 1u);
        EXPECT_EQ(found.value[0]->getString("owner"), c.id);
    }
}

// The friend's device tries to read, delete and forge my interaction notifications.
TEST_F(NotificationTest, AnotherUserCanNeitherReadNorDeleteMyNotifications) {
    pushTo(me, like("a1"));
    pushTo(me, comment("a1", "沙发"));
    pushTo(pal, like("p1"));  // one of his own, as a control
    auto mine = TQNotificationLogQuery::page(me->objectId(), 0, 10).findObjects();
    ASSERT_TRUE(mine.ok());
    ASSERT_EQ(mine.value.size(), 2u);

    for (const std::string& pattern : {TQNotificationLogQuery::wherePattern(me->objectId()), std::string(".*"),
                                       me->objectId(), std::string("")}) {
        SCOPED_TRACE(pattern);
        backend::BackendQuery query("_Notification", friendClient);
        query.whereKeyMatchesRegex("where", pattern);
        auto theirs = query.findObjects();
        ASSERT_TRUE(theirs.ok());
        // Checks whose rows come back, not how many: a pattern that finds nothing passes as well.
        for (const auto& row : theirs.value) EXPECT_EQ(row->getDictionary("data")["activityId"].asString(), "p1");
    }
    auto byId = backend::BackendQuery("_Notification", friendClient).getObjectWithId(mine.value[0]->objectId());
    // A refused call and an answer without an object both count as hidden.
    EXPECT_FALSE(byId.ok() && byId.value);

    backend::ObjectList forged;
    for (const auto& row : mine.value)
        forged.push_back(backend::BackendObject::withoutData("_Notification", row->objectId(), friendClient));
    auto deleted = backend::BackendObject::deleteAll(forged);
    EXPECT_FALSE(deleted.ok());
    ASSERT_TRUE(deleted.error);
    EXPECT_EQ(deleted.error->code, backend::errc::kOperationForbidden);
    // Counted through the default client, so pal's p1 is not among them.
    EXPECT_EQ(logCount(), 2u);

    // Nor can a row be written that my list would show.
    auto fake = backend::BackendObject::create("_Notification", friendClient);
    // The same condition a push to me stores, so the list's query would pick this row up if the
    // save went through.
    fake->set("where", storedWhere(me->objectId()));
    fake->set("data", fnd::Dictionary{{"username", "系统"}, {"activityId", "x"}});
    EXPECT_FALSE(fake->save().ok());
    openList();
    EXPECT_EQ(list->allNotification().size(), 2u);
}

}  // namespace
