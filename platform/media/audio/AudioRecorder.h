#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/media/audio/RecorderSettings.h"
#include "platform/media/audio/input/AudioInputSource.h"

namespace media {

class AudioFileWriter;
class AudioRecorder;

class AudioRecorderDelegate {
public:
    virtual ~AudioRecorderDelegate() = default;
    // On the main run loop after stop() or the end of recordForDuration().
    virtual void audioRecorderDidFinishRecording(AudioRecorder& /*recorder*/, bool /*successfully*/) {}
};

// Records the device's sound input (AudioInput) into a file: AAC in ADTS frames, or linear
// PCM in a WAVE file, as the settings ask. Samples are
// taken from the input as the clock advances (on the manual clock in tests; a live
// microphone answers what it heard) whenever the recorder is asked anything. Safe to call
// from any thread; the delegate hears on the main run loop.
class AudioRecorder : public std::enable_shared_from_this<AudioRecorder> {
public:
    static constexpr float kMinPower = -160;

    struct Made {
        std::shared_ptr<AudioRecorder> recorder;
        fnd::MaybeError error;
    };
    static Made make(const std::string& path, const RecorderSettings& settings);
    static Made make(const std::string& path, const fnd::Dictionary& settings);

    ~AudioRecorder();

    void setDelegate(std::weak_ptr<AudioRecorderDelegate> d);
    const std::string& url() const { return path_; }
    const RecorderSettings& settings() const { return settings_; }

    bool prepareToRecord();          // creates the file
    bool record();                    // starts or resumes; needs a session that can record
    bool recordForDuration(double seconds);  // stops by itself after `seconds` of recording
    void pause();
    void stop();
    bool isRecording();
    double currentTime();             // seconds recorded; 0 once stopped
    bool deleteRecording();           // only while not recording

    bool isMeteringEnabled() const;
    void setMeteringEnabled(bool enabled);
    void updateMeters();              // levels of the samples since the last update
    float averagePowerForChannel(int channel) const;  // dB, -160…0
    float peakPowerForChannel(int channel) const;

    AudioRecorder(std::string path, RecorderSettings settings);

private:
    bool prepareLocked();
    bool startLocked(double limit);
    void takeSamplesLocked();
    void endLocked(bool notify);
    void scheduleLimitLocked();

    mutable std::mutex mutex_;
    std::string path_;
    RecorderSettings settings_;
    std::weak_ptr<AudioRecorderDelegate> delegate_;
    std::unique_ptr<AudioFileWriter> writer_;
    AudioInputSourcePtr source_;
    bool recording_ = false;
    bool failed_ = false;
    double recorded_ = 0;   // seconds of input taken
    double lastTake_ = 0;   // clock of the last take
    double limit_ = 0;      // 0: none
    uint64_t limitTask_ = 0;
    bool metering_ = false;
    double sumSquares_ = 0;
    size_t meterCount_ = 0;
    float meterPeak_ = 0;
    float average_ = kMinPower;
    float peak_ = kMinPower;
};

}  // namespace media
