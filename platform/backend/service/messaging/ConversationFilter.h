#pragma once

#include "platform/backend/protocol/Message.h"

namespace backend {

// Conditions of a conversation query: {"<key>": {"$eq": v, "$all": [..], "$in": [..]}, ...}
// where a key is "objectId", "name", "c" (creator), "m" (members) or "attr.<name>".
// On an array field "$eq" means "holds the value" and "$in" "holds one of the values".
class ConversationFilter {
public:
    explicit ConversationFilter(Json where) : where_(std::move(where)) {}
    // False when the conditions are not of that form.
    bool valid() const;
    // `conversation` is the wire form {"objectId","name","m","attr","c",...}.
    bool matches(const Json& conversation) const;

private:
    static const Json* field(const Json& conversation, const std::string& key);
    Json where_;
};

}  // namespace backend
