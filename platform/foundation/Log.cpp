#include "platform/foundation/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace fnd {

namespace {
std::atomic<bool>& enabledFlag() {
    static std::atomic<bool> flag{true};
    return flag;
}
std::mutex& outputMutex() {
    static std::mutex m;
    return m;
}
}  // namespace

void Log::line(const std::string& text) {
    if (!enabledFlag().load()) return;
    std::lock_guard lock(outputMutex());
    std::fprintf(stderr, "%s\n", text.c_str());
}

void Log::setEnabled(bool enabled) { enabledFlag() = enabled; }
bool Log::enabled() { return enabledFlag().load(); }

}  // namespace fnd
