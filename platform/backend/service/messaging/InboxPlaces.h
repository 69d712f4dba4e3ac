#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace backend {

// How far each messaging client said it stored its events, noted at once beside the writer
// and written into its inbox later (by the next write to that inbox, or before the next group
// of writes commits). A place noted and never written costs nothing but a second delivery,
// which the client's store drops. One place per client: the furthest it told.
class InboxPlaces {
public:
    using Places = std::unordered_map<std::string, int64_t>;  // client id → up to
    void note(const std::string& clientId, int64_t upTo);
    // The client's place not yet written, taken.
    std::optional<int64_t> take(const std::string& clientId);
    // Every place not yet written, taken.
    Places takeAll();

private:
    std::mutex mutex_;
    Places places_;
};

}  // namespace backend
