#include "servercode/RecordCounters.h"

#include "platform/backend/service/records/FieldOps.h"
#include "platform/backend/service/store/StorePass.h"

namespace servercode::counters {

namespace fieldops = backend::fieldops;
namespace storepass = backend::storepass;
using backend::QuerySpec;
using backend::Result;

namespace {

bool isActivity(const std::string& className) { return fieldops::sameClass(className, "TQActivity"); }
bool isChannel(const std::string& className) { return fieldops::sameClass(className, "TQChannel"); }

// The entries of a post's list as a saved or stored record holds it: a list kept aside reads
// as its placeholder, [n] or [] (RecordArrays); anything but a list holds none.
int64_t entries(const StoredRecord& record, const char* key) {
    auto it = record.fields.find(key);
    if (it == record.fields.end() || !it->is_array()) return 0;
    if (!record.listsAside) return int64_t(it->size());
    return !it->empty() && (*it)[0].is_number_integer() ? (*it)[0].get<int64_t>() : 0;
}

// An absent counter reads as 0 on every device, so it holds a count of 0 as it stands.
bool holds(const Json& fields, const char* key, int64_t n) {
    auto it = fields.find(key);
    if (it == fields.end()) return n == 0;
    return it->is_number_integer() && it->get<int64_t>() == n;
}

// `fix` written over the record (nothing when it is empty); `record` becomes the saved one.
fnd::MaybeError rewrite(RecordStore& store, StoredRecord& record, Json fix, double now) {
    if (fix.empty()) return std::nullopt;
    auto out = store.update(std::move(record), fix, now);
    if (out.error) return out.error;
    record = std::move(out.value);
    return std::nullopt;
}

fnd::MaybeError settleActivity(RecordStore& store, StoredRecord& activity, double now) {
    const int64_t likes = entries(activity, "likes"), comments = entries(activity, "comments");
    Json fix = Json::object();
    if (!holds(activity.fields, "likeNum", likes)) fix["likeNum"] = likes;
    if (!holds(activity.fields, "commentNum", comments)) fix["commentNum"] = comments;
    if (!holds(activity.fields, "hotNum", likes + comments)) fix["hotNum"] = likes + comments;
    return rewrite(store, activity, std::move(fix), now);
}

Result<int64_t> postsInto(RecordStore& store, const std::string& channelId) {
    QuerySpec posts;
    posts.className = "TQActivity";
    posts.where = Json{{"channel", Json{{"__type", "Pointer"}, {"className", "TQChannel"}, {"objectId", channelId}}}};
    return store.count(posts);
}

fnd::MaybeError settleChannelRecord(RecordStore& store, StoredRecord& channel, double now) {
    auto posts = postsInto(store, channel.objectId);
    if (posts.error) return posts.error;
    Json fix = Json::object();
    if (!holds(channel.fields, "channelContentSum", posts.value)) fix["channelContentSum"] = posts.value;
    return rewrite(store, channel, std::move(fix), now);
}

// The stored channel's count moved by `step` (nothing when there is no such channel): a post
// joining or leaving moves it by one, without counting the channel's posts.
fnd::MaybeError stepChannel(RecordStore& store, const std::string& channelId, int64_t step, double now) {
    if (channelId.empty()) return std::nullopt;
    auto channel = store.getWithoutLists("TQChannel", channelId);
    if (!channel) return std::nullopt;
    // A count the operator wrote as something else has nothing to step from: counted once.
    auto count = channel->fields.find("channelContentSum");
    if (count != channel->fields.end() && !count->is_number_integer()) return settleChannelRecord(store, *channel, now);
    const Json increment{{"__op", "Increment"}, {"amount", step}};
    return rewrite(store, *channel, Json{{"channelContentSum", increment}}, now);
}

fnd::MaybeError settleRecord(RecordStore& store, StoredRecord& record, double now) {
    if (isActivity(record.className)) return settleActivity(store, record, now);
    if (isChannel(record.className)) return settleChannelRecord(store, record, now);
    return std::nullopt;
}

}  // namespace

bool isCounted(const std::string& className) { return isActivity(className) || isChannel(className); }

void prepare(const std::string& className, Json& changes, bool creating) {
    if (isChannel(className)) {
        // Counted from the posts after the save; an increment would only be taken back.
        if (creating) changes["channelContentSum"] = 0;
        else changes.erase("channelContentSum");
        return;
    }
    if (!isActivity(className)) return;
    if (creating) {
        for (const char* key : {"likeNum", "commentNum", "hotNum"}) changes[key] = 0;
        return;
    }
    auto comments = changes.find("comments");
    if (comments == changes.end() || !comments->is_object()) return;
    auto unique = [](Json& op) {
        if (op.is_object() && op.value("__op", "") == "Add") op["__op"] = "AddUnique";
    };
    unique(*comments);
    if (comments->value("__op", "") == "Batch")
        if (auto ops = comments->find("ops"); ops != comments->end() && ops->is_array())
            for (auto& op : *ops) unique(op);
}

std::string channelOf(const Json& fields) {
    auto it = fields.find("channel");
    return it == fields.end() ? std::string() : fieldops::pointedId(*it, "TQChannel");
}

fnd::MaybeError removed(RecordStore& store, const StoredRecord& record, double now) {
    if (!isActivity(record.className)) return std::nullopt;
    return stepChannel(store, channelOf(record.fields), -1, now);
}

fnd::MaybeError settle(RecordStore& store, StoredRecord& saved, const std::string& channelBefore, double now) {
    // A channel's own save keeps its stored count (prepare took the client's out of it).
    if (!isActivity(saved.className)) return std::nullopt;
    if (auto e = settleActivity(store, saved, now)) return e;
    const std::string channelAfter = channelOf(saved.fields);
    if (channelAfter == channelBefore) return std::nullopt;
    if (auto e = stepChannel(store, channelBefore, -1, now)) return e;
    return stepChannel(store, channelAfter, +1, now);
}

fnd::MaybeError settleStore(Database& db, RecordStore& store, double now) {
    return storepass::once(db, "counters_settled", now, [&]() -> fnd::MaybeError {
        for (const char* className : {"TQActivity", "TQChannel"}) {
            auto settleOne = [&](const std::string& id) -> fnd::MaybeError {
                auto record = store.getWithoutLists(className, id);
                return record ? settleRecord(store, *record, now) : std::nullopt;
            };
            if (auto e = storepass::eachRecord(db, store, className, {}, settleOne)) return e;
        }
        return std::nullopt;
    });
}

}  // namespace servercode::counters
