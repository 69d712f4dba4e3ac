#pragma once

#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace backend::json_limits {

// Bytes from outside are turned into values recursively; deeper input is refused first.
inline constexpr int kMaxDepth = 32;

inline bool withinDepth(const nlohmann::ordered_json& root, int maxDepth = kMaxDepth) {
    std::vector<std::pair<const nlohmann::ordered_json*, int>> stack{{&root, 1}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        if (depth > maxDepth) return false;
        if (node->is_structured()) {
            for (const auto& child : *node) stack.emplace_back(&child, depth + 1);
        }
    }
    return true;
}

}  // namespace backend::json_limits
