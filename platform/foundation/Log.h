#pragma once

#include <string>

namespace fnd {

// Plain debug lines on standard error. Tests silence them unless APP_LOG=1 is set.
class Log {
public:
    static void line(const std::string& text);
    static void setEnabled(bool enabled);
    static bool enabled();
};

}  // namespace fnd
