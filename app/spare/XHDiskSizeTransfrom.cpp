/*
 * Formats a byte count by dividing by 1024 until the value fits its unit.
 */
#include "app/spare/XHDiskSizeTransfrom.h"

#include <cstdio>

std::string XHDiskSizeTransfrom::transformedValue(int64_t bytes) {
    static const char* const kUnits[] = {"bytes", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    size_t unit = 0;
    // 1536 gives "1.50 KB". The value may pass 1024 at TB, the last unit, and negative counts stay
    // in bytes.
    while (value > 1024 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%4.2f %s", value, kUnits[unit]);
    return text;
}
