/*
 * Builds the query for one page of a user's push log rows. page puts the user id through
 * wherePattern, which writes it as JSON text and has quoteMeta escape the result for use as a
 * regular expression.
 */
#include "app/chat/notification/TQNotificationLogQuery.h"

std::string TQNotificationLogQuery::quoteMeta(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
                           u >= 0x80;  // bytes of multi-byte characters stand for themselves
        if (u == 0) {
            out += "\\x00";
            continue;
        }
        if (!plain) out += '\\';
        out += c;
    }
    return out;
}

// For the id a-b the JSON text is "objectId":"a-b", and quoting turns it into
// \"objectId\"\:\"a\-b\". The closing quote keeps an id from matching a longer one that starts
// with it.
std::string TQNotificationLogQuery::wherePattern(const std::string& userId) {
    // The condition is stored as compact JSON text, so the id appears as a JSON string.
    return quoteMeta("\"objectId\":" + backend::Json(userId).dump(-1, ' ', false, backend::Json::error_handler_t::replace));
}

backend::BackendQuery TQNotificationLogQuery::page(const std::string& userId, int64_t skip, int64_t limit,
                                                   std::shared_ptr<backend::Client> client) {
    backend::BackendQuery query(kClassName, std::move(client));
    query.whereKeyMatchesRegex("where", wherePattern(userId));
    query.orderByDescending("createdAt");
    query.addDescendingOrder("objectId");
    query.setSkip(skip);
    query.setLimit(limit);
    return query;
}
