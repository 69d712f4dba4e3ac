/*
 * Keeps settings as strings in one map, where a later write to a key replaces the earlier one.
 * Construction merges the JSON file first and the environment second, so applyCommandLine has to
 * come after it for its options to win. The mutex guards the map and is not recursive, which is
 * why getDouble, path and applyCommandLine go through get or set without holding it themselves.
 */
#include "platform/foundation/Settings.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/foundation/Singletons.h"

extern char** environ;

namespace fnd {

std::shared_ptr<Settings> Settings::shared() { return Singletons::shared<Settings>(); }

std::string Settings::defaultsFile() {
    if (const char* dir = std::getenv("APP_RESOURCE_DIR")) return std::string(dir) + "/settings.json";
    return std::string(PROJECT_RESOURCE_DIR) + "/settings.json";
}

Settings::Settings() {
    // A missing or malformed file does not stop construction: the result is ignored and the
    // environment alone fills the map.
    loadFile(defaultsFile());
    applyEnvironment();
}

bool Settings::loadFile(const std::string& file) {
    std::ifstream in(file);
    if (!in) return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    auto json = nlohmann::json::parse(buffer.str(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return false;
    std::lock_guard lock(mutex_);
    for (auto it = json.begin(); it != json.end(); ++it) {
        // Numbers and booleans are kept as their JSON text, so true becomes "true". Arrays,
        // objects and null are skipped and leave an earlier value in place.
        if (it->is_string())
            values_[it.key()] = it->get<std::string>();
        else if (it->is_number() || it->is_boolean())
            values_[it.key()] = it->dump();
    }
    return true;
}

void Settings::applyEnvironment() {
    std::lock_guard lock(mutex_);
    for (char** env = environ; env && *env; ++env) {
        std::string entry(*env);
        if (entry.rfind("APP_", 0) != 0) continue;
        auto eq = entry.find('=');
        if (eq == std::string::npos) continue;
        // For APP_TIME_ZONE=UTC, eq is 13 and the nine characters after the prefix become
        // time_zone.
        std::string key = entry.substr(4, eq - 4);
        for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // defaultsFile reads this one straight from the environment, so it is not stored as a
        // setting.
        if (key == "resource_dir") continue;
        values_[key] = entry.substr(eq + 1);
    }
}

std::string Settings::get(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}

double Settings::getDouble(const std::string& key, double fallback) const {
    std::string text = get(key);
    if (text.empty()) return fallback;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // strtod takes a leading number, so "30s" gives 30, while "true" leaves end at the start and
    // gives the fallback.
    return end == text.c_str() ? fallback : v;
}

bool Settings::has(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return values_.count(key) > 0;
}

void Settings::set(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    values_[key] = value;
}

std::string Settings::path(const std::string& key) const {
    std::string p = get(key);
    if (!p.empty() && p[0] == '~') {
        const char* home = std::getenv("HOME");
        p = std::string(home ? home : "/tmp") + p.substr(1);
    }
    return p;
}

int Settings::applyCommandLine(int argc, const char* const* argv) {
    int taken = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        if (arg.rfind("--", 0) != 0) continue;
        auto eq = arg.find('=');
        // An eq of 2 means an empty key, as in --=x.
        if (eq == std::string::npos || eq == 2) continue;
        std::string key = arg.substr(2, eq - 2);
        for (auto& c : key)
            if (c == '-') c = '_';
        set(key, arg.substr(eq + 1));
        ++taken;
    }
    return taken;
}

}  // namespace fnd
