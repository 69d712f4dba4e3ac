#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace backend {

// How far each installation's messaging client said it stored its user's events, noted at once
// beside the writer and written into the inbox later (before anything else touches that user's
// inbox, or before the next group of writes commits). A place noted and never written costs
// nothing but a second delivery, which the client's store drops. One place per installation:
// the furthest it told.
class InboxPlaces {
public:
    using Key = std::pair<std::string, std::string>;  // client (user) id, installation id
    using Places = std::map<Key, int64_t>;            // → up to
    void note(const std::string& clientId, const std::string& installationId, int64_t upTo);
    // The places of the user's installations not yet written, taken.
    Places take(const std::string& clientId);
    // Every place not yet written, taken.
    Places takeAll();
    // Places taken and not written after all, noted again (a newer one noted meanwhile stays).
    void putBack(const Places& places);

private:
    std::mutex mutex_;
    Places places_;
};

}  // namespace backend
