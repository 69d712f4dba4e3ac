/*
 * Reads the size limits from the settings and measures JSON against them before it is stored.
 * checkValues walks a value and is the base of the other two checks: checkList adds the length of
 * a list kept by rows, checkRecord the size of the whole text. The first limit found passed ends
 * the check with a "too large" error.
 */
#include "platform/backend/service/bounds/ServiceLimits.h"

#include <vector>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/bounds/LimitSetting.h"
#include "platform/foundation/Settings.h"

namespace backend {

namespace {
fnd::Error tooLarge(const std::string& text) { return fnd::Error(errc::kObjectTooLarge, kBackendErrorDomain, text); }

int64_t setting(const fnd::Settings& settings, const char* key, int64_t fallback) {
    return limitSetting(settings, key, fallback, 9e15);
}
}  // namespace

ServiceLimits ServiceLimits::fromSettings(const fnd::Settings& settings) {
    // The struct's own defaults serve as fallbacks, so a default is changed in the header alone.
    ServiceLimits l;
    l.maxRecordBytes = setting(settings, "backend_max_record_bytes", l.maxRecordBytes);
    l.maxStringBytes = setting(settings, "backend_max_string_bytes", l.maxStringBytes);
    l.maxArrayElements = setting(settings, "backend_max_array_elements", l.maxArrayElements);
    l.maxListEntries = setting(settings, "backend_max_list_entries", l.maxListEntries);
    l.maxUserCommentsPerPost = setting(settings, "backend_max_comments_per_user_per_post", l.maxUserCommentsPerPost);
    l.maxChatMessageBytes = setting(settings, "backend_max_chat_message_bytes", l.maxChatMessageBytes);
    l.maxFileBytes = setting(settings, "backend_max_file_bytes", l.maxFileBytes);
    return l;
}

fnd::MaybeError ServiceLimits::checkValues(const Json& value) const {
    // Holds pointers into `value`, which must not change during the walk. Deep nesting costs heap,
    // not call stack. Object keys are not measured here; they weigh only in the record's size.
    std::vector<const Json*> stack{&value};
    while (!stack.empty()) {
        const Json* node = stack.back();
        stack.pop_back();
        if (node->is_string()) {
            if (int64_t(node->get_ref<const std::string&>().size()) > maxStringBytes)
                return tooLarge("a text is longer than " + std::to_string(maxStringBytes) + " bytes");
        } else if (node->is_array()) {
            if (int64_t(node->size()) > maxArrayElements)
                return tooLarge("a list has more than " + std::to_string(maxArrayElements) + " elements");
        }
        if (node->is_structured())
            for (const auto& child : *node) stack.push_back(&child);
    }
    return std::nullopt;
}

fnd::MaybeError ServiceLimits::checkList(const Json& list) const {
    // Anything but an array is judged as an ordinary value.
    if (!list.is_array()) return checkValues(list);
    // The list itself is not held to maxArrayElements: by default 15000 entries pass here, while
    // an array of that length inside an entry is refused past 10000.
    if (int64_t(list.size()) > maxListEntries)
        return tooLarge("a list has more than " + std::to_string(maxListEntries) + " entries");
    for (const auto& element : list)
        if (auto e = checkValues(element)) return e;
    return std::nullopt;
}

// Writes the whole document out just to learn its length; a caller that has the text should pass
// its size instead.
fnd::MaybeError ServiceLimits::checkRecord(const Json& doc) const { return checkRecord(doc, doc.dump().size()); }

fnd::MaybeError ServiceLimits::checkRecord(const Json& doc, size_t dumpedBytes) const {
    if (auto e = checkValues(doc)) return e;
    if (int64_t(dumpedBytes) > maxRecordBytes)
        return tooLarge("the record is larger than " + std::to_string(maxRecordBytes) + " bytes");
    return std::nullopt;
}

}  // namespace backend
