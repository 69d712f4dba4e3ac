/*
 * Runs one regular expression per requested type over the whole text and returns the hits sorted
 * by byte offset.
 */
#include "platform/ui/text/DataDetector.h"

#include <algorithm>
#include <regex>

namespace ui {

std::vector<DataDetectorMatch> detectData(const std::string& text, unsigned types) {
    std::vector<DataDetectorMatch> out;
    if (types == DataDetectorTypeNone) return out;
    struct Rule {
        DataDetectorTypes type;
        std::regex pattern;
    };
    // Built once, on the first call that gets here, as compiling a regex is costly. Matching is by
    // bytes, so 年, three bytes in UTF-8, needs an alternation rather than a bracket class.
    static const std::vector<Rule> rules = {
        {DataDetectorTypeLink, std::regex(R"((https?://|www\.)[A-Za-z0-9\-._~:/?#\[\]@!$&'()*+,;=%]+)")},
        {DataDetectorTypePhoneNumber, std::regex(R"((\+?86[- ]?)?1[3-9][0-9]{9}|0[0-9]{2,3}-?[0-9]{7,8})")},
        {DataDetectorTypeCalendarEvent, std::regex(R"([0-9]{4}(-|/|年)[0-9]{1,2}(-|/|月)[0-9]{1,2}(日)?)")},
    };
    for (const auto& rule : rules) {
        if (!(types & rule.type)) continue;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), rule.pattern); it != std::sregex_iterator(); ++it)
            out.push_back({rule.type, static_cast<size_t>(it->position()), static_cast<size_t>(it->length()), it->str()});
    }
    // Hits arrive grouped by rule, so they must be sorted; those of different types may overlap.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    return out;
}

}  // namespace ui
