#pragma once
// How deep outside JSON nests, counted without recursion, so that hostile input of any depth is
// measured before anything recursive touches it. The root is level 1.

#include <nlohmann/json.hpp>

#include <string_view>

namespace fnd {

// Whether every value of a parsed tree lies within `maxDepth` levels.
bool jsonWithinDepth(const nlohmann::ordered_json& root, int maxDepth);

// The same on the text, before anything is built from it (brackets inside strings do not count).
bool jsonTextWithinDepth(std::string_view text, int maxDepth);

}  // namespace fnd
