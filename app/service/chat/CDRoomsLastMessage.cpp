#include "app/service/chat/CDRoomsLastMessage.h"

#include <initializer_list>

#include "platform/sqlite/Database.h"

namespace cdstorage {

namespace {

constexpr const char* kRoomsColumns = "PRAGMA table_info(rooms)";
constexpr const char* kAddLastMsgId = "ALTER TABLE `rooms` ADD COLUMN `last_msg_id` INTEGER";
// Text like the messages' time, so it orders the rooms exactly as their newest messages did.
constexpr const char* kAddLastMsgTime = "ALTER TABLE `rooms` ADD COLUMN `last_msg_time` VARCHAR(63)";

// The newest message of a conversation: by time as text, then storing order, one step down
// the end of the conversation in `msgs_convid_time` (whose entries end with the row id).
#define CD_NEWEST_OF(conv)                                                                      \
    "(SELECT id,time FROM msgs WHERE convid=" conv " ORDER BY time DESC,id DESC LIMIT 1)"

constexpr const char* kFillLastMessage =
    "UPDATE rooms SET (last_msg_id,last_msg_time)=" CD_NEWEST_OF("rooms.convid");

// Newest room first; rooms without messages (no time) last, then by row id. The index also holds
// the other columns the list reads from a room, so the list never looks a room's row up.
constexpr const char* kCreateListIndex =
    "CREATE INDEX IF NOT EXISTS `rooms_list` ON `rooms` (`last_msg_time` DESC,`id`,`last_msg_id`,`convid`,"
    "`unread_count`)";
// The index of the same order without the other columns, which stores kept before `rooms_list`.
constexpr const char* kDropOrderOnlyIndex = "DROP INDEX IF EXISTS `rooms_last_msg_time_id`";
constexpr const char* kListIndexPresent = "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name='rooms_list'";

// A new message becomes its room's newest unless the room's newest is later.
constexpr const char* kTriggerMsgInserted =
    "CREATE TRIGGER IF NOT EXISTS `rooms_last_msg_on_msg_insert` AFTER INSERT ON msgs BEGIN "
    "UPDATE rooms SET last_msg_id=NEW.id,last_msg_time=NEW.time WHERE convid=NEW.convid AND (last_msg_id IS NULL "
    "OR last_msg_time<NEW.time OR (last_msg_time=NEW.time AND last_msg_id<NEW.id)); END";
// Only the room whose newest message went looks for its next one.
constexpr const char* kTriggerMsgDeleted =
    "CREATE TRIGGER IF NOT EXISTS `rooms_last_msg_on_msg_delete` AFTER DELETE ON msgs BEGIN "
    "UPDATE rooms SET (last_msg_id,last_msg_time)=" CD_NEWEST_OF("OLD.convid")
    " WHERE convid=OLD.convid AND last_msg_id=OLD.id; END";
// A message moved in time (a resend) or to another conversation: both rooms look again.
constexpr const char* kTriggerMsgChanged =
    "CREATE TRIGGER IF NOT EXISTS `rooms_last_msg_on_msg_update` AFTER UPDATE OF id,convid,time ON msgs BEGIN "
    "UPDATE rooms SET (last_msg_id,last_msg_time)=" CD_NEWEST_OF("rooms.convid")
    " WHERE convid IN (OLD.convid,NEW.convid); END";
// A room made (again) for a conversation that has messages starts with its newest.
constexpr const char* kTriggerRoomInserted =
    "CREATE TRIGGER IF NOT EXISTS `rooms_last_msg_on_room_insert` AFTER INSERT ON rooms BEGIN "
    "UPDATE rooms SET (last_msg_id,last_msg_time)=" CD_NEWEST_OF("NEW.convid") " WHERE id=NEW.id; END";
constexpr const char* kTriggerRoomChanged =
    "CREATE TRIGGER IF NOT EXISTS `rooms_last_msg_on_room_update` AFTER UPDATE OF convid ON rooms BEGIN "
    "UPDATE rooms SET (last_msg_id,last_msg_time)=" CD_NEWEST_OF("NEW.convid") " WHERE id=NEW.id; END";

#undef CD_NEWEST_OF

bool listIndexPresent(sqlite::Database& db) {
    auto rs = db.executeQuery(kListIndexPresent);
    bool present = rs.next() && rs.longLongIntForColumnIndex(0) > 0;
    rs.close();
    return present;
}

// Runs the statements in one transaction: all of them or none.
bool inOneTransaction(sqlite::Database& db, std::initializer_list<const char*> statements) {
    if (!db.executeUpdate("BEGIN IMMEDIATE")) return false;
    bool done = true;
    for (const char* sql : statements) done = done && db.executeUpdate(sql);
    return db.executeUpdate(done ? "COMMIT" : "ROLLBACK") && done;
}

bool roomsHaveLastMessage(sqlite::Database& db) {
    bool found = false;
    auto rs = db.executeQuery(kRoomsColumns);
    while (rs.next()) {
        if (rs.stringForColumn("name") == "last_msg_id") found = true;
    }
    return found;
}

}  // namespace

bool keepRoomsLastMessage(sqlite::Database& db) {
    if (!roomsHaveLastMessage(db)) {
        return inOneTransaction(db, {kAddLastMsgId, kAddLastMsgTime, kFillLastMessage, kCreateListIndex,
                                     kTriggerMsgInserted, kTriggerMsgDeleted, kTriggerMsgChanged, kTriggerRoomInserted,
                                     kTriggerRoomChanged});
    }
    return listIndexPresent(db) || inOneTransaction(db, {kCreateListIndex, kDropOrderOnlyIndex});
}

}  // namespace cdstorage
