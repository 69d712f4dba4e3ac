#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace fnd {

// Small typed preferences, kept as one JSON file under Library/Preferences. Changes are kept
// in memory and written atomically: by themselves shortly after a change (one write for the
// changes of that moment, on the main run loop; instances owned by a shared_ptr), by
// synchronize(), and when the instance goes away.
// Absent keys, or keys of another kind, read as empty / 0 / NO. Thread-safe.
class UserDefaults : public std::enable_shared_from_this<UserDefaults> {
public:
    static constexpr double kWriteDelay = 1.0;  // seconds from a change to its write

    static std::shared_ptr<UserDefaults> standard();

    UserDefaults();  // reads Library/Preferences/standard.json
    explicit UserDefaults(std::string file);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    Value object(const std::string& key) const;  // null when absent
    std::string string(const std::string& key) const;
    int64_t integer(const std::string& key) const;
    double doubleValue(const std::string& key) const;
    bool boolValue(const std::string& key) const;
    Array array(const std::string& key) const;
    Dictionary dictionary(const std::string& key) const;
    Data data(const std::string& key) const;
    std::optional<Date> date(const std::string& key) const;

    void set(const std::string& key, Value value);  // a null value removes the key
    void remove(const std::string& key);
    bool contains(const std::string& key) const;
    Dictionary dictionaryRepresentation() const;

    // Writes pending changes; an error when the file could not be written.
    MaybeError synchronize();

    const std::string& file() const { return file_; }

private:
    void load();
    void scheduleWrite();  // call with mutex_ held
    mutable std::mutex mutex_;
    std::string file_;
    Dictionary values_;
    bool dirty_ = false;
    bool writeScheduled_ = false;
};

}  // namespace fnd
