#pragma once

#include <cstdint>
#include <string>

// A byte count as text: "%4.2f %@" with the largest unit that keeps the value above 1024 at
// most ("1024.00 bytes", "1.00 KB", ... up to TB).
class XHDiskSizeTransfrom {
public:
    static std::string transformedValue(int64_t bytes);
};
