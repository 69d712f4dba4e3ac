#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tools/phone/Script.h"

namespace phone {

// Plays a parsed script into the running application on the manual clock.
class ScriptRunner {
public:
    enum Status { Ok = 0, ExpectationFailed = 1, BadScript = 2 };

    // Relative shot paths are taken from `baseDir` (the working folder when empty).
    ScriptRunner(std::ostream& out, std::ostream& err, std::string baseDir = {});

    // Runs the steps in order; stops at a failed expectation or "quit".
    Status run(const std::vector<Step>& steps);
    bool quitRequested() const { return quit_; }

private:
    using Handler = std::function<Status(const Step&)>;
    std::string pathFor(const std::string& file) const;
    Status fail(const Step& step, const std::string& message);

    std::ostream& out_;
    std::ostream& err_;
    std::string baseDir_;
    std::map<std::string, Handler> handlers_;
    bool quit_ = false;
};

}  // namespace phone
