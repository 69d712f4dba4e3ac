#include "app/model/TQServerTime.h"

#include "platform/foundation/Singletons.h"

namespace {

// The registry slot that holds the installed clock; reset with every other shared instance.
struct ServerTimeSlot {
    std::weak_ptr<TQServerTime> clock;
};

}  // namespace

std::shared_ptr<TQServerTime> TQServerTime::current() {
    return fnd::Singletons::shared<ServerTimeSlot>()->clock.lock();
}

void TQServerTime::install(std::shared_ptr<TQServerTime> clock) {
    fnd::Singletons::shared<ServerTimeSlot>()->clock = std::move(clock);
}

bool TQServerTime::hasPassed(const std::optional<std::string>& time) {
    auto clock = current();
    if (!clock) return true;
    return clock->curDateStrMoreThanDateStr(time);
}
