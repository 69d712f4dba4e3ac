#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"

namespace fnd {
class Settings;
}

namespace backend {

struct Context;

// The free disk the service keeps in reserve under its store: a client's new upload, chat
// message, conversation, record or account is refused (225, nothing stored) when storing it
// would leave less than `reserveBytes` free on the disk that holds the store (files are kept in
// it). What is stored stays, and what only reads, edits, deletes or signs in goes on: every
// quota is per account or per address, and accounts and addresses are many, so this is the one
// bound on the whole.
//
// The default leaves room for what is still written at the reserve: the write-ahead log before
// it starts over (up to 256 MB, Checkpointer), the bodies in flight at once (128 MB), and sign-ins,
// likes, edits and the service's own counts for a day or more at a busy server's pace; small
// against a server's disk, and time for its operator to make room.
struct StoreReserveLimits {
    int64_t reserveBytes = int64_t(1) << 30;

    // "backend_store_reserve_bytes".
    static StoreReserveLimits fromSettings(const fnd::Settings& settings);
};

class StoreReserve {
public:
    // The free bytes of the disk that holds the store; nothing when that cannot be told.
    using FreeSpace = std::function<std::optional<int64_t>()>;

    StoreReserve(StoreReserveLimits limits, FreeSpace freeSpace);
    // The free space of the folder of the store at `databasePath`; one that is not a file (a
    // store in memory) tells nothing.
    static FreeSpace folderOf(const std::string& databasePath);

    // Whether `bytes` more may be stored for the caller: 225 when that would leave less than the
    // reserve free. The operator has no bound; a disk whose free space cannot be told is not
    // judged.
    fnd::MaybeError admit(const Context& context, int64_t bytes) const;

private:
    StoreReserveLimits limits_;
    FreeSpace freeSpace_;
};

}  // namespace backend
