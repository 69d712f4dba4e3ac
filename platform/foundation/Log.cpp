/*
 * Writes log lines to standard error, to a file, or to both, through one process-wide output
 * guarded by a mutex. Log::line checks the enabled flag before taking the lock and puts the
 * timestamp on the file's copy only. LogOutput swaps the file and the echo flag under the same
 * lock.
 */
#include "platform/foundation/Log.h"
#include "platform/foundation/LogOutput.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>

namespace fnd {

namespace {

struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Where the lines go; guarded by `mutex`.
struct Output {
    std::mutex mutex;
    std::unique_ptr<std::FILE, CloseFile> file;
    bool echo = false;
};

Output& output() {
    static Output o;
    return o;
}

std::atomic<bool>& enabledFlag() {
    static std::atomic<bool> flag{true};
    return flag;
}

std::string wallClockStamp() {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Keeps only the part below a second: 1700000000123 ms gives 123, and 7 prints as .007.
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
    char text[48];
    std::snprintf(text, sizeof text, "%s.%03d", date, static_cast<int>(millis));
    return text;
}

}  // namespace

void Log::line(const std::string& text) {
    if (!enabledFlag().load()) return;
    auto& o = output();
    std::lock_guard lock(o.mutex);
    if (o.file) {
        std::fprintf(o.file.get(), "%s %s\n", wallClockStamp().c_str(), text.c_str());
        // Flushed per line, so lines already logged survive a crash of the process.
        std::fflush(o.file.get());
        if (!o.echo) return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}

void Log::setEnabled(bool enabled) { enabledFlag() = enabled; }
bool Log::enabled() { return enabledFlag().load(); }

MaybeError LogOutput::writeToFile(const std::string& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    // Exactly 1048576 bytes stays; one byte more is renamed, replacing an earlier .old. A missing
    // file or a failed rename only sets ec, and appending to path goes ahead.
    if (!ec && size > static_cast<std::uintmax_t>(kRolloverBytes)) std::filesystem::rename(path, path + ".old", ec);
    std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.c_str(), "a"));
    if (!file) {
        // Copied at once, since building the message can change errno.
        int error = errno;
        return Error(error, "POSIX", "cannot write the log " + path + ": " + std::strerror(error));
    }
    auto& o = output();
    std::lock_guard lock(o.mutex);
    // Assigning closes the previous file, under the lock so that no line is being written to it.
    o.file = std::move(file);
    return std::nullopt;
}

void LogOutput::writeToStandardError() {
    auto& o = output();
    std::lock_guard lock(o.mutex);
    o.file.reset();
}

void LogOutput::setEcho(bool echo) {
    auto& o = output();
    std::lock_guard lock(o.mutex);
    o.echo = echo;
}

}  // namespace fnd
