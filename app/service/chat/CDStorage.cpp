/*
 * Keeps a user's messages and rooms in one SQLite file and turns its rows back into objects.
 * setupWithUserId has to come first: it opens the file, prepares the schema and then publishes the
 * queue that the other operations fetch through dbQueue. Most of them go through inStore, which
 * runs a block on that queue and hands back its answer. The row readers decode an archive while
 * the cursor still stands on its row. Message writes leave the rooms' newest-message columns to
 * the triggers in the file.
 */
#include "app/service/chat/CDStorage.h"

#include <charconv>

#include "app/service/chat/CDRoomsLastMessage.h"
#include "app/service/chat/CDStorageStatements.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Singletons.h"
#include "platform/sqlite/Database.h"

namespace {

// The UNIQUE msg_id makes SQLite refuse a second row for the same message, which insertMsg reports
// as 0. The time is stored as text, so a plain comparison goes character by character: "999" sorts
// after "1000".
constexpr const char* kCreateMsgs =
    "CREATE TABLE IF NOT EXISTS `msgs` (`id` INTEGER PRIMARY KEY AUTOINCREMENT,`msg_id` VARCHAR(63) UNIQUE NOT "
    "NULL,`convid` VARCHAR(63) NOT NULL,`object` BLOB NOT NULL,`time` VARCHAR(63) NOT NULL)";
constexpr const char* kCreateRooms =
    "CREATE TABLE IF NOT EXISTS `rooms` (`id` INTEGER PRIMARY KEY AUTOINCREMENT,`convid` VARCHAR(63) UNIQUE NOT "
    "NULL,`unread_count` INTEGER DEFAULT 0)";
// Page loads and the room list would otherwise scan every stored message.
constexpr const char* kCreateMsgsIndex = "CREATE INDEX IF NOT EXISTS `msgs_convid_time` ON `msgs` (`convid`,`time`)";

// A heavy user's store is far larger than SQLite's default cache of 2 MB; a larger cache and a
// mapped file keep the pages the chat screen and the room list read off the disk.
constexpr const char* kCacheSize = "PRAGMA cache_size=-16384";   // 16 MB
constexpr const char* kMapSize = "PRAGMA mmap_size=268435456";  // 256 MB of the file mapped

// Here the time is compared and sorted as text, which agrees with the numeric order as long as the
// times have the same number of digits.
constexpr const char* kSelectPage = "select * from msgs where convid=? and time<? order by time desc limit ?";
constexpr const char* kSelectMsg = "SELECT * FROM msgs where msg_id=?";
constexpr const char* kHasMsg = "SELECT 1 FROM msgs where msg_id=?";
constexpr const char* kUpdateObject = "UPDATE msgs SET object=? WHERE msg_id=?";
// Changing the time fires the trigger that looks up the room's newest message again, so a resent
// message can move its room in the list.
constexpr const char* kUpdateResent = "UPDATE msgs SET object=?,time=?,msg_id=? WHERE msg_id=?";
constexpr const char* kInsertMsg = "INSERT INTO msgs (msg_id,convid,object,time) VALUES(?,?,?,?)";
constexpr const char* kDeleteMsgs = "DELETE FROM msgs where convid=?";
constexpr const char* kSumUnread = "SELECT SUM(rooms.unread_count) FROM rooms";
constexpr const char* kSelectRoom = "SELECT * FROM rooms WHERE convid=?";
constexpr const char* kInsertRoom = "INSERT INTO rooms (convid) VALUES(?) ";
constexpr const char* kDeleteRoom = "DELETE FROM rooms WHERE convid=?";
// An UPDATE creates no row: for a conversation without a room nothing is counted, so
// insertRoomWithConvid has to run before the increment.
constexpr const char* kIncrementUnread = "UPDATE rooms SET unread_count=unread_count+1 WHERE convid=?";
constexpr const char* kClearUnread = "UPDATE rooms SET unread_count=0 WHERE convid=?";

}  // namespace

