/*
 * Keeps preferences in an in-memory dictionary that mirrors one JSON file. Construction loads the
 * file, readers take copies under the mutex, and changes mark the dictionary dirty and ask for a
 * delayed write. That write, a direct synchronize() and the destructor share the same path, which
 * does nothing when no change is waiting.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Singletons.h"

namespace fnd {

std::shared_ptr<UserDefaults> UserDefaults::standard() { return Singletons::shared<UserDefaults>(); }

UserDefaults::UserDefaults() : UserDefaults(paths::join(paths::preferences(), "standard.json")) {}

// load() takes no lock, since no other thread can know the instance yet.
UserDefaults::UserDefaults(std::string file) : file_(std::move(file)) { load(); }

UserDefaults::~UserDefaults() { synchronize(); }

void UserDefaults::load() {
    auto bytes = paths::readFile(file_);
    if (!bytes) return;
    // A damaged file reads as empty defaults rather than failing the application.
    auto parsed = Value::parseJson(std::string(bytes->begin(), bytes->end()));
    // JSON whose top level is not a dictionary is ignored as well.
    if (parsed && parsed->isDictionary()) values_ = parsed->asDictionary();
}

Value UserDefaults::object(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return values_[key];
}

// Stricter than Value::asString(): a stored number reads as empty here, not as its digits.
std::string UserDefaults::string(const std::string& key) const {
    Value v = object(key);
    return v.isString() ? v.asString() : std::string();
}

int64_t UserDefaults::integer(const std::string& key) const { return object(key).asInt(); }
double UserDefaults::doubleValue(const std::string& key) const { return object(key).asDouble(); }
bool UserDefaults::boolValue(const std::string& key) const { return object(key).asBool(); }
Array UserDefaults::array(const std::string& key) const { return object(key).asArray(); }
Dictionary UserDefaults::dictionary(const std::string& key) const { return object(key).asDictionary(); }
Data UserDefaults::data(const std::string& key) const { return object(key).asData(); }

std::optional<Date> UserDefaults::date(const std::string& key) const {
    return object(key).asDate();
}

void UserDefaults::set(const std::string& key, Value value) {
    // remove() locks the mutex itself, so it must be called before the lock below; the mutex is
    // not recursive.
    if (value.isNull()) {
        remove(key);
        return;
    }
    std::lock_guard lock(mutex_);
    values_.set(key, std::move(value));
    dirty_ = true;
    scheduleWrite();
}

void UserDefaults::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    // Removing an absent key changes nothing and causes no write.
    if (!values_.erase(key)) return;
    dirty_ = true;
    scheduleWrite();
}

void UserDefaults::scheduleWrite() {
    if (writeScheduled_) return;  // the pending write takes this change too
    auto weak = weak_from_this();
    if (weak.expired()) return;  // not shared: written by synchronize() and on destruction
    writeScheduled_ = true;
    // The task holds only a weak reference, so a waiting write does not keep the instance alive;
    // the destructor writes instead.
    RunLoop::main().postAfter(kWriteDelay, [weak] {
        auto self = weak.lock();
        if (!self) return;
        {
            std::lock_guard lock(self->mutex_);
            // Cleared before writing, so a change made from here on can schedule its own write.
            // The lock must end with this block because synchronize() takes it again.
            self->writeScheduled_ = false;
        }
        if (auto e = self->synchronize()) Log::line("preferences: cannot write " + self->file_ + ": " + e->localizedDescription());
    });
}

bool UserDefaults::contains(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return values_.contains(key);
}

Dictionary UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    return values_;
}

MaybeError UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    if (!dirty_) return std::nullopt;
    auto err = paths::writeFileAtomically(file_, Value(values_).toJsonString(), 0600);
    // After a failure the changes stay dirty, and the next synchronize() tries again.
    if (!err) dirty_ = false;
    return err;
}

}  // namespace fnd
