/*
 * Forwards both depth checks unchanged to the foundation helpers, one for trees, one for raw text.
 */
#include "platform/backend/protocol/Limits.h"

#include "platform/foundation/JsonDepth.h"

namespace backend::limits {

bool withinDepth(const Json& root, int maxDepth) { return fnd::jsonWithinDepth(root, maxDepth); }

bool textWithinDepth(std::string_view text, int maxDepth) { return fnd::jsonTextWithinDepth(text, maxDepth); }

}  // namespace backend::limits