namespace {

// The message archived in a column of the cursor's row, read in place; none for a row whose
// object is empty or unreadable.
backend::TypedMessagePtr messageInColumn(const sqlite::ResultSet& rs, int column) {
    // The view points into the cursor's current row, so it must be decoded before the cursor steps
    // on or closes.
    auto bytes = rs.dataViewForColumnIndex(column);
    if (bytes.empty()) return nullptr;
    return backend::TypedMessage::unarchive(bytes.data(), bytes.size());
}

// The positions of a room row's columns, looked up once for all the rows of a cursor.
struct RoomColumns {
    // The rooms table has no column named `object`; kSelectRooms supplies it as an alias of
    // last_msg_object, and a statement read through these positions needs the same alias.
    explicit RoomColumns(const sqlite::ResultSet& rs)
        : convid(rs.columnIndexForName("convid")),
          unreadCount(rs.columnIndexForName("unread_count")),
          object(rs.columnIndexForName("object")) {}
    int convid, unreadCount, object;
};

// Leaves conv unset, as the store holds just the conversation's id. lastMsg is null for a room
// without messages.
CDRoomPtr roomInRow(const sqlite::ResultSet& rs, const RoomColumns& columns) {
    auto room = std::make_shared<CDRoom>();
    room->convid = rs.stringForColumnIndex(columns.convid);
    room->unreadCount = rs.longLongIntForColumnIndex(columns.unreadCount);
    room->lastMsg = messageInColumn(rs, columns.object);
    return room;
}

}  // namespace

std::shared_ptr<CDStorage> CDStorage::sharedInstance() { return fnd::Singletons::shared<CDStorage>(); }

// Code that still holds the earlier instance keeps it, and its open queue, alive through its own
// shared pointer.
void CDStorage::close() { fnd::Singletons::install(std::make_shared<CDStorage>()); }

// Hands out a shared copy, so a caller's queue outlives a setupWithUserId that replaces it halfway
// through the caller's work.
std::shared_ptr<sqlite::DatabaseQueue> CDStorage::dbQueue() const {
    std::lock_guard lock(queueMutex_);
    return dbQueue_;
}

std::string CDStorage::dbPathWithUserId(const std::string& userId) const {
    return fnd::paths::join(fnd::paths::library(), "chat_" + userId);
}

// The tables come before the indexes on them, and keepRoomsLastMessage comes last because its
// columns, triggers and fill statement need both tables.
void CDStorage::setupWithUserId(const std::string& userId) {
    auto queue = sqlite::DatabaseQueue::databaseQueueWithPath(dbPathWithUserId(userId));
    if (queue) {
        queue->inDatabase([](sqlite::Database& db) {
            db.executeUpdate(kCacheSize);
            db.executeUpdate(kMapSize);
            db.executeUpdate(kCreateMsgs);
            db.executeUpdate(kCreateRooms);
            db.executeUpdate(kCreateMsgsIndex);
            db.executeUpdate(cdstorage::kCreateMsgsOrderIndex);
            cdstorage::keepRoomsLastMessage(db);
        });
    }
    // The lock covers the swap alone, so callers go on using the former queue while the new file
    // is prepared. If opening gave no queue, null is stored and later operations give their empty
    // answers.
    std::lock_guard lock(queueMutex_);
    dbQueue_ = std::move(queue);
}

std::optional<std::vector<backend::TypedMessagePtr>> CDStorage::getMsgsWithConvid(const std::string& convid,
                                                                                   int64_t maxTime, int64_t limit) {
    using Page = std::optional<std::vector<backend::TypedMessagePtr>>;
    // Descending order makes the limit keep the newest rows, and the reversal puts them in reading
    // order: with times 10, 20, 30, 40, maxTime 40 and limit 2, the query gives 30, 20 and the
    // caller gets 20, 30. Without a queue the answer is nullopt, while a conversation with no
    // matching rows gives an empty page.
    return inStore(Page(), [&](sqlite::Database& db) -> Page {
        auto rs = db.executeQueryWith(kSelectPage, convid, strOfInt64(maxTime), limit);
        return reverseArray(getMsgsByResultSet(rs));
    });
}

