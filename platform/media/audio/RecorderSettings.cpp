/*
 * Turns a loosely typed dictionary into RecorderSettings and checks them in two stages.
 * fromDictionary() looks only at types; ranges and supported formats are left to validate(), and
 * validateForPath() adds the file name rule on top. AudioRecorder::make() runs them in that order
 * before it creates a recorder.
 */
#include "platform/media/audio/RecorderSettings.h"

#include <cctype>

#include "platform/media/audio/AudioError.h"
#include "platform/media/audio/WavFileWriter.h"

namespace media {

namespace {
fnd::Error bad(const std::string& text) { return fnd::Error(audio_error::kBadArgument, kAudioErrorDomain, text); }
}  // namespace

std::optional<RecorderSettings> RecorderSettings::fromDictionary(const fnd::Dictionary& d, fnd::MaybeError& error) {
    RecorderSettings s;
    // Answers false only for a value of the wrong type. The || chain below then stops, so the
    // error names the first bad key.
    auto number = [&](const char* key, auto& field) {
        const fnd::Value* v = d.find(key);
        if (!v) return true;
        if (!v->isNumber()) {
            error = bad(std::string(key) + " is not a number");
            return false;
        }
        using T = std::decay_t<decltype(field)>;
        // The field's own type picks the conversion: sampleRate is read as a double, the other
        // fields as integers.
        field = std::is_floating_point_v<T> ? T(v->asDouble()) : T(v->asInt());
        return true;
    };
    if (!number(kAudioFormatIDKey, s.formatId) || !number(kAudioSampleRateKey, s.sampleRate) ||
        !number(kAudioNumberOfChannelsKey, s.numberOfChannels) || !number(kAudioLinearPCMBitDepthKey, s.linearPCMBitDepth))
        return std::nullopt;
    error.reset();
    return s;
}

fnd::MaybeError RecorderSettings::validate() const {
    if (formatId != kAudioFormatMPEG4AAC && formatId != kAudioFormatLinearPCM)
        return bad("only AAC and linear PCM are recorded");
    if (formatId == kAudioFormatLinearPCM && !WavFileWriter::isSupportedBitDepth(linearPCMBitDepth))
        return bad("linear PCM is recorded with 8, 16, 24 or 32 bits");
    if (numberOfChannels != 1) return bad("only mono is recorded");
    // Written as a negated range so that NaN is refused too.
    if (!(sampleRate >= 8000 && sampleRate <= 48000)) return bad("sample rate out of range");
    return std::nullopt;
}

fnd::MaybeError RecorderSettings::validateForPath(const std::string& path) const {
    if (auto e = validate()) return e;
    if (formatId != kAudioFormatLinearPCM) return std::nullopt;
    // A path under four characters leaves ext empty and is refused; "Take.WAV" passes once
    // lower-cased.
    std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
    for (auto& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".wav") return bad("linear PCM is written to .wav files");
    return std::nullopt;
}

}  // namespace media
