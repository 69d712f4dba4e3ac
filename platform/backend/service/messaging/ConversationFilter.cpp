#include "platform/backend/service/messaging/ConversationFilter.h"

#include <algorithm>

namespace backend {

namespace {

bool holds(const Json& array, const Json& value) { return std::find(array.begin(), array.end(), value) != array.end(); }

bool matchOne(const Json* field, const std::string& op, const Json& operand) {
    static const Json null;
    const Json& f = field ? *field : null;
    if (op == "$eq") return f.is_array() && !operand.is_array() ? holds(f, operand) : f == operand;
    if (op == "$all") {
        if (!f.is_array()) return false;
        return std::all_of(operand.begin(), operand.end(), [&](const Json& v) { return holds(f, v); });
    }
    if (op == "$in") {
        if (f.is_array()) return std::any_of(f.begin(), f.end(), [&](const Json& v) { return holds(operand, v); });
        return holds(operand, f);
    }
    return false;
}

}  // namespace

bool ConversationFilter::valid() const {
    if (!where_.is_object()) return false;
    for (const auto& [key, condition] : where_.items()) {
        if (!condition.is_object() || condition.empty()) return false;
        for (const auto& [op, operand] : condition.items()) {
            if (op == "$eq") continue;
            if ((op == "$all" || op == "$in") && operand.is_array()) continue;
            return false;
        }
    }
    return true;
}

const Json* ConversationFilter::field(const Json& conversation, const std::string& key) {
    if (key.rfind("attr.", 0) == 0) {
        auto attrs = conversation.find("attr");
        if (attrs == conversation.end() || !attrs->is_object()) return nullptr;
        auto it = attrs->find(key.substr(5));
        return it == attrs->end() ? nullptr : &*it;
    }
    if (key != "objectId" && key != "name" && key != "c" && key != "m") return nullptr;
    auto it = conversation.find(key);
    return it == conversation.end() ? nullptr : &*it;
}

bool ConversationFilter::matches(const Json& conversation) const {
    for (const auto& [key, condition] : where_.items()) {
        const Json* f = field(conversation, key);
        for (const auto& [op, operand] : condition.items()) {
            if (!matchOne(f, op, operand)) return false;
        }
    }
    return true;
}

}  // namespace backend
