/*
 * Stores each keychain item as a JSON file whose name is derived from service and account. The
 * public operations take the mutex, get the path from fileFor and leave the file work to load and
 * store, which take no lock themselves and must be called with it held. The mutex belongs to one
 * object, so it orders only the calls made through that same object. Outcomes travel as status
 * codes.
 */
#include "platform/foundation/Keychain.h"

#include <sys/stat.h>

#include <openssl/evp.h>

#include "platform/foundation/Paths.h"
#include "platform/foundation/Singletons.h"

namespace fnd {

namespace {
constexpr unsigned kItemMode = 0600;
constexpr unsigned kFolderMode = 0700;
}  // namespace

std::shared_ptr<Keychain> Keychain::shared() { return Singletons::shared<Keychain>(); }

Keychain::Keychain() : Keychain(paths::keychainFolder()) {}

Keychain::Keychain(std::string folder) : folder_(std::move(folder)) {
    // The chmod that follows also sets the mode on a folder that was there before. Failures are
    // not reported here; store repeats both steps and answers kIoFailure when the folder cannot be
    // made.
    paths::ensureDirectory(folder_, kFolderMode);
    ::chmod(folder_.c_str(), kFolderMode);
}

// Items are named by a digest of their identity, so no service or account text reaches a path.
std::string Keychain::fileFor(const std::string& service, const std::string& account) const {
    // The zero byte keeps the two parts apart: without it, ("ab", "c") and ("a", "bc") would share
    // one file.
    std::string identity = service + '\0' + account;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(identity.data(), identity.size(), digest, &length, EVP_sha256(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string name;
    // High half first, so byte 0xAF becomes "af"; the 32 bytes of SHA-256 give 64 digits.
    for (unsigned i = 0; i < length; ++i) {
        name += kHex[digest[i] >> 4];
        name += kHex[digest[i] & 15];
    }
    return paths::join(folder_, name + ".item");
}

// The status tells a missing file from one that cannot be read and from one whose content is not a
// JSON dictionary.
std::pair<std::optional<KeychainItem>, int> Keychain::load(const std::string& file) const {
    if (!paths::fileExists(file)) return {std::nullopt, keychain_status::kItemNotFound};
    auto bytes = paths::readFile(file);
    if (!bytes) return {std::nullopt, keychain_status::kIoFailure};
    auto parsed = Value::parseJson(std::string(bytes->begin(), bytes->end()));
    if (!parsed || !parsed->isDictionary()) return {std::nullopt, keychain_status::kDecodeFailure};
    const Value& v = *parsed;
    KeychainItem item;
    item.service = v["service"].asString();
    item.account = v["account"].asString();
    item.value = v["value"].asData();
    item.accessGroup = v["accessGroup"].asString();
    item.description = v["description"].asString();
    item.generic = v["generic"].asData();
    return {std::move(item), keychain_status::kSuccess};
}

int Keychain::store(const std::string& file, const KeychainItem& item) {
    Dictionary d{{"service", item.service},
                 {"account", item.account},
                 {"value", item.value},
                 {"accessGroup", item.accessGroup},
                 {"description", item.description},
                 {"generic", item.generic}};
    if (paths::ensureDirectory(folder_, kFolderMode)) return keychain_status::kIoFailure;
    ::chmod(folder_.c_str(), kFolderMode);
    if (paths::writeFileAtomically(file, Value(std::move(d)).toJsonString(), kItemMode))
        return keychain_status::kIoFailure;
    return keychain_status::kSuccess;
}

std::pair<std::optional<KeychainItem>, int> Keychain::read(const std::string& service,
                                                           const std::string& account) const {
    std::lock_guard lock(mutex_);
    auto result = load(fileFor(service, account));
    // A digest collision or a foreign file must not hand out another item's secret.
    if (result.first && (result.first->service != service || result.first->account != account))
        return {std::nullopt, keychain_status::kItemNotFound};
    return result;
}

int Keychain::create(const KeychainItem& item) {
    // Only an item with both parts empty is refused; one of them may be empty.
    if (item.service.empty() && item.account.empty()) return keychain_status::kBadParameter;
    std::lock_guard lock(mutex_);
    std::string file = fileFor(item.service, item.account);
    // The check and the write share one lock, so of two threads creating the same item through
    // this object, the second gets kDuplicateItem.
    if (paths::fileExists(file)) return keychain_status::kDuplicateItem;
    return store(file, item);
}

// Replaces the whole item and merges nothing: a field left empty in the argument overwrites the
// stored one.
int Keychain::update(const KeychainItem& item) {
    std::lock_guard lock(mutex_);
    std::string file = fileFor(item.service, item.account);
    if (!paths::fileExists(file)) return keychain_status::kItemNotFound;
    return store(file, item);
}

int Keychain::remove(const std::string& service, const std::string& account) {
    std::lock_guard lock(mutex_);
    std::string file = fileFor(service, account);
    if (!paths::fileExists(file)) return keychain_status::kItemNotFound;
    // removeFile answers true on success, the opposite sense of ensureDirectory and
    // writeFileAtomically, whose true result store treats as failure.
    return paths::removeFile(file) ? keychain_status::kSuccess : keychain_status::kIoFailure;
}

}  // namespace fnd
