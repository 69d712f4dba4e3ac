#pragma once

namespace sqlite {
class Database;
}

namespace cdstorage {

// Gives every room of the chat store the row id, time and archive of its newest message, kept
// right by the file itself on every insert, delete and change of a message or a room, whoever
// writes it. A store written before (without them, or with the id and time alone) gains what it
// lacks, filled from its messages, the triggers and the list's index when it is opened; all of
// it happens in one transaction, so a store is never left half changed. False when the store
// could not be changed.
bool keepRoomsLastMessage(sqlite::Database& db);

}  // namespace cdstorage
