/*
 * Keeps conversations, their members and their messages in three SQL tables and turns rows into
 * the JSON the service passes around. A conversation is put together from two tables: its own row,
 * then its member rows in position order, and both listing and searching find ids first and load
 * each conversation that way. Messages are paged by walking an index backwards from a given place.
 * Only the database handle is shared between calls, and createSchema has to run before the other
 * methods can find their tables.
 */
#include "platform/backend/service/messaging/MessagingStore.h"

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/messaging/ConversationFilter.h"

namespace backend {

namespace {

// AUTOINCREMENT keeps a seq from being reused after a delete, so it can break ties between equal
// timestamps. The last index has the columns of the history page's condition and order, so a
// change to one needs the other. IF NOT EXISTS leaves an existing table as it is: a column added
// here does not reach an older store.
const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS im_conversations (id TEXT PRIMARY KEY, name TEXT, creator TEXT NOT NULL, attrs TEXT NOT NULL, createdAt REAL NOT NULL, updatedAt REAL NOT NULL);
CREATE TABLE IF NOT EXISTS im_members (convId TEXT NOT NULL, memberId TEXT NOT NULL, position INTEGER NOT NULL, PRIMARY KEY (convId, memberId));
CREATE INDEX IF NOT EXISTS im_members_member ON im_members (memberId);
CREATE TABLE IF NOT EXISTS im_messages (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT UNIQUE NOT NULL, convId TEXT NOT NULL, fromId TEXT NOT NULL, content TEXT NOT NULL, timestamp INTEGER NOT NULL, receipt INTEGER NOT NULL, deliveredAt INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS im_messages_conv_time ON im_messages (convId, timestamp, seq);
)SQL";

Json parsedOr(const std::string& text, Json fallback) {
    // The false turns exceptions off: text that does not parse comes back as a discarded value,
    // which the next line replaces with the fallback.
    Json json = Json::parse(text, nullptr, false);
    return json.is_discarded() ? fallback : json;
}

// Reads columns by number, so kHistoryPage and the SELECT in message() must both keep this column
// order.
Json messageFrom(Statement& st) {
    return Json{{"id", st.columnText(0)},      {"conv", st.columnText(1)},        {"from", st.columnText(2)},
                {"content", st.columnText(3)}, {"timestamp", st.columnInt(4)},    {"receipt", st.columnInt(5) != 0}};
}

}  // namespace

// One row-value bound: the walk down (convId, timestamp, seq) starts at the given place, where
// the same condition spelled with OR gave no range and read the conversation from its newest.
const char* const MessagingStore::kHistoryPage =
    "SELECT id, convId, fromId, content, timestamp, receipt FROM im_messages WHERE convId = ? AND "
    "(timestamp, seq) < (?, ?) ORDER BY timestamp DESC, seq DESC LIMIT ?";

fnd::MaybeError MessagingStore::createSchema() { return db_.exec(kSchema); }

fnd::MaybeError MessagingStore::insertConversation(const Json& c) {
    SqlValue name = c["name"].is_string() ? SqlValue(c["name"].get<std::string>()) : SqlValue(nullptr);
    if (auto e = db_.exec("INSERT INTO im_conversations (id, name, creator, attrs, createdAt, updatedAt) VALUES (?, ?, ?, ?, ?, ?)",
                          {c["objectId"].get<std::string>(), name, c["c"].get<std::string>(), c["attr"].dump(),
                           c["createdAt"].get<double>(), c["updatedAt"].get<double>()}))
        return e;
    int64_t position = 0;
    for (const auto& member : c["m"]) {
        // A member named twice keeps the first position, as the primary key makes the second
        // insert a no-op. The counter still moves on: a, a, b are stored as a at 0 and b at 2,
        // which leaves a gap but keeps the order.
        if (auto e = db_.exec("INSERT OR IGNORE INTO im_members (convId, memberId, position) VALUES (?, ?, ?)",
                              {c["objectId"].get<std::string>(), member.get<std::string>(), position++}))
            return e;
    }
    return std::nullopt;
}

std::optional<Json> MessagingStore::conversation(const std::string& id) {
    Json c;
    {
        auto st = db_.prepare("SELECT id, name, creator, attrs, createdAt, updatedAt FROM im_conversations WHERE id = ?");
        st.bindAll({id});
        if (!st.step()) return std::nullopt;
        c = Json{{"objectId", st.columnText(0)},
                 {"name", st.columnIsNull(1) ? Json(nullptr) : Json(st.columnText(1))},
                 {"m", Json::array()},
                 {"attr", parsedOr(st.columnText(3), Json::object())},
                 {"c", st.columnText(2)},
                 {"createdAt", st.columnDouble(4)},
                 {"updatedAt", st.columnDouble(5)}};
    }
    for (auto& member : members(id)) c["m"].push_back(std::move(member));
    return c;
}

std::vector<std::string> MessagingStore::members(const std::string& convId) {
    std::vector<std::string> out;
    auto st = db_.prepare("SELECT memberId FROM im_members WHERE convId = ? ORDER BY position");
    st.bindAll({convId});
    while (st.step()) out.push_back(st.columnText(0));
    return out;
}

std::vector<Json> MessagingStore::conversationsOf(const std::string& member) {
    std::vector<std::string> ids;
    {
        auto st = db_.prepare(
            "SELECT c.id FROM im_members m JOIN im_conversations c ON c.id = m.convId WHERE m.memberId = ? "
            "ORDER BY c.createdAt, c.rowid");
        st.bindAll({member});
        while (st.step()) ids.push_back(st.columnText(0));
    }
    std::vector<Json> out;
    for (const auto& id : ids)
        if (auto c = conversation(id)) out.push_back(std::move(*c));
    return out;
}

fnd::MaybeError MessagingStore::findConversations(const std::string& member, const ConversationFilter& filter,
                                                  int64_t limit, const std::function<bool(Json)>& take) {
    // The member's placeholder stands before the filter's conditions in the statement, so its
    // value must be first in the list.
    std::vector<SqlValue> params{member};
    const std::string conditions = filter.sql(params);
    // Only ids are sorted; each conversation is read once it is next.
    auto st = db_.prepare(
        "SELECT c.id FROM im_conversations c WHERE c.id IN (SELECT convId FROM im_members WHERE memberId = ?) AND " +
        conditions + " ORDER BY (SELECT count(*) FROM im_members n WHERE n.convId = c.id), c.createdAt, c.rowid");
    // The statement's text depends on the filter; without this check one that could not be
    // prepared would look like a search with no matches.
    if (!st.valid()) return fnd::Error(errc::kInternal, kBackendErrorDomain, db_.lastError());
    st.bindAll(params);
    int64_t taken = 0;
    // The limit is tested before stepping, so no further row is read once enough were taken.
    while (taken < limit && st.step()) {
        auto c = conversation(st.columnText(0));
        // The filter is asked again on the loaded conversation, and one it turns down does not
        // count: with limit 1 and the first row turned down, the second can still be taken.
        if (!c || !filter.matches(*c)) continue;
        if (!take(std::move(*c))) break;
        ++taken;
    }
    // step() answers false at the end of the rows and on an error alike; this tells the two apart.
    if (st.failed()) return fnd::Error(errc::kInternal, kBackendErrorDomain, db_.lastError());
    return std::nullopt;
}

// Writes the name, attributes and update time only; members, creator and creation time stay as
// inserted. An unknown id matches no row, which SQL does not treat as an error.
fnd::MaybeError MessagingStore::updateConversation(const Json& c) {
    SqlValue name = c["name"].is_string() ? SqlValue(c["name"].get<std::string>()) : SqlValue(nullptr);
    return db_.exec("UPDATE im_conversations SET name = ?, attrs = ?, updatedAt = ? WHERE id = ?",
                    {name, c["attr"].dump(), c["updatedAt"].get<double>(), c["objectId"].get<std::string>()});
}

bool MessagingStore::isMember(const std::string& convId, const std::string& member) {
    auto st = db_.prepare("SELECT 1 FROM im_members WHERE convId = ? AND memberId = ?");
    st.bindAll({convId, member});
    return st.step();
}

fnd::MaybeError MessagingStore::insertMessage(const Json& m) {
    // The table supplies seq, and deliveredAt starts at its default 0, which markDelivered relies
    // on. A repeated id breaks the UNIQUE constraint.
    return db_.exec("INSERT INTO im_messages (id, convId, fromId, content, timestamp, receipt) VALUES (?, ?, ?, ?, ?, ?)",
                    {m["id"].get<std::string>(), m["conv"].get<std::string>(), m["from"].get<std::string>(),
                     m["content"].get<std::string>(), m["timestamp"].get<int64_t>(), int64_t(m["receipt"].get<bool>())});
}

std::optional<Json> MessagingStore::message(const std::string& id) {
    auto st = db_.prepare("SELECT id, convId, fromId, content, timestamp, receipt FROM im_messages WHERE id = ?");
    st.bindAll({id});
    if (!st.step()) return std::nullopt;
    return messageFrom(st);
}

std::vector<Json> MessagingStore::history(const std::string& convId, int64_t beforeTimestamp, const std::string& beforeId,
                                          int64_t limit) {
    std::vector<Json> newestFirst;
    historyNewestFirst(convId, beforeTimestamp, beforeId, limit, [&](Json m) {
        newestFirst.push_back(std::move(m));
        return true;
    });
    // The query has to run newest first for its LIMIT to keep the messages nearest the given
    // place; turning the page round here gives reading order.
    return std::vector<Json>(newestFirst.rbegin(), newestFirst.rend());
}

void MessagingStore::historyNewestFirst(const std::string& convId, int64_t beforeTimestamp, const std::string& beforeId,
                                        int64_t limit, const std::function<bool(Json)>& take) {
    // With no beforeId, or one not found in this conversation, the largest seq stands in, so
    // messages at exactly beforeTimestamp are included. With a beforeId whose seq is 7 and
    // timestamp 100, the message (100, 6) is in the page while (100, 7) and (100, 8) are not.
    int64_t beforeSeq = INT64_MAX;
    if (!beforeId.empty()) {
        auto st = db_.prepare("SELECT seq FROM im_messages WHERE id = ? AND convId = ?");
        st.bindAll({beforeId, convId});
        if (st.step()) beforeSeq = st.columnInt(0);
    }
    auto st = db_.prepare(kHistoryPage);
    st.bindAll({convId, beforeTimestamp, beforeSeq, limit});
    while (st.step())
        if (!take(messageFrom(st))) break;
}

Result<bool> MessagingStore::markDelivered(const std::string& id, int64_t at) {
    // The deliveredAt = 0 condition lets only the first mark through: marked at 1000 and again at
    // 2000, the row keeps 1000 and the second call answers false, as does an unknown id. `at` must
    // not be 0, or the message still counts as undelivered.
    if (auto e = db_.exec("UPDATE im_messages SET deliveredAt = ? WHERE id = ? AND deliveredAt = 0", {at, id})) return {false, e};
    // The count belongs to the latest statement, so no other write may come between the update and
    // this line.
    return {db_.changes() > 0, std::nullopt};
}

}  // namespace backend
