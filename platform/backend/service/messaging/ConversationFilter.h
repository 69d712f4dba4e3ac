#pragma once

#include <string>
#include <vector>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/service/store/Database.h"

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
    // The conditions as SQL over `im_conversations c` (members through their index, attributes
    // through json_each), appending their parameters: every conversation that matches passes
    // it, and matches() decides the few forms it lets through (values of other types).
    std::string sql(std::vector<SqlValue>& params) const;

private:
    static const Json* field(const Json& conversation, const std::string& key);
    Json where_;
};

}  // namespace backend
