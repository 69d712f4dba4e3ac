#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

// The application's three folders and an enciphered store of one object per file. A file is
// the keyed archive of the object, stored under the full path string it was saved with,
// enciphered with the cache key setting; so a file read back under any other path string
// yields nothing. Main thread only.
class YVFileSystem {
public:
    static constexpr const char* kCipherKeySetting = "cache_cipher_key";

    static std::shared_ptr<YVFileSystem> defaultFS();

    // Computes the folder paths from the application home.
    YVFileSystem();

    const std::string& documentPath() const { return documentPath_; }
    void setDocumentPath(std::string v) { documentPath_ = std::move(v); }
    const std::string& libraryPath() const { return libraryPath_; }
    void setLibraryPath(std::string v) { libraryPath_ = std::move(v); }
    const std::string& tempPath() const { return tempPath_; }
    void setTempPath(std::string v) { tempPath_ = std::move(v); }

    // Archives, enciphers and writes atomically, then flags the file as excluded from backup.
    // Answers whether the write succeeded (a failed flag does not change it).
    bool saveObject(const fnd::Value& object, const std::string& filePath);
    // The object saved under exactly this path string; nothing when the file is missing or
    // does not decipher or unarchive.
    std::optional<fnd::Value> loadObjectFromFilePath(const std::string& filePath);

    // Flags an existing file as excluded from backup; false when there is no file or the flag
    // could not be set.
    bool addSkipBackupAttributeToItemAtURL(const std::string& filePath);

    // Origin 0 documents, 1 library, 2 temp: that folder joined with `name`, made (without
    // intermediate folders) when missing. Nothing for another origin or when it cannot be made.
    std::optional<std::string> createFilePathWithName(const std::string& name, int64_t origin);

    // The cipher key (a setting); never logged.
    static std::string cipherKey();

private:
    std::string documentPath_;
    std::string libraryPath_;
    std::string tempPath_;
};
