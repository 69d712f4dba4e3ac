#pragma once

// The chat store's statements whose query plans are checked: the pages must read through
// `msgs_convid_numtime_id` without sorting the conversation, the room list must read the
// rooms' list index alone, without sorting and without the messages.
namespace cdstorage {

// The order of the chat screen's pages exactly: the time as a number (short time texts sort by
// value, not as text), then the storing order. Without it every page sorted the whole
// conversation, blobs included. A store written before it existed gains it when it is opened.
inline constexpr const char* kCreateMsgsOrderIndex =
    "CREATE INDEX IF NOT EXISTS `msgs_convid_numtime_id` ON `msgs` (`convid`,CAST(`time` AS INTEGER),`id`)";

// Pages by (time, row id): rows of the same millisecond are told apart by the order they were stored.
inline constexpr const char* kSelectNewest =
    "SELECT * FROM msgs WHERE convid=? ORDER BY CAST(time AS INTEGER) DESC,id DESC LIMIT ?";
// The bound on the time alone starts the index walk at the given time; the second condition then
// drops the rows of that same time stored after the given message.
inline constexpr const char* kSelectBefore =
    "SELECT * FROM msgs WHERE convid=?1 AND CAST(time AS INTEGER)<=?2 AND (CAST(time AS INTEGER)<?2 OR id<"
    "COALESCE((SELECT id FROM msgs WHERE msg_id=?3 AND convid=?1),0)) ORDER BY CAST(time AS INTEGER) DESC,id DESC "
    "LIMIT ?4";

// Each room keeps the row id, time and archive of its newest message (by time as text, then
// storing order: what the list always showed), and `rooms_list` holds every column read here in
// the list's order, so the list is one walk down that index: no message row is looked up. Rooms
// without messages come last.
inline constexpr const char* kSelectRooms =
    "SELECT id,convid,unread_count,last_msg_object AS object FROM rooms ORDER BY last_msg_time DESC,id";

}  // namespace cdstorage
