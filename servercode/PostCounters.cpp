/*
 * Passes save and delete events on to the counters functions. prepare adjusts the changes and
 * leaves the old channel in save.kept; settle reads it back after the save, so a post moved from
 * channel A to B steps A down and B up.
 */
#include "servercode/PostCounters.h"

#include "servercode/RecordCounters.h"

namespace servercode {

namespace {
constexpr const char* kChannelBefore = "channelBefore";
}  // namespace

bool PostCounters::counts(const std::string& className) const { return counters::isCounted(className); }

void PostCounters::prepare(backend::SaveEvent& save) const {
    counters::prepare(save.className, save.changes, save.before == nullptr);
    // The channel a post leaves is stepped down once it is saved.
    if (save.before) save.kept[kChannelBefore] = counters::channelOf(save.before->fields);
}

fnd::MaybeError PostCounters::settle(backend::SaveEvent& save, backend::StoredRecord& saved) const {
    // A created post has no earlier channel: the empty text makes settle step up the new one
    // alone.
    auto before = save.kept.find(kChannelBefore);
    const std::string channelBefore = before == save.kept.end() ? std::string() : before->get<std::string>();
    return counters::settle(save.scope.records, saved, channelBefore, save.scope.now);
}

fnd::MaybeError PostCounters::removed(const backend::DeleteEvent& deleted) const {
    return counters::removed(deleted.scope.records, deleted.record, deleted.scope.now);
}

}  // namespace servercode