std::optional<std::vector<backend::TypedMessagePtr>> CDStorage::getNewestMsgsWithConvid(const std::string& convid,
                                                                                         int64_t limit) {
    using Page = std::optional<std::vector<backend::TypedMessagePtr>>;
    return inStore(Page(), [&](sqlite::Database& db) -> Page {
        auto rs = db.executeQueryWith(cdstorage::kSelectNewest, convid, limit);
        return reverseArray(getMsgsByResultSet(rs));
    });
}

std::optional<std::vector<backend::TypedMessagePtr>> CDStorage::getMsgsWithConvid(const std::string& convid,
                                                                                   int64_t time, const std::string& msgId,
                                                                                   int64_t limit) {
    using Page = std::optional<std::vector<backend::TypedMessagePtr>>;
    return inStore(Page(), [&](sqlite::Database& db) -> Page {
        // The arguments fill ?1 to ?4 in this order. If rows 5, 6 and 7 share time 100 and msgId
        // names row 6, the page holds row 5 and earlier times. For an unknown msgId the bound
        // becomes id<0, which no row meets, so time 100 is left out entirely.
        auto rs = db.executeQueryWith(cdstorage::kSelectBefore, convid, time, msgId, limit);
        return reverseArray(getMsgsByResultSet(rs));
    });
}

// Null means either that the id is not stored or that its archive cannot be read; hasMsgWithMsgId
// tells the two apart, as it looks for the row without decoding it.
backend::TypedMessagePtr CDStorage::getMsgByMsgId(const std::string& msgId) {
    return inStore(backend::TypedMessagePtr(), [&](sqlite::Database& db) {
        backend::TypedMessagePtr message;
        auto rs = db.executeQueryWith(kSelectMsg, msgId);
        if (rs.next()) message = getMsgByResultSet(rs);
        rs.close();
        return message;
    });
}

bool CDStorage::hasMsgWithMsgId(const std::string& msgId) {
    return inStore(false, [&](sqlite::Database& db) {
        auto rs = db.executeQueryWith(kHasMsg, msgId);
        const bool found = rs.next();
        rs.close();
        return found;
    });
}

// Rewrites the archive alone: the row's time, convid and msg_id columns stay, so a changed send
// time does not move the message in its pages.
bool CDStorage::updateMsg(const backend::TypedMessage& msg, const std::string& msgId) {
    return inStore(false, [&](sqlite::Database& db) { return db.executeUpdateWith(kUpdateObject, msg.archive(), msgId); });
}

// The row keeps its row id, and with it its storing order among messages of the same time. If the
// final id is already stored, the UNIQUE column makes the update fail and the temporary row stays
// as it was.
bool CDStorage::updateFailedMsg(const backend::TypedMessage& msg, const std::string& tmpId) {
    return inStore(false, [&](sqlite::Database& db) {
        return db.executeUpdateWith(kUpdateResent, msg.archive(), strOfInt64(msg.sendTimestamp()), msg.messageId(), tmpId);
    });
}

bool CDStorage::updateStatus(int status, const std::string& msgId) {
    // A status the reader does not know would make the stored message unreadable, and lost.
    if (status < static_cast<int>(backend::MessageStatus::None) || status > static_cast<int>(backend::MessageStatus::Failed))
        return false;
    // Read and write back in one block, so no other caller's change comes between.
    return inStore(false, [&](sqlite::Database&) {
        // getMsgByMsgId and updateMsg enter the queue again from inside this block, so this relies
        // on DatabaseQueue allowing nested calls.
        auto message = getMsgByMsgId(msgId);
        if (!message) return false;
        message->setStatus(static_cast<backend::MessageStatus>(status));
        return updateMsg(*message, msgId);
    });
}

// The row id is read in the same block as the insert, since SQLite keeps the last one per
// connection and another caller's insert could replace it. AUTOINCREMENT ids start at 1, which
// leaves 0 free to mean failure.
int64_t CDStorage::insertMsg(const backend::TypedMessage& msg) {
    return inStore(int64_t(0), [&](sqlite::Database& db) -> int64_t {
        bool ok = db.executeUpdateWith(kInsertMsg, msg.messageId(), msg.conversationId(), msg.archive(),
                                       strOfInt64(msg.sendTimestamp()));
        // A refused insert (the id is already stored) answers 0, not an older row's id.
        return ok ? db.lastInsertRowId() : 0;
    });
}

