#include "tests/support/TestEnvironment.h"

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
    fnd::Singletons::reset();
    fnd::RunLoop::main().reset();
    fnd::RunLoop::main().adoptCurrentThread();
    fnd::Clock::shared().useManual(kStartTime);
    auto settings = fnd::Settings::shared();
    settings->set("app_home", root_ + "/home");
    settings->set("data_folder", root_ + "/data");
    settings->set("keychain_folder", root_ + "/keychain");
    settings->set("time_zone", "Asia/Shanghai");
}

Environment::~Environment() {
    fnd::Singletons::reset();
    fnd::RunLoop::main().reset();
    fnd::Clock::shared().useManual(kStartTime);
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

}  // namespace testenv
