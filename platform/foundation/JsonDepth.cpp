/*
 * Measures JSON nesting on a parsed tree, with a stack of nodes still to visit, or on raw text,
 * with a bracket counter; both give up at the first container beyond the limit.
 */
#include "platform/foundation/JsonDepth.h"

#include <utility>
#include <vector>

namespace fnd {

bool jsonWithinDepth(const nlohmann::ordered_json& root, int maxDepth) {
    std::vector<std::pair<const nlohmann::ordered_json*, int>> stack{{&root, 1}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        // Scalars take no level: with maxDepth 1, [1] passes and [[1]] fails.
        if (!node->is_structured()) continue;
        if (depth > maxDepth) return false;
        for (const auto& child : *node) stack.emplace_back(&child, depth + 1);
    }
    return true;
}

bool jsonTextWithinDepth(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace fnd
