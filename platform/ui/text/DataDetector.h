#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ui {

enum DataDetectorTypes : unsigned {
    DataDetectorTypeNone = 0,
    DataDetectorTypePhoneNumber = 1u << 0,
    DataDetectorTypeLink = 1u << 1,
    DataDetectorTypeCalendarEvent = 1u << 3,
    DataDetectorTypeAll = 0xFFFFFFFFu,
};

// Links, phone numbers and dates found in a UTF-8 text, by byte range, in text order.
struct DataDetectorMatch {
    DataDetectorTypes type;
    size_t start = 0;   // bytes
    size_t length = 0;  // bytes
    std::string text;
};

std::vector<DataDetectorMatch> detectData(const std::string& text, unsigned types);

}  // namespace ui