// The room itself and its unread counter stay; the delete trigger empties its newest-message
// columns.
void CDStorage::deleteMsgsByConvid(const std::string& convid) { updateWithConvid(kDeleteMsgs, convid); }

std::vector<CDRoomPtr> CDStorage::getRooms() {
    return inStore(std::vector<CDRoomPtr>(), [&](sqlite::Database& db) {
        std::vector<CDRoomPtr> rooms;
        auto rs = db.executeQuery(cdstorage::kSelectRooms);
        std::optional<RoomColumns> columns;
        while (rs.next()) {
            // Positions are looked up on the first row, so an empty result needs no lookup.
            if (!columns) columns.emplace(rs);
            rooms.push_back(roomInRow(rs, *columns));
        }
        rs.close();
        return rooms;
    });
}

int64_t CDStorage::countUnread() {
    return inStore(int64_t(0), [&](sqlite::Database& db) {
        int64_t count = 0;
        auto rs = db.executeQuery(kSumUnread);
        // SUM without GROUP BY yields one row even when there are no rooms, and its value is then
        // NULL.
        if (rs.next()) count = rs.longLongIntForColumnIndex(0);
        rs.close();
        return count;
    });
}

// Checking first leaves an existing room and its unread counter untouched. Check and insert share
// one block, so no other caller on the queue can add the room in between.
void CDStorage::insertRoomWithConvid(const std::string& convid) {
    auto queue = dbQueue();
    if (!queue) return;
    queue->inDatabase([&](sqlite::Database& db) {
        auto rs = db.executeQueryWith(kSelectRoom, convid);
        bool present = rs.next();
        rs.close();
        if (!present) db.executeUpdateWith(kInsertRoom, convid);
    });
}

// The messages stay stored, so a room inserted later for the same convid gets its newest message
// back from the trigger, with the unread counter at 0.
void CDStorage::deleteRoomByConvid(const std::string& convid) { updateWithConvid(kDeleteRoom, convid); }

void CDStorage::incrementUnreadWithConvid(const std::string& convid) { updateWithConvid(kIncrementUnread, convid); }

void CDStorage::clearUnreadWithConvid(const std::string& convid) { updateWithConvid(kClearUnread, convid); }

// The statement must take the convid as its single parameter. Its result is dropped, so callers do
// not learn of a failure.
void CDStorage::updateWithConvid(const char* sql, const std::string& convid) {
    if (auto queue = dbQueue()) queue->inDatabase([&](sqlite::Database& db) { db.executeUpdateWith(sql, convid); });
}

std::vector<backend::TypedMessagePtr> CDStorage::getMsgsByResultSet(sqlite::ResultSet& rs) {
    std::vector<backend::TypedMessagePtr> messages;
    int object = -1;
    while (rs.next()) {
        if (object < 0) object = rs.columnIndexForName("object");
        // Unreadable rows are dropped after the statement's LIMIT has been applied, so a page
        // shorter than its limit does not prove that no older messages exist.
        if (auto message = messageInColumn(rs, object)) messages.push_back(std::move(message));
    }
    rs.close();
    return messages;
}

// The cursor must already stand on a row, so next has to have succeeded before the call.
backend::TypedMessagePtr CDStorage::getMsgByResultSet(sqlite::ResultSet& rs) {
    return messageInColumn(rs, rs.columnIndexForName("object"));
}

CDRoomPtr CDStorage::getRoomByResultSet(sqlite::ResultSet& rs) { return roomInRow(rs, RoomColumns(rs)); }

std::string CDStorage::strOfInt64(int64_t value) { return std::to_string(value); }

// Reads the leading number and ignores the rest: "12ab" gives 12. Empty text, text without a
// leading number and values beyond int64 leave the 0 set here.
int64_t CDStorage::int64OfStr(const std::string& text) {
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}
