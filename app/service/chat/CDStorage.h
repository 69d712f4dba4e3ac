#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/service/chat/CDRoom.h"
#include "platform/backend/messaging/TypedMessage.h"
#include "platform/sqlite/DatabaseQueue.h"
#include "platform/sqlite/ResultSet.h"

// The device's chat store of the signed-in user: every message sent, tried or received, and
// one room per conversation of the chat list with its unread counter, in the SQLite file
// "chat_<user id>" under Library. Every statement runs on the database queue, so it may be
// called from any thread. Until setupWithUserId every operation finds no database and gives
// the empty answer (no page, no message, no rooms, 0, NO).
class CDStorage {
public:
    static std::shared_ptr<CDStorage> sharedInstance();
    // Drops the shared instance: the next sharedInstance is a new store without a database.
    static void close();

    std::shared_ptr<sqlite::DatabaseQueue> dbQueue() const;

    std::string dbPathWithUserId(const std::string& userId) const;
    // Opens the user's file (replacing the queue held before) and creates the tables.
    void setupWithUserId(const std::string& userId);

    // The newest `limit` messages of the conversation sent before `maxTime` (ms), oldest first.
    std::optional<std::vector<backend::TypedMessagePtr>> getMsgsWithConvid(const std::string& convid, int64_t maxTime,
                                                                            int64_t limit);
    // The newest `limit` messages of the conversation, whatever their time, oldest first.
    // Messages of the same time keep the order they were stored in. Nothing when the store
    // cannot be read.
    std::optional<std::vector<backend::TypedMessagePtr>> getNewestMsgsWithConvid(const std::string& convid,
                                                                                  int64_t limit);
    // The `limit` messages stored just before the given one (by time, then by storing order),
    // oldest first: paging on from the oldest message shown skips none of the same time. An
    // id that is not stored for the conversation gives the messages before `time`. Nothing when
    // the store cannot be read.
    std::optional<std::vector<backend::TypedMessagePtr>> getMsgsWithConvid(const std::string& convid, int64_t time,
                                                                            const std::string& msgId, int64_t limit);
    backend::TypedMessagePtr getMsgByMsgId(const std::string& msgId);
    // Whether a message of that id is stored (NO without a database).
    bool hasMsgWithMsgId(const std::string& msgId);
    bool updateMsg(const backend::TypedMessage& msg, const std::string& msgId);
    // After a successful resend: the row of the temporary id takes the message's archive,
    // send time and id.
    bool updateFailedMsg(const backend::TypedMessage& msg, const std::string& tmpId);
    bool updateStatus(int status, const std::string& msgId);
    // The new row id, or 0 when nothing was inserted (an id already stored, no database).
    int64_t insertMsg(const backend::TypedMessage& msg);
    void deleteMsgsByConvid(const std::string& convid);

    // Rooms by their newest message, newest first; rooms without messages last.
    std::vector<CDRoomPtr> getRooms();
    int64_t countUnread();
    void insertRoomWithConvid(const std::string& convid);
    void deleteRoomByConvid(const std::string& convid);
    void incrementUnreadWithConvid(const std::string& convid);
    void clearUnreadWithConvid(const std::string& convid);

    // Row readers; a row whose object cannot be read yields no message.
    std::vector<backend::TypedMessagePtr> getMsgsByResultSet(sqlite::ResultSet& rs);
    backend::TypedMessagePtr getMsgByResultSet(sqlite::ResultSet& rs);
    CDRoomPtr getRoomByResultSet(sqlite::ResultSet& rs);

    static std::string strOfInt64(int64_t value);
    static int64_t int64OfStr(const std::string& text);
    template <class T>
    static std::vector<T> reverseArray(const std::vector<T>& items) {
        return std::vector<T>(items.rbegin(), items.rend());
    }

private:
    // Runs `work` on the database queue and answers what it answers; without a database the
    // empty answer `absent`.
    template <class T, class Work>
    T inStore(T absent, Work&& work) {
        auto queue = dbQueue();
        if (!queue) return absent;
        T answer = std::move(absent);
        queue->inDatabase([&](sqlite::Database& db) { answer = work(db); });
        return answer;
    }
    // One statement on a conversation's rows, where there is a database.
    void updateWithConvid(const char* sql, const std::string& convid);

    mutable std::mutex queueMutex_;
    std::shared_ptr<sqlite::DatabaseQueue> dbQueue_;
};
