/*
 * Stores single values on disk in enciphered form and makes named folders under three base
 * folders. Saving archives, enciphers, writes and then flags the file, while loading deciphers and
 * unarchives; either gives up at the first of these steps that yields nothing. Both directions
 * depend on two things that must match: the path string, which is the key inside the archive, and
 * the cipher key setting. The base folders serve the folder maker here, while save and load take a
 * full path from the caller.
 */
#include "app/service/YVFileSystem.h"

#include <cerrno>
#include <sys/stat.h>

#include "app/service/DataEncryption.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Singletons.h"

namespace {

std::string lastPathComponent(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isDirectory(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::shared_ptr<YVFileSystem> YVFileSystem::defaultFS() { return fnd::Singletons::shared<YVFileSystem>(); }

YVFileSystem::YVFileSystem() {
    // Documents and Library always exist in an application home (the platform makes them);
    // "temp" is only a name until someone makes it.
    documentPath_ = fnd::paths::documents();
    libraryPath_ = fnd::paths::library();
    tempPath_ = fnd::paths::join(fnd::paths::home(), "temp");
}

// Read from the settings at each save and each load, so the setting must hold the same value at
// both.
std::string YVFileSystem::cipherKey() { return fnd::Settings::shared()->get(kCipherKeySetting); }

bool YVFileSystem::saveObject(const fnd::Value& object, const std::string& filePath) {
    fnd::KeyedArchiver archiver;
    archiver.encodeValue(filePath, object);
    auto plain = archiver.archivedData();
    if (!plain) return false;
    auto cipher = tq::encryption::AES256EncryptWithKey(*plain, cipherKey());
    if (!cipher) return false;
    // The write hands back an error when it fails, so a set result means failure here.
    if (fnd::paths::writeFileAtomically(filePath, *cipher)) return false;
    if (fnd::paths::fileExists(filePath)) addSkipBackupAttributeToItemAtURL(filePath);
    return true;
}

std::optional<fnd::Value> YVFileSystem::loadObjectFromFilePath(const std::string& filePath) {
    fnd::Log::line("loadObjectFromFilePath:");
    fnd::Log::line("load file: " + filePath);
    auto bytes = fnd::paths::readFile(filePath);
    if (!bytes) return std::nullopt;
    auto plain = tq::encryption::AES256DecryptWithKey(*bytes, cipherKey());
    if (!plain) return std::nullopt;
    auto root = fnd::KeyedUnarchiver::fromData(*plain);
    if (!root || !root->containsValue(filePath)) return std::nullopt;
    fnd::Value object = root->decodeValue(filePath);
    // A null saved under this path reads back as nothing, just like a missing file.
    if (object.isNull()) return std::nullopt;
    return object;
}

bool YVFileSystem::addSkipBackupAttributeToItemAtURL(const std::string& filePath) {
    if (!fnd::paths::fileExists(filePath)) return false;
    if (auto error = fnd::paths::setExcludedFromBackup(filePath, true)) {
        fnd::Log::line("Error excluding " + lastPathComponent(filePath) + " from backup " +
                       error->localizedDescription());
        return false;
    }
    return true;
}

std::optional<std::string> YVFileSystem::createFilePathWithName(const std::string& name, int64_t origin) {
    std::string folder;
    switch (origin) {
        case 0: folder = documentPath_; break;
        case 1: folder = libraryPath_; break;
        case 2: folder = tempPath_; break;
        default: return std::nullopt;
    }
    std::string path = fnd::paths::join(folder, name);
    // A folder already there counts as success. A plain file of that name falls through to mkdir,
    // which fails because the name is taken; mkdir also fails when the parent folder is missing.
    if (isDirectory(path)) return path;
    if (::mkdir(path.c_str(), 0755) != 0) return std::nullopt;
    return path;
}
