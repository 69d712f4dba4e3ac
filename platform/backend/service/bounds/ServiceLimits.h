#pragma once

#include <cstdint>

#include "platform/backend/protocol/Message.h"
#include "platform/foundation/Error.h"

namespace fnd {
class Settings;
}

namespace backend {

// How much one request may store: the service answers a clear error past these instead of
// keeping (or choking on) whatever a device sends.
struct ServiceLimits {
    int64_t maxRecordBytes = 128 * 1024;        // a record's stored JSON
    int64_t maxStringBytes = 64 * 1024;         // one string value in a record
    int64_t maxArrayElements = 10000;           // one array in a record or a request
    // One of the lists kept one element a row (a post's likes and comments): not counted in the
    // record's size, so a popular post is bound by this alone. It also bounds what a page of
    // posts read with their lists carries.
    int64_t maxListEntries = 20000;
    // The entries one user attaches to one post's list of comments: an app's server code bounds
    // each user's share by it, so no single account fills a list.
    int64_t maxUserCommentsPerPost = 500;
    int64_t maxChatMessageBytes = 64 * 1024;    // a chat message's content
    int64_t maxFileBytes = 10 * 1024 * 1024;    // an uploaded file

    // "backend_max_record_bytes", "backend_max_string_bytes", "backend_max_array_elements",
    // "backend_max_list_entries", "backend_max_comments_per_user_per_post",
    // "backend_max_chat_message_bytes", "backend_max_file_bytes"; absent ones keep the defaults.
    static ServiceLimits fromSettings(const fnd::Settings& settings);

    // Every string and array inside `value` (walked without recursion) within the limits.
    fnd::MaybeError checkValues(const Json& value) const;
    // A list kept one element a row, whole in memory: its length within maxListEntries, its
    // elements within the other limits.
    fnd::MaybeError checkList(const Json& list) const;
    // A whole stored document: its values and its size.
    fnd::MaybeError checkRecord(const Json& doc) const;
    // The same when the document's text is at hand (`dumpedBytes` long).
    fnd::MaybeError checkRecord(const Json& doc, size_t dumpedBytes) const;
};

}  // namespace backend
