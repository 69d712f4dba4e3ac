#include "tests/support/TestEnvironment.h"

#include "tests/support/CaseName.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Singletons.h"

namespace testenv {

Environment::Environment() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "appenv-XXXXXX").string();
    char* made = ::mkdtemp(tmpl.data());
    root_ = made ? made : "/tmp";
    // Through the environment, so that settings made anew after a Singletons::reset() (a
    // simulated restart) still point into this test's folders, never the real home.
    ::setenv("APP_APP_HOME", (root_ + "/home").c_str(), 1);
    ::setenv("APP_DATA_FOLDER", (root_ + "/data").c_str(), 1);
    ::setenv("APP_KEYCHAIN_FOLDER", (root_ + "/keychain").c_str(), 1);
    ::setenv("APP_TIME_ZONE", "Asia/Shanghai", 1);
    fnd::Singletons::reset();
    fnd::RunLoop::main().reset();
    fnd::RunLoop::main().adoptCurrentThread();
    fnd::Clock::shared().useManual(kStartTime);
}

Environment::~Environment() {
    fnd::Singletons::reset();
    fnd::RunLoop::main().reset();
    fnd::Clock::shared().useManual(kStartTime);
    for (const char* name : {"APP_APP_HOME", "APP_DATA_FOLDER", "APP_KEYCHAIN_FOLDER", "APP_TIME_ZONE"}) ::unsetenv(name);
    removeTree(root_);
}

bool Test::runUntil(const std::function<bool()>& done, double seconds) {
    return fnd::RunLoop::main().runUntil(done, seconds);
}

void Test::runFor(double seconds) { fnd::RunLoop::main().runFor(seconds); }

void removeTree(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string caseName(size_t index, const std::string& text, size_t maxLength) {
    std::string name = std::to_string(index);
    bool gap = true;
    for (unsigned char c : text) {
        if (std::isalnum(c) && c < 0x80) {
            if (gap) name += '_';
            name += static_cast<char>(c);
            gap = false;
        } else {
            gap = true;
        }
    }
    // Long descriptions are cut at a word boundary; the index keeps the names apart.
    if (name.size() > maxLength) {
        size_t cut = name.rfind('_', maxLength);
        name.resize(cut == std::string::npos || cut == 0 ? maxLength : cut);
    }
    return name;
}

// Short enough for a line of ctest's report with most test names.
std::string caseName(size_t index, const std::string& text) { return caseName(index, text, 30); }

}  // namespace testenv
