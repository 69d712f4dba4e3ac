#include "app/service/chat/CDRoomsLastMessage.h"

#include <set>
#include <string>
#include <vector>

#include "platform/sqlite/Database.h"

namespace cdstorage {

namespace {

constexpr const char* kRoomsColumns = "PRAGMA table_info(rooms)";
constexpr const char* kAddLastMsgId = "ALTER TABLE `rooms` ADD COLUMN `last_msg_id` INTEGER";
// Text like the messages' time, so it orders the rooms exactly as their newest messages did.
constexpr const char* kAddLastMsgTime = "ALTER TABLE `rooms` ADD COLUMN `last_msg_time` VARCHAR(63)";
// The newest message's archive beside its room: the list reads no message row.
constexpr const char* kAddLastMsgObject = "ALTER TABLE `rooms` ADD COLUMN `last_msg_object` BLOB";

// The newest message of a conversation: by time as text, then storing order, one step down
// the end of the conversation in `msgs_convid_time` (whose entries end with the row id).
#define CD_NEWEST_OF(conv)                                                                      \
    "(SELECT id,time,object FROM msgs WHERE convid=" conv " ORDER BY time DESC,id DESC LIMIT 1)"
#define CD_LAST_MSG "(last_msg_id,last_msg_time,last_msg_object)"

constexpr const char* kFillLastMessage = "UPDATE rooms SET " CD_LAST_MSG "=" CD_NEWEST_OF("rooms.convid");

// Newest room first; rooms without messages (no time) last, then by row id. The index also holds
// every other column the list reads, the newest message's archive included, so the list is one
// walk down the index.
constexpr const char* kCreateListIndex =
    "CREATE INDEX `rooms_list` ON `rooms` (`last_msg_time` DESC,`id`,`convid`,`unread_count`,`last_msg_object`)";
// The list's earlier indexes: order only, then without the archive.
constexpr const char* kDropOrderOnlyIndex = "DROP INDEX IF EXISTS `rooms_last_msg_time_id`";
constexpr const char* kDropListIndex = "DROP INDEX IF EXISTS `rooms_list`";

// A new message becomes its room's newest unless the room's newest is later.
constexpr const char* kTriggerMsgInserted =
    "CREATE TRIGGER `rooms_last_msg_on_msg_insert` AFTER INSERT ON msgs BEGIN "
    "UPDATE rooms SET last_msg_id=NEW.id,last_msg_time=NEW.time,last_msg_object=NEW.object WHERE convid=NEW.convid "
    "AND (last_msg_id IS NULL OR last_msg_time<NEW.time OR (last_msg_time=NEW.time AND last_msg_id<NEW.id)); END";
// Only the room whose newest message went looks for its next one.
constexpr const char* kTriggerMsgDeleted =
    "CREATE TRIGGER `rooms_last_msg_on_msg_delete` AFTER DELETE ON msgs BEGIN "
    "UPDATE rooms SET " CD_LAST_MSG "=" CD_NEWEST_OF("OLD.convid") " WHERE convid=OLD.convid AND last_msg_id=OLD.id; END";
// A message moved in time (a resend) or to another conversation: both rooms look again.
constexpr const char* kTriggerMsgChanged =
    "CREATE TRIGGER `rooms_last_msg_on_msg_update` AFTER UPDATE OF id,convid,time ON msgs BEGIN "
    "UPDATE rooms SET " CD_LAST_MSG "=" CD_NEWEST_OF("rooms.convid") " WHERE convid IN (OLD.convid,NEW.convid); END";
// A message rewritten in place (its status, its fields): its room's copy follows if it is the newest.
constexpr const char* kTriggerMsgRewritten =
    "CREATE TRIGGER `rooms_last_msg_on_msg_object` AFTER UPDATE OF object ON msgs BEGIN "
    "UPDATE rooms SET last_msg_object=NEW.object WHERE convid=NEW.convid AND last_msg_id=NEW.id; END";
// A room made (again) for a conversation that has messages starts with its newest.
constexpr const char* kTriggerRoomInserted =
    "CREATE TRIGGER `rooms_last_msg_on_room_insert` AFTER INSERT ON rooms BEGIN "
    "UPDATE rooms SET " CD_LAST_MSG "=" CD_NEWEST_OF("NEW.convid") " WHERE id=NEW.id; END";
constexpr const char* kTriggerRoomChanged =
    "CREATE TRIGGER `rooms_last_msg_on_room_update` AFTER UPDATE OF convid ON rooms BEGIN "
    "UPDATE rooms SET " CD_LAST_MSG "=" CD_NEWEST_OF("NEW.convid") " WHERE id=NEW.id; END";

#undef CD_NEWEST_OF
#undef CD_LAST_MSG

// The triggers a store kept before the archive was kept beside the room: made again.
constexpr const char* kDropEarlierTriggers[] = {
    "DROP TRIGGER IF EXISTS `rooms_last_msg_on_msg_insert`", "DROP TRIGGER IF EXISTS `rooms_last_msg_on_msg_delete`",
    "DROP TRIGGER IF EXISTS `rooms_last_msg_on_msg_update`", "DROP TRIGGER IF EXISTS `rooms_last_msg_on_room_insert`",
    "DROP TRIGGER IF EXISTS `rooms_last_msg_on_room_update`"};

std::set<std::string> roomsColumns(sqlite::Database& db) {
    std::set<std::string> names;
    auto rs = db.executeQuery(kRoomsColumns);
    while (rs.next()) names.insert(rs.stringForColumn("name"));
    rs.close();
    return names;
}

// Runs the statements in one transaction: all of them or none.
bool inOneTransaction(sqlite::Database& db, const std::vector<const char*>& statements) {
    if (!db.executeUpdate("BEGIN IMMEDIATE")) return false;
    bool done = true;
    for (const char* sql : statements) done = done && db.executeUpdate(sql);
    return db.executeUpdate(done ? "COMMIT" : "ROLLBACK") && done;
}

}  // namespace

bool keepRoomsLastMessage(sqlite::Database& db) {
    auto columns = roomsColumns(db);
    // The archive's column comes last, with everything else, in one transaction.
    if (columns.count("last_msg_object")) return true;
    std::vector<const char*> steps;
    if (!columns.count("last_msg_id")) {
        steps.push_back(kAddLastMsgId);
        steps.push_back(kAddLastMsgTime);
    }
    steps.push_back(kAddLastMsgObject);
    steps.push_back(kFillLastMessage);
    for (const char* sql : kDropEarlierTriggers) steps.push_back(sql);
    for (const char* sql : {kDropOrderOnlyIndex, kDropListIndex, kCreateListIndex, kTriggerMsgInserted,
                            kTriggerMsgDeleted, kTriggerMsgChanged, kTriggerMsgRewritten, kTriggerRoomInserted,
                            kTriggerRoomChanged})
        steps.push_back(sql);
    return inOneTransaction(db, steps);
}

}  // namespace cdstorage
