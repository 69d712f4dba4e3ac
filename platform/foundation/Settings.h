#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace fnd {

// The one settings file (resources/settings.json) with its defaults, overridden by the
// environment (APP_<KEY> in upper case, e.g. APP_BACKEND_BASE_URL) and then by command-line
// options (--key=value). Values are never logged: some are secrets.
class Settings {
public:
    static std::shared_ptr<Settings> shared();
    Settings();  // loads the defaults file and the environment

    std::string get(const std::string& key) const;  // empty when unset
    double getDouble(const std::string& key, double fallback) const;
    bool has(const std::string& key) const;
    void set(const std::string& key, const std::string& value);
    // A path setting with "~" expanded to $HOME.
    std::string path(const std::string& key) const;

    // Takes every --key=value option; answers how many were taken.
    int applyCommandLine(int argc, const char* const* argv);
    bool loadFile(const std::string& file);  // merges a JSON object of strings/numbers

    static std::string defaultsFile();

private:
    void applyEnvironment();
    mutable std::mutex mutex_;
    std::map<std::string, std::string> values_;
};

}  // namespace fnd
