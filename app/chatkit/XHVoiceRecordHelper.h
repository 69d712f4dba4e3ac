#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/media/audio/AudioRecorder.h"
#include "platform/ui/app/Application.h"

namespace fnd {
class Timer;
}

// Records one voice message at a time into an AAC file: the session and the recorder are
// prepared on a global queue, a 0.05 s meter timer on the main run loop samples the level off
// the main thread (one sample at a time, in order) and stops the recording past the time
// limit. Every completion and callback runs on the main thread.
class XHVoiceRecordHelper : public media::AudioRecorderDelegate, public std::enable_shared_from_this<XHVoiceRecordHelper> {
public:
    using PrepareRecorderCompletion = std::function<bool()>;
    using Completion = std::function<void()>;
    using CancelCompletion = std::function<void(const fnd::MaybeError& error)>;

    static constexpr double kMeterInterval = 0.05;
    static constexpr double kRecorderDuration = 160;  // the recorder's own stop; the limit comes first

    static std::shared_ptr<XHVoiceRecordHelper> init();
    ~XHVoiceRecordHelper() override;

    // ---- properties ----
    void setMaxTimeStopRecorderCompletion(Completion c);
    void setRecordProgress(std::function<void(float)> c);
    void setPeakPowerForChannel(std::function<void(float)> c);
    std::string recordPath() const;
    std::string recordDuration() const;
    float maxRecordTime() const { return maxRecordTime_.load(); }
    void setMaxRecordTime(float seconds) { maxRecordTime_ = seconds; }
    double currentTimeInterval() const;
    std::shared_ptr<media::AudioRecorder> recorder() const;
    bool isMetering() const;  // a meter timer runs

    // The recorder settings of every recording: AAC, 16 kHz, mono.
    static fnd::Dictionary recorderSettings();

    // ---- operations ----
    // The completion runs (main thread) only once a recorder really records; answering false
    // cancels the recording and deletes its file.
    void prepareRecordingWithPath(const std::string& path, PrepareRecorderCompletion prepareRecorderCompletion);
    void startRecordingWithStartRecorderCompletion(Completion startRecorderCompletion);
    void stopRecordingWithStopRecorderCompletion(Completion stopRecorderCompletion);
    void cancelledDeleteWithCompletion(CancelCompletion cancelledDeleteCompletion);
    void pauseRecordingWithPauseRecorderCompletion(Completion pauseRecorderCompletion);
    void resumeRecordingWithResumeRecorderCompletion(Completion resumeRecorderCompletion);

    // The meter timer's action: hands one sample to the sampling queue.
    void updateMeters();
    void getVoiceDuration(const std::string& recordPath);

    // The level picture's scale: 10 ^ (0.015 × dB), about 0.004 at −160 dB, 1 at 0 dB.
    static double levelForDecibels(double decibels);

private:
    void sample();
    void startBackgroundTask();
    void stopBackgroundTask();
    void resetTimer();
    void cancelRecording();
    void stopRecord();
    static void onMain(std::function<void()> task);

    mutable std::mutex mutex_;
    Completion maxTimeStopRecorderCompletion_;
    std::function<void(float)> recordProgress_;
    std::function<void(float)> peakPowerForChannel_;
    std::string recordPath_;
    std::string recordDuration_ = "0";
    std::atomic<float> maxRecordTime_{60};
    double currentTimeInterval_ = 0;
    std::shared_ptr<media::AudioRecorder> recorder_;
    std::shared_ptr<fnd::Timer> meterTimer_;
    std::atomic<bool> isPause_{false};
    ui::Application::BackgroundTaskIdentifier backgroundIdentifier_ = ui::Application::kBackgroundTaskInvalid;
    std::shared_ptr<fnd::DispatchQueue> meterQueue_;
};

using XHVoiceRecordHelperPtr = std::shared_ptr<XHVoiceRecordHelper>;
