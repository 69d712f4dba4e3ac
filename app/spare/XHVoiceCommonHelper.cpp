/*
 * Maps voice file names to paths in one folder and deletes files there. Lookups and removals by
 * name go through isSafeFileName before a path is built, while removeAudioFile works on the
 * entries it finds in the folder. The "localfile" mark ties two methods together:
 * getCurrentTimeString appends it, and removeAudioFile recognises local recordings by it, so both
 * must use the same text.
 */
#include "app/spare/XHVoiceCommonHelper.h"

#include <filesystem>
#include <system_error>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Paths.h"
#include "platform/media/audio/RecorderSettings.h"

namespace {

constexpr const char* kLocalFileMark = "localfile";

// The text to remove must not be empty: find would match at the same place forever without the
// string getting shorter.
void removeAll(std::string& s, const std::string& what) {
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at)) s.erase(at, what.size());
}

}  // namespace

std::string XHVoiceCommonHelper::getCacheDirectory() {
    std::string folder = fnd::paths::join(fnd::paths::documents(), "Audio");
    if (!fnd::paths::fileExists(folder)) {
        // With an error code a failed creation does not throw, and the path is returned even so.
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
    }
    return folder;
}

std::string XHVoiceCommonHelper::getCurrentTimeString() {
    // The name is only as fine as a second, so two calls within the same second return the same
    // name.
    static const fnd::DateFormatter formatter("yyyyMMddHHmmss");
    return formatter.string(fnd::Date{fnd::Clock::shared().now()}) + kLocalFileMark;
}

bool XHVoiceCommonHelper::isSafeFileName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name.find("..") != std::string::npos) return false;
    // With no "/" in the accepted set, a name cannot reach into another folder: "a/b" fails at its
    // second character.
    for (unsigned char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::string> XHVoiceCommonHelper::getPathByFileName(const std::string& fileName,
                                                                  const std::string& type) {
    // The joined name is checked as well, because two good parts can make a bad whole: "a." and
    // "wav" give "a..wav", and two long parts can pass 255 together.
    if (!isSafeFileName(fileName) || !isSafeFileName(type) || !isSafeFileName(fileName + "." + type)) return std::nullopt;
    return getCacheDirectory() + "/" + fileName + "." + type;
}

std::optional<std::string> XHVoiceCommonHelper::getPathByFileName(const std::string& fileName) {
    if (!isSafeFileName(fileName)) return std::nullopt;
    return getCacheDirectory() + "/" + fileName;
}

bool XHVoiceCommonHelper::fileExistsAtPath(const std::string& path) { return fnd::paths::fileExists(path); }

bool XHVoiceCommonHelper::deleteFileAtPath(const std::string& path) {
    std::error_code ec;
    // False also when nothing was there to remove.
    return std::filesystem::remove(path, ec) && !ec;
}

fnd::Dictionary XHVoiceCommonHelper::getAudioRecorderSettingDict() {
    // One second of sound takes 8000 samples * 2 bytes * 1 channel = 16000 bytes.
    return fnd::Dictionary{
        {media::kAudioSampleRateKey, fnd::Value(8000.0)},
        {media::kAudioFormatIDKey, fnd::Value(int64_t{media::kAudioFormatLinearPCM})},
        {media::kAudioLinearPCMBitDepthKey, fnd::Value(16)},
        {media::kAudioNumberOfChannelsKey, fnd::Value(1)},
    };
}

void XHVoiceCommonHelper::removeRecordedFile(const std::string& name, const std::string& type) {
    auto path = getPathByFileName(name, type);
    if (path && fileExistsAtPath(*path)) deleteFileAtPath(*path);
}

void XHVoiceCommonHelper::removeRecordedFileWithOnlyName(const std::optional<std::string>& name,
                                                         const std::function<void()>& block) {
    // This return skips the block too, so a caller must not count on it for an empty name.
    if (!name || name->empty()) return;
    removeRecordedFile(*name, "amr");
    std::string wav = *name;
    // For "12wavToAmr" the three files are "12wavToAmr.amr", "12.wav" and "12amrToWav.amr".
    removeAll(wav, "wavToAmr");
    removeRecordedFile(wav, "wav");
    removeRecordedFile(wav + "amrToWav", "amr");
    if (block) block();
}

void XHVoiceCommonHelper::removeAudioFile(const std::optional<std::string>& name, const std::function<void()>& block) {
    std::string folder = getCacheDirectory();
    // Only whether a name was given matters; its text is not compared with the entries.
    bool keepLocal = name && !name->empty();
    std::error_code ec;
    // Paths are gathered first and deleted afterwards, since it is unspecified whether a running
    // directory iterator notices removals. If the folder can't be opened the list stays empty and
    // the block still runs.
    std::vector<std::filesystem::path> doomed;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string leaf = entry.path().filename().string();
        // The mark counts anywhere in the name, so a local recording's conversions are kept as
        // well.
        if (keepLocal && leaf.find(kLocalFileMark) != std::string::npos) continue;
        doomed.push_back(entry.path());
    }
    // Entries only: a link in the folder is removed, never followed.
    for (const auto& path : doomed) {
        std::error_code removeError;
        if (std::filesystem::is_directory(std::filesystem::symlink_status(path)))
            std::filesystem::remove_all(path, removeError);
        else
            std::filesystem::remove(path, removeError);
    }
    if (block) block();
}
