#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

// The folder of voice files (Documents/Audio): paths, time-stamped names, the linear-PCM
// recorder settings, and removal of recordings and their conversions. Names come from
// messages, so a name is taken only when it is letters, digits, ".", "-" and "_" (no "..");
// anything else has no path and removes nothing.
class XHVoiceCommonHelper {
public:
    static std::string getCacheDirectory();
    // "yyyyMMddHHmmss" in the device's time zone, then "localfile".
    static std::string getCurrentTimeString();

    static bool isSafeFileName(const std::string& name);
    // Folder + "/" + name + "." + type; nothing for an unsafe name or type.
    static std::optional<std::string> getPathByFileName(const std::string& fileName, const std::string& type);
    static std::optional<std::string> getPathByFileName(const std::string& fileName);

    static bool fileExistsAtPath(const std::string& path);
    static bool deleteFileAtPath(const std::string& path);

    static fnd::Dictionary getAudioRecorderSettingDict();

    // Deletes folder/name.type when present; errors are ignored.
    static void removeRecordedFile(const std::string& name, const std::string& type);
    // The .amr file, the .wav it came from (name without "wavToAmr") and that wav's
    // "amrToWav" conversion; then the block. An empty name does nothing.
    static void removeRecordedFileWithOnlyName(const std::optional<std::string>& name,
                                               const std::function<void()>& block);
    // No name: empties the folder. A name: removes every entry but local recordings.
    static void removeAudioFile(const std::optional<std::string>& name, const std::function<void()>& block);
};
