/*
 * Keeps each client's events as numbered rows that point at stored messages, together with a
 * position per installation saying how far that installation has got. queue() adds an event and,
 * past the bound, letOldestGo() turns the oldest one into a note of what each installation behind
 * it still has to read back. page() reads those notes first, filling them from the message table,
 * and then the events after the installation's position. acknowledge() moves the position and
 * shortens or removes the notes, and trim() deletes the events that all positions have passed.
 * enter() has to come before acknowledge(), whose update of the position otherwise matches no row.
 */
#include "platform/backend/service/messaging/MessagingInbox.h"

#include <algorithm>
#include <climits>

#include "platform/backend/protocol/JsonBytes.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/store/Database.h"

namespace backend {

namespace {

// AUTOINCREMENT matters: SQLite then does not hand out the number of a deleted event again, so a
// position compared with seq stays valid after events go. The numbers are shared by all clients,
// so one client's numbers rise but have gaps. im_pending_sizes.last outlives the events
// themselves, which is how the newest number is still known once the inbox is empty.
const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS im_pending (seq INTEGER PRIMARY KEY AUTOINCREMENT, clientId TEXT NOT NULL, type TEXT NOT NULL, messageId TEXT NOT NULL, deliveredAt INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS im_pending_client ON im_pending (clientId, seq);
CREATE TABLE IF NOT EXISTS im_pending_sizes (clientId TEXT PRIMARY KEY, events INTEGER NOT NULL, last INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS im_places (clientId TEXT NOT NULL, installationId TEXT NOT NULL, position INTEGER NOT NULL, seen INTEGER NOT NULL, PRIMARY KEY (clientId, installationId));
CREATE INDEX IF NOT EXISTS im_places_installation ON im_places (installationId);
)SQL";

// What a place missed, per conversation and kind: "message" (others' messages, by time) or
// "receipt" (receipts of its own, by the time they were delivered); from (since, fromSeq)
// through the message lastId. Places of no installation ('') are the user's first one's.
const char* kMissed =
    "CREATE TABLE IF NOT EXISTS im_missed (clientId TEXT NOT NULL, installationId TEXT NOT NULL DEFAULT '', convId TEXT "
    "NOT NULL, kind TEXT NOT NULL DEFAULT 'message', since INTEGER NOT NULL, fromSeq INTEGER NOT NULL DEFAULT 0, lastId "
    "TEXT, PRIMARY KEY (clientId, installationId, convId, kind))";

// Reads six neighbouring columns in a fixed order: id, convId, fromId, content, timestamp,
// receipt. A query that uses it must select them in that order, starting at `first`; page() starts
// at 3, readBack() at 0.
Json messageFrom(Statement& st, int first) {
    return Json{{"id", st.columnText(first)},          {"conv", st.columnText(first + 1)},
                {"from", st.columnText(first + 2)},    {"content", st.columnText(first + 3)},
                {"timestamp", st.columnInt(first + 4)}, {"receipt", st.columnInt(first + 5) != 0}};
}

// An older event named its conversation, or carried a copy of it.
std::string conversationOf(const Json& event) {
    // The event must hold a "message" object when it has no "conv"; bringOlderStore() keeps only
    // rows that do. A "conv" that is neither text nor an object gives an empty id.
    const Json& conv = event.contains("conv") ? event["conv"] : event["message"].value("conv", Json());
    if (conv.is_string()) return conv.get<std::string>();
    return conv.is_object() ? conv.value("objectId", "") : std::string();
}

// A message's place in the order its read-back walks: (time, seq).
struct Mark {
    // The defaults sort after any real message, so a mark left unset works as an open upper end.
    int64_t at = INT64_MAX;
    int64_t seq = INT64_MAX;
    // The seq breaks ties of time: (1000, 7) < (1000, 8) < (1001, 2). The row-value comparisons in
    // the SQL below order the same way, and the two must agree or a read-back would skip or repeat
    // messages.
    bool operator<(const Mark& o) const { return at != o.at ? at < o.at : seq < o.seq; }
};

}  // namespace

// The text is the connection's last error at the time of the call, so call it right where a
// statement failed, before another one runs.
fnd::Error MessagingInbox::storeError() const { return fnd::Error(errc::kInternal, kBackendErrorDomain, db_.lastError()); }

// The order counts: kSchema leaves existing tables as they are, bringOlderStore() then converts
// those of an older shape, and kMissed last makes im_missed where the conversion had none to
// rebuild. im_messages must already be there, since the conversion may insert into it.
fnd::MaybeError MessagingInbox::createSchema() {
    if (auto e = db_.exec(kSchema)) return e;
    if (auto e = bringOlderStore()) return e;
    return db_.exec(kMissed);
}

// An older store numbered no client's events, named no let-go message, and may still hold
// whole events in a table of their own: those become numbered events before any kept since
// (their messages stored when the store lacks them), in their order.
fnd::MaybeError MessagingInbox::bringOlderStore() {
    // Each step below first looks at the shape it finds, so running this again on a converted
    // store changes nothing.
    auto hasColumn = [&](const char* table, const char* column) {
        auto st = db_.prepare("SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
        st.bindAll({std::string(table), std::string(column)});
        return st.step();
    };
    if (!hasColumn("im_pending_sizes", "last")) {
        if (auto e = db_.exec("ALTER TABLE im_pending_sizes ADD COLUMN last INTEGER NOT NULL DEFAULT 0")) return e;
        // Without this, clients with kept events would have a newest number of 0, and
        // acknowledge() would refuse each real event number as never sent.
        if (auto e = db_.exec("UPDATE im_pending_sizes SET last = coalesce((SELECT max(seq) FROM im_pending p WHERE "
                              "p.clientId = im_pending_sizes.clientId), 0)"))
            return e;
    }
    auto hasTable = [&](const char* table) {
        auto st = db_.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
        st.bindAll({std::string(table)});
        return st.step();
    };
    // What an older store let go was noted per user: it becomes her first installation's.
    if (hasTable("im_missed") && !hasColumn("im_missed", "installationId")) {
        // The rename, copy and drop belong in one transaction: stopped half way, the notes would
        // sit in im_missed_before, where nothing looks for them.
        Transaction tx(db_);
        // The oldest shape has no lastId. Adding it as NULL lets the one copy statement below
        // serve both shapes, and a NULL lastId later means a read-back with no known end.
        if (!hasColumn("im_missed", "lastId"))
            if (auto e = db_.exec("ALTER TABLE im_missed ADD COLUMN lastId TEXT")) return e;
        if (auto e = db_.exec("ALTER TABLE im_missed RENAME TO im_missed_before")) return e;
        // The old table has to be renamed first, or IF NOT EXISTS would find it and leave the old
        // shape in place.
        if (auto e = db_.exec(kMissed)) return e;
        // A fromSeq of 0 starts at the first message with the time `since`, as the old notes knew
        // no position within one time.
        if (auto e = db_.exec("INSERT INTO im_missed (clientId, installationId, convId, kind, since, fromSeq, lastId) "
                              "SELECT clientId, '', convId, 'message', since, 0, lastId FROM im_missed_before"))
            return e;
        if (auto e = db_.exec("DROP TABLE im_missed_before")) return e;
        if (auto e = tx.commit()) return e;
    }
    if (!hasTable("im_inbox")) return std::nullopt;
    Transaction tx(db_);
    struct Whole {
        std::string clientId;
        Json event;
    };
    // The rows are all read before anything is written, and the statement ends with its block:
    // SQLite refuses to drop im_inbox while a query on it is still open.
    std::vector<Whole> rows;
    {
        auto st = db_.prepare("SELECT clientId, event FROM im_inbox ORDER BY seq");
        while (st.step()) {
            // With exceptions turned off, text that does not parse gives a discarded value, which
            // fails is_object() below and is skipped.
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
        // Leaves just enough numbers below the oldest kept event: with 3 rows and a lowest seq of
        // 10 they become 7, 8 and 9. With nothing kept they become -2, -1 and 0, so event numbers
        // can be zero or negative.
        seq = st.columnInt(0) - int64_t(rows.size());
    }
    for (const auto& [clientId, event] : rows) {
        const Json& m = event["message"];
        // OR IGNORE keeps a message that is already stored as it is; the copy inside the event
        // does not overwrite it.
        if (auto e = db_.exec("INSERT OR IGNORE INTO im_messages (id, convId, fromId, content, timestamp, receipt) "
                              "VALUES (?, ?, ?, ?, ?, ?)",
                              {m.value("id", ""), conversationOf(event), m.value("from", ""), m.value("content", ""),
                               m.value("timestamp", int64_t(0)), int64_t(m.value("receipt", false))}))
            return e;
        if (auto e = db_.exec("INSERT INTO im_pending (seq, clientId, type, messageId, deliveredAt) VALUES (?, ?, ?, ?, ?)",
                              {seq, clientId, event.value("type", "message"), m.value("id", ""),
                               event.value("deliveredAt", int64_t(0))}))
            return e;
        // Uses max() where queue() simply sets the number, because these events are numbered below
        // those already kept and must not pull `last` back.
        if (auto e = db_.exec("INSERT INTO im_pending_sizes (clientId, events, last) VALUES (?, 1, ?) ON CONFLICT "
                              "(clientId) DO UPDATE SET events = events + 1, last = max(last, excluded.last)",
                              {clientId, seq}))
            return e;
        ++seq;
    }
    if (auto e = db_.exec("DROP TABLE im_inbox")) return e;
    return tx.commit();
}

// Adds one event and gives back its number along with the number of the client's event before it
// (0 when there was none). The insert, the count and a possible letting go are separate
// statements, so the caller needs one transaction around them for the count to match the rows.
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
    // One event at most goes per call. With a bound of 3, the fourth event pushes out the first
    // and the count is 3 again; a client holding 10 events under a bound of 5 stays at 10 and does
    // not shrink to the bound.
    return events + 1 > bound ? letOldestGo(clientId) : std::nullopt;
}

// Removes the client's oldest event and widens the read-back notes of the installations that had
// not reached it. queue() calls this just after an insert, so finding no event at all counts as a
// store error.
fnd::MaybeError MessagingInbox::letOldestGo(const std::string& clientId) {
    int64_t seq = 0, deliveredAt = 0, timestamp = 0, messageSeq = 0;
    std::string type, messageId, convId;
    {
        // The LEFT JOIN still finds an event whose message is not stored. Its convId is then NULL,
        // and the event goes without a note, since there would be nothing to read back.
        auto st = db_.prepare(
            "SELECT p.seq, p.type, p.messageId, p.deliveredAt, m.convId, m.timestamp, m.seq FROM im_pending p LEFT JOIN "
            "im_messages m ON m.id = p.messageId WHERE p.clientId = ? ORDER BY p.seq LIMIT 1");
        st.bindAll({clientId});
        if (!st.step()) return storeError();
        seq = st.columnInt(0);
        type = st.columnText(1);
        messageId = st.columnText(2);
        deliveredAt = st.columnInt(3);
        convId = st.columnIsNull(4) ? std::string() : st.columnText(4);
        timestamp = st.columnInt(5);
        messageSeq = st.columnInt(6);
    }
    if (auto e = db_.exec("DELETE FROM im_pending WHERE seq = ?", {seq})) return e;
    if (auto e = db_.exec("UPDATE im_pending_sizes SET events = events - 1 WHERE clientId = ?", {clientId})) return e;
    if (convId.empty() || (type != "message" && type != "receipt")) return std::nullopt;
    // Each place behind it reads it back later (a user with no place yet: her first one).
    // Let go oldest first: each is the newest of its conversation let go so far.
    const std::string kind = type == "receipt" ? "receipt" : "message";
    // Receipts are read back in order of delivery and messages in order of sending, so each kind
    // starts from its own time. markOf() and readBack() make the same choice.
    const int64_t since = kind == "receipt" ? deliveredAt : timestamp;
    // The end of the range always moves to this message, while the start only moves to an earlier
    // point: a note from (1000, 5) becomes (900, 7) for a message at (900, 7) but stays for one at
    // (1200, 9). Both CASEs see the row as it was before the update, so since and fromSeq change
    // together.
    const char* upsert =
        " ON CONFLICT (clientId, installationId, convId, kind) DO UPDATE SET lastId = excluded.lastId, "
        "since = CASE WHEN (excluded.since, excluded.fromSeq) < (since, fromSeq) THEN excluded.since ELSE since END, "
        "fromSeq = CASE WHEN (excluded.since, excluded.fromSeq) < (since, fromSeq) THEN excluded.fromSeq ELSE fromSeq END";
    // One note for each installation whose position is before this event; those at or past it have
    // acknowledged it and need none.
    if (auto e = db_.exec(std::string("INSERT INTO im_missed (clientId, installationId, convId, kind, since, fromSeq, lastId) "
                                      "SELECT ?, installationId, ?, ?, ?, ?, ? FROM im_places WHERE clientId = ? AND "
                                      "position < ?") +
                              upsert,
                          {clientId, convId, kind, since, messageSeq, messageId, clientId, seq}))
        return e;
    // No change can mean that no place is behind or that there is no place at all. Only the second
    // case needs the note under '', which enter() later hands to the first installation.
    if (db_.changes() > 0) return std::nullopt;
    auto st = db_.prepare("SELECT 1 FROM im_places WHERE clientId = ?");
    st.bindAll({clientId});
    if (st.step()) return std::nullopt;
    if (st.failed()) return storeError();
    return db_.exec(std::string("INSERT INTO im_missed (clientId, installationId, convId, kind, since, fromSeq, lastId) "
                                "VALUES (?, '', ?, ?, ?, ?, ?)") +
                        upsert,
                    {clientId, convId, kind, since, messageSeq, messageId});
}

// The value tells whether the place exists: SQLite counts matched rows as changed, even when the
// time written is the same as before.
Result<bool> MessagingInbox::seen(const std::string& clientId, const std::string& installationId, int64_t now) {
    Result<bool> out;
    out.error = db_.exec("UPDATE im_places SET seen = ? WHERE clientId = ? AND installationId = ?",
                         {now, clientId, installationId});
    out.value = !out.error && db_.changes() > 0;
    return out;
}

// Makes sure the installation has a place for this user. A known place only gets its time
// refreshed. A new one costs the installation its places with other users, and may push out this
// user's idlest installations when there are more than `installations`.
fnd::MaybeError MessagingInbox::enter(const std::string& clientId, const std::string& installationId, int64_t now,
                                      int64_t installations) {
    auto known = seen(clientId, installationId, now);
    if (known.error) return known.error;
    if (known.value) return std::nullopt;
    // An installation has one messaging user: its place for anyone else goes.
    std::vector<std::string> others;
    {
        // Collected before dropping, because drop() deletes from the table this query reads.
        auto st = db_.prepare("SELECT clientId FROM im_places WHERE installationId = ?");
        st.bindAll({installationId});
        while (st.step()) others.push_back(st.columnText(0));
        if (st.failed()) return storeError();
    }
    for (const auto& other : others)
        if (auto e = drop(other, installationId)) return e;
    // A new place starts at the first event kept.
    if (auto e = db_.exec("INSERT INTO im_places (clientId, installationId, position, seen) VALUES (?, ?, coalesce((SELECT "
                          "min(seq) - 1 FROM im_pending WHERE clientId = ?), (SELECT last FROM im_pending_sizes WHERE "
                          "clientId = ?), 0), ?)",
                          {clientId, installationId, clientId, clientId, now}))
        return e;
    // Only the first installation to enter finds notes under ''; from then on letOldestGo() writes
    // them per place.
    if (auto e = db_.exec("UPDATE im_missed SET installationId = ? WHERE clientId = ? AND installationId = ''",
                          {installationId, clientId}))
        return e;
    // Runs after the insert, so the new place is counted but is itself exempt. With a limit of 3
    // and a fourth installation entering, the one seen longest ago goes, and the next round finds
    // 3 and ends. Equal times fall back to the row made first.
    for (;;) {
        std::optional<std::string> idlest;
        {
            auto st = db_.prepare(
                "SELECT installationId FROM im_places WHERE clientId = ? AND installationId != ? AND (SELECT count(*) "
                "FROM im_places WHERE clientId = ?) > ? ORDER BY seen, rowid LIMIT 1");
            st.bindAll({clientId, installationId, clientId, installations});
            if (st.step()) idlest = st.columnText(0);
            if (st.failed()) return storeError();
        }
        if (!idlest) return std::nullopt;
        if (auto e = drop(clientId, *idlest)) return e;
    }
}

// Forgets a place and its notes, then trims, since this place may have been the one holding events
// back: with positions 4 and 9, dropping the first frees the events up to 9.
fnd::MaybeError MessagingInbox::drop(const std::string& clientId, const std::string& installationId) {
    if (auto e = db_.exec("DELETE FROM im_places WHERE clientId = ? AND installationId = ?", {clientId, installationId}))
        return e;
    if (auto e = db_.exec("DELETE FROM im_missed WHERE clientId = ? AND installationId = ?", {clientId, installationId}))
        return e;
    return trim(clientId);
}

// Deletes what all of the client's installations have passed: positions 12 and 9 free the events
// up to 9. With no place left min() is NULL, the comparison matches nothing, and the events stay
// for the next installation that enters.
fnd::MaybeError MessagingInbox::trim(const std::string& clientId) {
    if (auto e = db_.exec("DELETE FROM im_pending WHERE clientId = ? AND seq <= (SELECT min(position) FROM im_places WHERE "
                          "clientId = ?)",
                          {clientId, clientId}))
        return e;
    const int64_t gone = db_.changes();
    if (gone <= 0) return std::nullopt;
    return db_.exec("UPDATE im_pending_sizes SET events = max(0, events - ?) WHERE clientId = ?", {gone, clientId});
}

// Gives 0 for a client that never had an event. The number stays after the events are trimmed, so
// an acknowledgement repeated later still passes the check in acknowledge().
Result<int64_t> MessagingInbox::newest(const std::string& clientId) {
    Result<int64_t> out{0, std::nullopt};
    auto st = db_.prepare("SELECT last FROM im_pending_sizes WHERE clientId = ?");
    st.bindAll({clientId});
    if (st.step()) out.value = st.columnInt(0);
    if (st.failed()) out.error = storeError();
    return out;
}

// Checks the number before changing anything, so a refusal leaves both the position and the
// read-backs alone. The read-backs are applied one after another and the first error ends the
// loop, so undoing earlier ones is up to the caller's transaction.
fnd::MaybeError MessagingInbox::acknowledge(const std::string& clientId, const std::string& installationId,
                                            std::optional<int64_t> upTo, const std::vector<ReadBack>& read) {
    if (upTo) {
        // A number never sent (a client's fault, an older store's number) lets nothing go.
        auto last = newest(clientId);
        if (last.error) return last.error;
        if (*upTo > last.value)
            return fnd::Error(errc::kAcknowledgementAhead, kBackendErrorDomain,
                              "acknowledged event " + std::to_string(*upTo) + " was never sent (the newest is " +
                                  std::to_string(last.value) + "): nothing was let go");
        // max() keeps a late or repeated acknowledgement from moving the place back: at position
        // 9, an upTo of 6 leaves 9.
        if (auto e = db_.exec("UPDATE im_places SET position = max(position, ?) WHERE clientId = ? AND installationId = ?",
                              {*upTo, clientId, installationId}))
            return e;
        if (db_.changes() > 0)
            if (auto e = trim(clientId)) return e;
    }
    for (const auto& r : read)
        if (auto e = readBackDone(clientId, installationId, r)) return e;
    return std::nullopt;
}

// One row of im_missed as page() loads it: where the reading back starts, and the message it ends
// with. Without a lastId the end is open.
struct MessagingInbox::Missed {
    std::string installationId;
    std::string convId;
    bool receipts = false;
    Mark from;
    std::optional<std::string> lastId;
};

namespace {

// Where a message stands in a read-back of `receipts` or of messages, when it is of `convId`.
std::optional<Mark> markOf(Database& db, const std::string& id, const std::string& convId, bool receipts, bool& failed) {
    // An id from another conversation gives no mark, just like an unknown one. `failed` tells that
    // apart from a store error, and is left as it was when a row is found, so callers start it at
    // false.
    auto st = db.prepare(receipts ? "SELECT deliveredAt, seq FROM im_messages WHERE id = ? AND convId = ?"
                                  : "SELECT timestamp, seq FROM im_messages WHERE id = ? AND convId = ?");
    st.bindAll({id, convId});
    if (st.step()) return Mark{st.columnInt(0), st.columnInt(1)};
    failed = st.failed();
    return std::nullopt;
}

}  // namespace

// Takes the client's word that a conversation was read back through one message, and either
// removes the note or moves its start. Repeating the same call does no harm, because the start
// only moves forward.
fnd::MaybeError MessagingInbox::readBackDone(const std::string& clientId, const std::string& installationId,
                                             const ReadBack& r) {
    const char* kind = r.receipts ? "receipt" : "message";
    std::optional<std::string> lastId;
    bool noted = false;
    {
        auto st = db_.prepare(
            "SELECT lastId FROM im_missed WHERE clientId = ? AND installationId = ? AND convId = ? AND kind = ?");
        st.bindAll({clientId, installationId, r.convId, std::string(kind)});
        if (st.step()) {
            noted = true;
            if (!st.columnIsNull(0)) lastId = st.columnText(0);
        }
        if (st.failed()) return storeError();
    }
    bool failed = false;
    std::optional<Mark> through;
    if (r.through) {
        through = markOf(db_, *r.through, r.convId, r.receipts, failed);
        if (failed) return storeError();
        // Only a message of the conversation read back moves its read-back.
        if (!through)
            return fnd::Error(errc::kInvalidJson, kBackendErrorDomain, "a read-back names no message of its conversation");
    }
    // Told again (its answer was lost): read already.
    if (!noted || !through) {
        // A note without a lastId is sent with a null "through", so the client has no message to
        // name; its answer without one closes the note. Where a lastId is known, an answer without
        // "through" changes nothing.
        if (noted && !lastId)
            return db_.exec("DELETE FROM im_missed WHERE clientId = ? AND installationId = ? AND convId = ? AND kind = ?",
                            {clientId, installationId, r.convId, std::string(kind)});
        return std::nullopt;
    }
    // The end is looked up afresh because letOldestGo() may have moved lastId on since the page
    // was sent. Reading through the old end then leaves a note for the newer messages.
    std::optional<Mark> last = lastId ? markOf(db_, *lastId, r.convId, r.receipts, failed) : std::nullopt;
    if (failed) return storeError();
    // Read through its last: let go. Read part way: the rest starts after the one read.
    if (lastId == r.through || (last && !(*through < *last)))
        return db_.exec("DELETE FROM im_missed WHERE clientId = ? AND installationId = ? AND convId = ? AND kind = ?",
                        {clientId, installationId, r.convId, std::string(kind)});
    // Starting at seq + 1 keeps messages of the same time: read through (1000, 7), the note starts
    // at (1000, 8), so one at (1000, 8) still comes. The last condition stops an older answer from
    // moving the start back.
    return db_.exec(
        "UPDATE im_missed SET since = ?, fromSeq = ? WHERE clientId = ? AND installationId = ? AND convId = ? AND kind = ? "
        "AND (since, fromSeq) < (?, ?)",
        {through->at, through->seq + 1, clientId, installationId, r.convId, std::string(kind), through->at,
         through->seq + 1});
}

// Fills `entry` with the messages between the note's start and its end, both included, oldest
// first. `whole` turns false when a bound stopped it, and the entry then names the last message
// given as its "through", from which readBackDone() continues.
fnd::MaybeError MessagingInbox::readBack(const std::string& clientId, const Missed& missed, const PageBounds& bounds,
                                         Json& entry, bool& whole) {
    bool failed = false;
    Mark until;
    // With no lastId, or one whose message is not stored, `until` keeps its defaults and the range
    // has no upper end.
    if (missed.lastId)
        if (auto last = markOf(db_, *missed.lastId, missed.convId, missed.receipts, failed)) until = *last;
    if (failed) return storeError();
    // Others' messages by their time; receipts of her own by the time they were delivered.
    auto st = db_.prepare(
        missed.receipts
            ? "SELECT id, convId, fromId, content, timestamp, receipt, deliveredAt FROM im_messages WHERE convId = ? AND "
              "fromId = ? AND deliveredAt > 0 AND (deliveredAt, seq) >= (?, ?) AND (deliveredAt, seq) <= (?, ?) ORDER BY "
              "deliveredAt, seq LIMIT ?"
            : "SELECT id, convId, fromId, content, timestamp, receipt, 0 FROM im_messages WHERE convId = ? AND fromId != ? "
              "AND (timestamp, seq) >= (?, ?) AND (timestamp, seq) <= (?, ?) ORDER BY timestamp, seq LIMIT ?");
    // One row more than allowed is asked for, so that meeting it shows there is more without a
    // second query.
    st.bindAll({missed.convId, clientId, missed.from.at, missed.from.seq, until.at, until.seq, bounds.readBack + 1});
    Json messages = Json::array();
    size_t bytes = 0;
    whole = true;
    while (st.step()) {
        Json m = messageFrom(st, 0);
        if (missed.receipts) m["deliveredAt"] = st.columnInt(6);
        const size_t size = writtenBytes(m) + 1;
        // The byte bound does not apply to the first message: one larger than the whole bound is
        // still given, as otherwise the read-back could never get past it. A bound of 0 or less
        // turns the byte check off.
        if (int64_t(messages.size()) >= bounds.readBack ||
            (!messages.empty() && bounds.bytes > 0 && bytes + size > size_t(bounds.bytes))) {
            whole = false;
            break;
        }
        bytes += size;
        messages.push_back(std::move(m));
    }
    if (st.failed()) return storeError();
    // Part of it: read through the last one given, the rest comes after it.
    if (!whole) {
        entry["through"] = messages.back()["id"];
        entry["more"] = true;
    }
    entry["messages"] = std::move(messages);
    return std::nullopt;
}

// Builds the next page without changing the store, so asking again before acknowledging gives the
// same entries. `take` is asked about each finished entry; when it says no, the entry is left out
// and `more` is set, and it comes again on a later page.
Result<MessagingInbox::Page> MessagingInbox::page(const std::string& clientId, const std::string& installationId,
                                                  const PageBounds& bounds, const std::function<bool(const Json&)>& take) {
    Result<Page> out;
    Page& page = out.value;
    auto failed = [&](fnd::Error e) {
        out.error = std::move(e);
        return out;
    };
    // Read first: events numbered up to it were committed before it, the later ones come after.
    {
        auto last = newest(clientId);
        if (last.error) return failed(*last.error);
        page.through = last.value;
    }
    // An installation without a place gets all kept events. The start is the lowest number there
    // is and not 0, as events brought from an older store can be numbered 0 or below.
    int64_t position = INT64_MIN;
    {
        auto st = db_.prepare("SELECT position FROM im_places WHERE clientId = ? AND installationId = ?");
        st.bindAll({clientId, installationId});
        if (st.step()) position = st.columnInt(0);
        if (st.failed()) return failed(storeError());
    }
    // What was let go is older than what is kept: read back first.
    std::vector<Missed> missed;
    {
        auto st = db_.prepare(
            "SELECT convId, kind, since, fromSeq, lastId FROM im_missed WHERE clientId = ? AND installationId = ? ORDER "
            "BY convId, kind LIMIT ?");
        st.bindAll({clientId, installationId, bounds.events});
        while (st.step())
            missed.push_back({installationId, st.columnText(0), st.columnText(1) == "receipt",
                              Mark{st.columnInt(2), st.columnInt(3)},
                              st.columnIsNull(4) ? std::nullopt : std::optional<std::string>(st.columnText(4))});
        if (st.failed()) return failed(storeError());
    }
    bool partly = false;
    for (const auto& m : missed) {
        // "through" first names the note's end; readBack() replaces it when it gives only a part.
        Json entry{{"conv", m.convId}, {"since", m.from.at}, {"through", m.lastId ? Json(*m.lastId) : Json(nullptr)}};
        if (m.receipts) entry["kind"] = "receipt";
        bool whole = true;
        if (auto e = readBack(clientId, m, bounds, entry, whole)) return failed(*e);
        if (!take(entry)) {
            page.more = true;
            return out;
        }
        partly = partly || !whole;
        page.missed.push_back(std::move(entry));
    }
    // A conversation's kept events follow its read-back.
    if (partly || int64_t(missed.size()) >= bounds.events) {
        page.more = true;
        return out;
    }
    // The inner join skips events whose message is not stored. The upper limit leaves out events
    // queued after page.through was read, so that the page agrees with the number it reports.
    auto st = db_.prepare(
        "SELECT p.seq, p.type, p.deliveredAt, m.id, m.convId, m.fromId, m.content, m.timestamp, m.receipt "
        "FROM im_pending p JOIN im_messages m ON m.id = p.messageId WHERE p.clientId = ? AND p.seq > ? AND p.seq <= ? "
        "ORDER BY p.seq LIMIT ?");
    // Read-backs and events share one bound: with 100 allowed and 3 conversations read back, 97
    // events fit. The query asks for one more to learn whether any are left.
    const int64_t room = bounds.events - int64_t(missed.size());
    st.bindAll({clientId, position, page.through, room + 1});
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
