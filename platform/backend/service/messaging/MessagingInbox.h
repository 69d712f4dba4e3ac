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

// Each messaging client's inbox: every event for it (a message, a receipt) is written here in
// the transaction that makes it, numbered in the order the service made them (`seq`, growing),
// and stays until the client acknowledges it stored; a push line only carries a copy. An event
// names its message; its copy on a line also names the client's event before it (`prev`), so
// the client sees at once whether one is missing.
//
// An inbox keeps at most `bound` events: past it the oldest goes, and the inbox remembers per
// conversation which of its messages were let go (since when, through which message). A page
// gives each such conversation's newest let-go messages (at most `readBack`, within the page's
// size, "older" when more were let go), then the events after the client's acknowledged place.
// A conversation read back and acknowledged is let go; one that lost more meanwhile stays
// for the rest.
class MessagingInbox {
public:
    explicit MessagingInbox(Database& db) : db_(db) {}
    // The tables; an older store's inbox is brought to this form once.
    fnd::MaybeError createSchema();

    struct Numbered {
        int64_t seq = 0;
        int64_t prev = 0;  // the client's event before this one (0: none ever)
    };
    fnd::MaybeError queue(const std::string& clientId, const std::string& type, const std::string& messageId,
                          int64_t deliveredAt, int64_t bound, Numbered& numbered);

    // A conversation the client read back, through the let-go message the page named (none
    // for an entry of an older store).
    struct ReadBack {
        std::string convId;
        std::optional<std::string> through;
    };
    // Lets go of the client's events numbered up to `upTo` (when given) and of the conversations
    // read back.
    fnd::MaybeError acknowledge(const std::string& clientId, std::optional<int64_t> upTo,
                                const std::vector<ReadBack>& read);

    struct Page {
        // {"conv","since","through","messages": [oldest first],"older"?}
        std::vector<Json> missed;
        // {"type","message","conv","seq","deliveredAt"?}, in order
        std::vector<Json> events;
        int64_t through = 0;  // the client's newest event when the page was read
        bool more = false;    // the page stopped at its size: ask again after its last event
    };
    struct PageBounds {
        int64_t events = 500;
        int64_t readBack = 100;  // messages of one let-go conversation
        int64_t bytes = 0;       // of one conversation's read-back as written (0: no bound)
    };
    // The page after `after` (nothing: from the first kept). `take` is handed each missed
    // conversation's entry and each event, in order, and answers whether it fits in the page.
    Result<Page> page(const std::string& clientId, std::optional<int64_t> after, const PageBounds& bounds,
                      const std::function<bool(const Json& item)>& take);

private:
    fnd::MaybeError letOldestGo(const std::string& clientId);
    fnd::MaybeError bringOlderStore();
    // The newest let-go messages of a conversation for `clientId` (oldest first), and whether
    // older ones were let go too.
    fnd::MaybeError readBack(const std::string& clientId, const std::string& convId, int64_t since,
                             const std::optional<std::string>& through, const PageBounds& bounds, Json& entry);
    fnd::Error storeError() const;
    Database& db_;
};

}  // namespace backend
