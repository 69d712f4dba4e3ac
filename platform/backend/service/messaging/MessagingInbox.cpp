#include "platform/backend/service/messaging/MessagingInbox.h"

#include <algorithm>
#include <climits>

#include "platform/backend/protocol/JsonBytes.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/Database.h"

namespace backend {

namespace {

const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS im_pending (seq INTEGER PRIMARY KEY AUTOINCREMENT, clientId TEXT NOT NULL, type TEXT NOT NULL, messageId TEXT NOT NULL, deliveredAt INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS im_pending_client ON im_pending (clientId, seq);
CREATE TABLE IF NOT EXISTS im_pending_sizes (clientId TEXT PRIMARY KEY, events INTEGER NOT NULL, last INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS im_missed (clientId TEXT NOT NULL, convId TEXT NOT NULL, since INTEGER NOT NULL, lastId TEXT, PRIMARY KEY (clientId, convId));
)SQL";

Json messageFrom(Statement& st, int first) {
    return Json{{"id", st.columnText(first)},          {"conv", st.columnText(first + 1)},
                {"from", st.columnText(first + 2)},    {"content", st.columnText(first + 3)},
                {"timestamp", st.columnInt(first + 4)}, {"receipt", st.columnInt(first + 5) != 0}};
}

// An older event named its conversation, or carried a copy of it.
std::string conversationOf(const Json& event) {
    const Json& conv = event.contains("conv") ? event["conv"] : event["message"].value("conv", Json());
    if (conv.is_string()) return conv.get<std::string>();
    return conv.is_object() ? conv.value("objectId", "") : std::string();
}

SqlValue optionalText(const std::optional<std::string>& text) { return text ? SqlValue(*text) : SqlValue(nullptr); }

}  // namespace

fnd::Error MessagingInbox::storeError() const { return fnd::Error(errc::kInternal, kBackendErrorDomain, db_.lastError()); }

fnd::MaybeError MessagingInbox::createSchema() {
    if (auto e = db_.exec(kSchema)) return e;
    return bringOlderStore();
}

// An older store numbered no client's events, named no let-go message, and may still hold
// whole events in a table of their own: those become numbered events before any kept since
// (their messages stored when the store lacks them), in their order.
fnd::MaybeError MessagingInbox::bringOlderStore() {
    auto hasColumn = [&](const char* table, const char* column) {
        auto st = db_.prepare("SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
        st.bindAll({std::string(table), std::string(column)});
        return st.step();
    };
    if (!hasColumn("im_pending_sizes", "last")) {
        if (auto e = db_.exec("ALTER TABLE im_pending_sizes ADD COLUMN last INTEGER NOT NULL DEFAULT 0")) return e;
        if (auto e = db_.exec("UPDATE im_pending_sizes SET last = coalesce((SELECT max(seq) FROM im_pending p WHERE "
                              "p.clientId = im_pending_sizes.clientId), 0)"))
            return e;
    }
    if (!hasColumn("im_missed", "lastId"))
        if (auto e = db_.exec("ALTER TABLE im_missed ADD COLUMN lastId TEXT")) return e;
    {
        auto st = db_.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'im_inbox'");
        if (!st.step()) return std::nullopt;
    }
    Transaction tx(db_);
    struct Whole {
        std::string clientId;
        Json event;
    };
    std::vector<Whole> rows;
    {
        auto st = db_.prepare("SELECT clientId, event FROM im_inbox ORDER BY seq");
        while (st.step()) {
            Json event = Json::parse(st.columnText(1), nullptr, false);
            // One that does not read back could never have been delivered.
            if (event.is_object() && event.contains("message") && event["message"].is_object() &&
                event["message"].value("id", "") != "")
                rows.push_back({st.columnText(0), std::move(event)});
        }
        if (st.failed()) return storeError();
    }
    int64_t seq = 1;
    {
        auto st = db_.prepare("SELECT coalesce(min(seq), 1) FROM im_pending");
        if (!st.step()) return storeError();
        seq = st.columnInt(0) - int64_t(rows.size());
    }
    for (const auto& [clientId, event] : rows) {
        const Json& m = event["message"];
        if (auto e = db_.exec("INSERT OR IGNORE INTO im_messages (id, convId, fromId, content, timestamp, receipt) "
                              "VALUES (?, ?, ?, ?, ?, ?)",
                              {m.value("id", ""), conversationOf(event), m.value("from", ""), m.value("content", ""),
                               m.value("timestamp", int64_t(0)), int64_t(m.value("receipt", false))}))
            return e;
        if (auto e = db_.exec("INSERT INTO im_pending (seq, clientId, type, messageId, deliveredAt) VALUES (?, ?, ?, ?, ?)",
                              {seq, clientId, event.value("type", "message"), m.value("id", ""),
                               event.value("deliveredAt", int64_t(0))}))
            return e;
        if (auto e = db_.exec("INSERT INTO im_pending_sizes (clientId, events, last) VALUES (?, 1, ?) ON CONFLICT "
                              "(clientId) DO UPDATE SET events = events + 1, last = max(last, excluded.last)",
                              {clientId, seq}))
            return e;
        ++seq;
    }
    if (auto e = db_.exec("DROP TABLE im_inbox")) return e;
    return tx.commit();
}

fnd::MaybeError MessagingInbox::queue(const std::string& clientId, const std::string& type, const std::string& messageId,
                                      int64_t deliveredAt, int64_t bound, Numbered& numbered) {
    int64_t events = 0;
    numbered.prev = 0;
    {
        auto st = db_.prepare("SELECT events, last FROM im_pending_sizes WHERE clientId = ?");
        st.bindAll({clientId});
        if (st.step()) {
            events = st.columnInt(0);
            numbered.prev = st.columnInt(1);
        }
        if (st.failed()) return storeError();
    }
    {
        auto st = db_.prepare("INSERT INTO im_pending (clientId, type, messageId, deliveredAt) VALUES (?, ?, ?, ?) RETURNING seq");
        st.bindAll({clientId, type, messageId, deliveredAt});
        if (!st.step()) return storeError();
        numbered.seq = st.columnInt(0);
    }
    if (auto e = db_.exec("INSERT INTO im_pending_sizes (clientId, events, last) VALUES (?, 1, ?) ON CONFLICT (clientId) "
                          "DO UPDATE SET events = events + 1, last = excluded.last",
                          {clientId, numbered.seq}))
        return e;
    return events + 1 > bound ? letOldestGo(clientId) : std::nullopt;
}

fnd::MaybeError MessagingInbox::letOldestGo(const std::string& clientId) {
    int64_t seq = 0;
    std::string type, messageId, convId;
    int64_t since = 0;
    {
        auto st = db_.prepare(
            "SELECT p.seq, p.type, p.messageId, m.convId, m.timestamp FROM im_pending p LEFT JOIN im_messages m ON "
            "m.id = p.messageId WHERE p.clientId = ? ORDER BY p.seq LIMIT 1");
        st.bindAll({clientId});
        if (!st.step()) return storeError();
        seq = st.columnInt(0);
        type = st.columnText(1);
        messageId = st.columnText(2);
        convId = st.columnIsNull(3) ? std::string() : st.columnText(3);
        since = st.columnInt(4);
    }
    if (auto e = db_.exec("DELETE FROM im_pending WHERE seq = ?", {seq})) return e;
    if (auto e = db_.exec("UPDATE im_pending_sizes SET events = events - 1 WHERE clientId = ?", {clientId})) return e;
    // A receipt is about the client's own message, which no read-back brings.
    if (convId.empty() || type != "message") return std::nullopt;
    // Let go oldest first: each is the newest of its conversation let go so far.
    return db_.exec("INSERT INTO im_missed (clientId, convId, since, lastId) VALUES (?, ?, ?, ?) ON CONFLICT "
                    "(clientId, convId) DO UPDATE SET since = min(since, excluded.since), lastId = excluded.lastId",
                    {clientId, convId, since, messageId});
}

fnd::MaybeError MessagingInbox::acknowledge(const std::string& clientId, std::optional<int64_t> upTo,
                                            const std::vector<ReadBack>& read) {
    if (upTo) {
        if (auto e = db_.exec("DELETE FROM im_pending WHERE clientId = ? AND seq <= ?", {clientId, *upTo})) return e;
        if (const int64_t gone = db_.changes(); gone > 0)
            if (auto e = db_.exec("UPDATE im_pending_sizes SET events = max(0, events - ?) WHERE clientId = ?",
                                  {gone, clientId}))
                return e;
    }
    for (const auto& r : read) {
        if (auto e = db_.exec("DELETE FROM im_missed WHERE clientId = ? AND convId = ? AND lastId IS ?",
                              {clientId, r.convId, optionalText(r.through)}))
            return e;
        if (db_.changes() > 0 || !r.through) continue;
        // More of it was let go since the page was read: what is left starts at the one read.
        if (auto e = db_.exec("UPDATE im_missed SET since = max(since, coalesce((SELECT timestamp FROM im_messages WHERE "
                              "id = ?), since)) WHERE clientId = ? AND convId = ?",
                              {*r.through, clientId, r.convId}))
            return e;
    }
    return std::nullopt;
}

fnd::MaybeError MessagingInbox::readBack(const std::string& clientId, const std::string& convId, int64_t since,
                                         const std::optional<std::string>& through, const PageBounds& bounds,
                                         Json& entry) {
    int64_t untilTimestamp = INT64_MAX, untilSeq = INT64_MAX;
    if (through) {
        auto st = db_.prepare("SELECT timestamp, seq FROM im_messages WHERE id = ? AND convId = ?");
        st.bindAll({*through, convId});
        if (st.step()) {
            untilTimestamp = st.columnInt(0);
            untilSeq = st.columnInt(1);
        }
        if (st.failed()) return storeError();
    }
    std::vector<Json> newestFirst;
    bool older = false;
    size_t bytes = 0;
    auto st = db_.prepare(
        "SELECT id, convId, fromId, content, timestamp, receipt FROM im_messages WHERE convId = ? AND timestamp >= ? AND "
        "(timestamp, seq) <= (?, ?) AND fromId != ? ORDER BY timestamp DESC, seq DESC LIMIT ?");
    st.bindAll({convId, since, untilTimestamp, untilSeq, clientId, bounds.readBack + 1});
    while (st.step()) {
        Json m = messageFrom(st, 0);
        const size_t size = writtenBytes(m) + 1;
        if (int64_t(newestFirst.size()) >= bounds.readBack ||
            (!newestFirst.empty() && bounds.bytes > 0 && bytes + size > size_t(bounds.bytes))) {
            older = true;
            break;
        }
        bytes += size;
        newestFirst.push_back(std::move(m));
    }
    if (st.failed()) return storeError();
    Json messages = Json::array();
    for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) messages.push_back(std::move(*it));
    entry["messages"] = std::move(messages);
    if (older) entry["older"] = true;
    return std::nullopt;
}

Result<MessagingInbox::Page> MessagingInbox::page(const std::string& clientId, std::optional<int64_t> after,
                                                  const PageBounds& bounds, const std::function<bool(const Json&)>& take) {
    Result<Page> out;
    Page& page = out.value;
    auto failed = [&](fnd::Error e) {
        out.error = std::move(e);
        return out;
    };
    // Read first: events numbered up to it were committed before it, the later ones come after.
    {
        auto st = db_.prepare("SELECT last FROM im_pending_sizes WHERE clientId = ?");
        st.bindAll({clientId});
        if (st.step()) page.through = st.columnInt(0);
        if (st.failed()) return failed(storeError());
    }
    // What was let go is older than what is kept: read back first.
    struct Missed {
        std::string convId;
        int64_t since;
        std::optional<std::string> through;
    };
    std::vector<Missed> missed;
    {
        auto st = db_.prepare("SELECT convId, since, lastId FROM im_missed WHERE clientId = ? ORDER BY convId LIMIT ?");
        st.bindAll({clientId, bounds.events});
        while (st.step())
            missed.push_back({st.columnText(0), st.columnInt(1),
                              st.columnIsNull(2) ? std::nullopt : std::optional<std::string>(st.columnText(2))});
        if (st.failed()) return failed(storeError());
    }
    for (const auto& m : missed) {
        Json entry{{"conv", m.convId}, {"since", m.since}, {"through", m.through ? Json(*m.through) : Json(nullptr)}};
        if (auto e = readBack(clientId, m.convId, m.since, m.through, bounds, entry)) return failed(*e);
        if (!take(entry)) {
            page.more = true;
            return out;
        }
        page.missed.push_back(std::move(entry));
    }
    if (int64_t(missed.size()) >= bounds.events) {
        page.more = true;
        return out;
    }
    auto st = db_.prepare(
        "SELECT p.seq, p.type, p.deliveredAt, m.id, m.convId, m.fromId, m.content, m.timestamp, m.receipt "
        "FROM im_pending p JOIN im_messages m ON m.id = p.messageId WHERE p.clientId = ? AND p.seq > ? AND p.seq <= ? "
        "ORDER BY p.seq LIMIT ?");
    const int64_t room = bounds.events - int64_t(missed.size());
    st.bindAll({clientId, after.value_or(INT64_MIN), page.through, room + 1});
    while (st.step()) {
        if (int64_t(page.events.size()) >= room) {
            page.more = true;
            break;
        }
        Json event{{"type", st.columnText(1)}, {"message", messageFrom(st, 3)}, {"conv", st.columnText(4)},
                   {"seq", st.columnInt(0)}};
        if (event["type"] == "receipt") event["deliveredAt"] = st.columnInt(2);
        if (!take(event)) {
            page.more = true;
            break;
        }
        page.events.push_back(std::move(event));
    }
    if (st.failed()) return failed(storeError());
    return out;
}

}  // namespace backend
