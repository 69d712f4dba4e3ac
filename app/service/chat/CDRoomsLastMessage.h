#pragma once

namespace sqlite {
class Database;
}

namespace cdstorage {

// Gives every room of the chat store the row id and time of its newest message, kept right by
// the file itself on every insert, delete and change of a message or a room, whoever writes
// it. A store written before gains the columns, filled from its messages, when it is opened;
// all of it happens in one transaction, so a store is never left half changed. A store that
// already keeps them gains the list's index in place of the one it had. False when the store
// could not be changed.
bool keepRoomsLastMessage(sqlite::Database& db);

}  // namespace cdstorage
