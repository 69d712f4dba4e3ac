#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/sdk/Result.h"
#include "platform/foundation/Error.h"

namespace backend {

class Database;

// Each messaging user's inbox: every event for her (a message, a receipt) is written into one
// log in the transaction that makes it, numbered in the order the service made them (`seq`,
// growing). Each of her installations that opened a client has its own place in the log (how
// far it acknowledged it stored): an event stays until every place is past it, so one phone's
// acknowledgements never take what another has not stored. An event names its message; its
// copy on a line also names the user's event before it (`prev`), so the client sees at once
// whether one is missing.
//
// A log keeps at most `bound` events: past it the oldest goes, and each place still behind it
// remembers per conversation which of its messages (or receipts of its own messages) were let
// go (since which, through which). A page reads those back first, oldest first, as many as fit
// ("more": the rest comes with the next page, after the client acknowledged what it read), then
// the events after the installation's place. At most `installations` places per user: the one
// seen longest ago goes first; an installation has one user (opened by another, its place for
// the one before goes).
class MessagingInbox {
public:
    explicit MessagingInbox(Database& db) : db_(db) {}
    // The tables; an older store's inbox is brought to this form once.
    fnd::MaybeError createSchema();

    struct Numbered {
        int64_t seq = 0;
        int64_t prev = 0;  // the user's event before this one (0: none ever)
    };
    fnd::MaybeError queue(const std::string& clientId, const std::string& type, const std::string& messageId,
                          int64_t deliveredAt, int64_t bound, Numbered& numbered);

    // The installation's place in its user's log, made when it has none (from the first event
    // kept) and marked seen `now`.
    fnd::MaybeError enter(const std::string& clientId, const std::string& installationId, int64_t now,
                          int64_t installations);
    // The installation's place marked seen `now`; false when it has none.
    Result<bool> seen(const std::string& clientId, const std::string& installationId, int64_t now);

    // A conversation the installation read back, through the message the page named (none for
    // an entry of an older store); `receipts`: the read-back of its own messages' receipts.
    struct ReadBack {
        std::string convId;
        std::optional<std::string> through;
        bool receipts = false;
    };
    // Moves the installation's place up to `upTo` (when given), lets go of what every place
    // passed, and moves on the conversations read back. Refused with nothing changed
    // (errc::kAcknowledgementAhead) when `upTo` is past the user's newest event, and
    // (errc::kInvalidJson) when a read-back names a message of another conversation.
    fnd::MaybeError acknowledge(const std::string& clientId, const std::string& installationId,
                                std::optional<int64_t> upTo, const std::vector<ReadBack>& read);
    // The user's newest event (0: none ever).
    Result<int64_t> newest(const std::string& clientId);

    struct Page {
        // {"conv","kind"?,"since","through","messages": [oldest first],"more"?}
        std::vector<Json> missed;
        // {"type","message","conv","seq","deliveredAt"?}, in order
        std::vector<Json> events;
        int64_t through = 0;  // the user's newest event when the page was read
        bool more = false;    // the page stopped at its size: ask again after its last event
    };
    struct PageBounds {
        int64_t events = 500;
        int64_t readBack = 100;  // messages of one let-go conversation in one page
        int64_t bytes = 0;       // of one conversation's read-back as written (0: no bound)
    };
    // The page after the installation's place. `take` is handed each missed conversation's
    // entry and each event, in order, and answers whether it fits in the page.
    Result<Page> page(const std::string& clientId, const std::string& installationId, const PageBounds& bounds,
                      const std::function<bool(const Json& item)>& take);

private:
    fnd::MaybeError letOldestGo(const std::string& clientId);
    fnd::MaybeError bringOlderStore();
    // The place goes, with what it remembers; the events only it held go too.
    fnd::MaybeError drop(const std::string& clientId, const std::string& installationId);
    // Lets go of the events every place of the user passed.
    fnd::MaybeError trim(const std::string& clientId);
    fnd::MaybeError readBackDone(const std::string& clientId, const std::string& installationId, const ReadBack& r);
    struct Missed;
    // The next let-go messages (or receipts) of a conversation, oldest first, within the bounds.
    fnd::MaybeError readBack(const std::string& clientId, const Missed& missed, const PageBounds& bounds, Json& entry,
                             bool& whole);
    fnd::Error storeError() const;
    Database& db_;
};

}  // namespace backend
