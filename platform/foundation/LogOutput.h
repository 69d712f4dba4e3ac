#pragma once

#include <string>

#include "platform/foundation/Error.h"

namespace fnd {

// Where the lines of fnd::Log go. By default they are written to standard error; a program
// with a log file of its own (the phone simulator keeps one in the device folder) sends them
// there instead, and echoes them to standard error only when asked to (verbose).
class LogOutput {
public:
    // From now on lines are appended to the file at `path`, each led by the wall-clock time.
    // A file over kRolloverBytes is first moved aside to `path` + ".old", so the log stays
    // small. On an error nothing changes: the lines keep going where they went before.
    static MaybeError writeToFile(const std::string& path);
    // Back to standard error only (closes the file).
    static void writeToStandardError();
    // With a file: whether each line is also written to standard error.
    static void setEcho(bool echo);

    static constexpr long kRolloverBytes = 1 << 20;
};

}  // namespace fnd
