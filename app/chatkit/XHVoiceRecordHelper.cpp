/*
 * Runs a recorder that several threads share: a global queue prepares it, a timer triggers samples
 * on a serial queue, and the caller starts, stops or cancels it. mutex_ guards the shared fields
 * and is released before the recorder is used or a callback runs. A stop moves recorder_ out under
 * the lock, so of two competing stops only one acts, and later samples find nothing to do. Call
 * prepare first and start after its completion, then end with stop or cancel; these two also end
 * the background task.
 */
#include "app/chatkit/XHVoiceRecordHelper.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/foundation/Timer.h"
#include "platform/media/audio/AudioPlayer.h"
#include "platform/media/audio/AudioSession.h"
#include "platform/media/audio/RecorderSettings.h"

std::shared_ptr<XHVoiceRecordHelper> XHVoiceRecordHelper::init() {
    auto helper = std::make_shared<XHVoiceRecordHelper>();
    // The queue is made here and not in the constructor; without it updateMeters does nothing.
    helper->meterQueue_ = fnd::DispatchQueue::serial("XHVoiceRecordHelper.meter");
    return helper;
}

XHVoiceRecordHelper::~XHVoiceRecordHelper() {
    // No step here relies on a weak pointer to this object, which can no longer be locked during
    // destruction. The recorded file stays on disk.
    stopRecord();
    {
        std::lock_guard lock(mutex_);
        recordPath_.clear();
    }
    stopBackgroundTask();
    if (meterQueue_) meterQueue_->stop();
}

void XHVoiceRecordHelper::onMain(std::function<void()> task) {
    if (!task) return;
    auto main = fnd::DispatchQueue::main();
    // On the main thread the task runs before the call returns; from elsewhere it is queued.
    // Callers must be ready for both.
    if (main->isCurrent())
        task();
    else
        main->async(std::move(task));
}

// ---- properties ----

void XHVoiceRecordHelper::setMaxTimeStopRecorderCompletion(Completion c) {
    std::lock_guard lock(mutex_);
    maxTimeStopRecorderCompletion_ = std::move(c);
}

void XHVoiceRecordHelper::setRecordProgress(std::function<void(float)> c) {
    std::lock_guard lock(mutex_);
    recordProgress_ = std::move(c);
}

void XHVoiceRecordHelper::setPeakPowerForChannel(std::function<void(float)> c) {
    std::lock_guard lock(mutex_);
    peakPowerForChannel_ = std::move(c);
}

std::string XHVoiceRecordHelper::recordPath() const {
    std::lock_guard lock(mutex_);
    return recordPath_;
}

std::string XHVoiceRecordHelper::recordDuration() const {
    std::lock_guard lock(mutex_);
    return recordDuration_;
}

double XHVoiceRecordHelper::currentTimeInterval() const {
    std::lock_guard lock(mutex_);
    return currentTimeInterval_;
}

std::shared_ptr<media::AudioRecorder> XHVoiceRecordHelper::recorder() const {
    std::lock_guard lock(mutex_);
    // The returned copy keeps the recorder alive for the caller even if another thread clears the
    // field meanwhile.
    return recorder_;
}

bool XHVoiceRecordHelper::isMetering() const {
    std::lock_guard lock(mutex_);
    return meterTimer_ && meterTimer_->isValid();
}

fnd::Dictionary XHVoiceRecordHelper::recorderSettings() {
    return fnd::Dictionary{
        {media::kAudioFormatIDKey, fnd::Value(int64_t{media::kAudioFormatMPEG4AAC})},
        {media::kAudioSampleRateKey, fnd::Value(16000.0)},
        {media::kAudioNumberOfChannelsKey, fnd::Value(1)},
    };
}

// Compresses the decibel range for the level pictures: −40 dB gives 10 ^ −0.6, about 0.25, which
// selects the third picture. Values above 0 dB give more than 1.
double XHVoiceRecordHelper::levelForDecibels(double decibels) { return std::pow(10.0, 0.015 * decibels); }

// ---- recording ----

void XHVoiceRecordHelper::prepareRecordingWithPath(const std::string& path,
                                                   PrepareRecorderCompletion prepareRecorderCompletion) {
    // Queued work must not keep the helper alive; if it is gone by the time the block runs,
    // nothing is prepared.
    std::weak_ptr<XHVoiceRecordHelper> weak = weak_from_this();
    fnd::DispatchQueue::global()->async([weak, path, completion = std::move(prepareRecorderCompletion)] {
        auto self = weak.lock();
        if (!self) return;
        self->isPause_ = false;
        auto session = media::AudioSession::shared();
        // Both session calls return an error when they fail. Leaving here means the completion
        // never runs, so the caller has to cope with a press that gets no answer.
        if (session->setCategory(media::AudioSessionCategory::PlayAndRecord)) return;
        if (session->setActive(true)) return;
        fnd::Dictionary settings = recorderSettings();
        std::shared_ptr<media::AudioRecorder> existing;
        {
            std::lock_guard lock(self->mutex_);
            self->recordPath_ = path;
            existing = self->recorder_;
        }
        if (existing) {
            // A recording still runs: end it and start none.
            self->cancelRecording();
            return;
        }
        auto made = media::AudioRecorder::make(path, settings);
        if (!made.recorder || made.error) return;
        auto recorder = made.recorder;
        recorder->setDelegate(self);
        recorder->prepareToRecord();
        recorder->setMeteringEnabled(true);
        // Sound is captured from this call on, before startRecordingWithStartRecorderCompletion.
        // The shorter limit in maxRecordTime_ is checked only by sample(), which needs the meter
        // timer that the later call starts.
        if (!recorder->recordForDuration(kRecorderDuration)) {
            // Nothing records: nobody is told to go on, and no empty file is left behind.
            recorder->deleteRecording();
            session->setActive(false, media::kAudioSessionSetActiveNotifyOthersOnDeactivation);
            return;
        }
        {
            std::lock_guard lock(self->mutex_);
            // Published only once it records, so a failed attempt is never visible through
            // recorder().
            self->recorder_ = recorder;
        }
        self->startBackgroundTask();
        // Queued after the recorder is stored, because the completion may call
        // startRecordingWithStartRecorderCompletion, which does nothing without one. A null
        // completion counts as a yes.
        fnd::DispatchQueue::main()->async([weak, completion] {
            auto self = weak.lock();
            if (!self) return;
            bool goOn = completion ? completion() : true;
            if (!goOn) self->cancelledDeleteWithCompletion(nullptr);
        });
    });
}

void XHVoiceRecordHelper::startRecordingWithStartRecorderCompletion(Completion startRecorderCompletion) {
    auto rec = recorder();
    // Without a recorder, or if it refuses, no timer starts and the completion is not called.
    if (!rec || !rec->record()) return;
    std::shared_ptr<fnd::Timer> old;
    {
        std::lock_guard lock(mutex_);
        // Takes out a timer left from an earlier start; two running timers would sample twice as
        // often.
        old = std::move(meterTimer_);
    }
    if (old) old->invalidate();
    std::weak_ptr<XHVoiceRecordHelper> weak = weak_from_this();
    auto timer = fnd::Timer::scheduled(kMeterInterval, true, [weak] {
        if (auto self = weak.lock()) self->updateMeters();
    });
    {
        std::lock_guard lock(mutex_);
        meterTimer_ = timer;
    }
    onMain(std::move(startRecorderCompletion));
}

void XHVoiceRecordHelper::updateMeters() {
    if (!recorder() || !meterQueue_) return;
    std::weak_ptr<XHVoiceRecordHelper> weak = weak_from_this();
    meterQueue_->async([weak] {
        if (auto self = weak.lock()) self->sample();
    });
}

void XHVoiceRecordHelper::sample() {
    auto rec = recorder();
    if (!rec) return;
    rec->updateMeters();
    double now = rec->currentTime();
    // Read once, so the progress value and the limit test of one sample use the same limit even if
    // it is changed meanwhile.
    float limit = maxRecordTime_.load();
    std::function<void(float)> progress, peak;
    {
        std::lock_guard lock(mutex_);
        currentTimeInterval_ = now;
        progress = recordProgress_;
        peak = peakPowerForChannel_;
    }
    // A pause holds back progress but not the level. With a limit of 60, 30 seconds report 0.5;
    // the sample that ends the recording reports slightly more than 1.
    if (!isPause_ && progress) {
        float value = static_cast<float>(now / limit);
        fnd::DispatchQueue::main()->async([progress, value] { progress(value); });
    }
    if (peak) {
        float level = static_cast<float>(levelForDecibels(rec->averagePowerForChannel(0)));
        fnd::DispatchQueue::main()->async([peak, level] { peak(level); });
    }
    // Strictly greater: at a limit of 60 a sample at exactly 60.0 lets the recording run, and a
    // following one at about 60.05 ends it.
    if (now > limit) {
        {
            // Only the sample that still finds this recording running ends it.
            std::lock_guard lock(mutex_);
            // If a stop took the recorder out while this sample ran, the limit callback must stay
            // silent, or the recording would be reported as ended twice.
            if (recorder_ != rec) return;
        }
        // Called with the lock released, because it takes mutex_ itself and a std::mutex cannot be
        // locked twice by one thread.
        stopRecord();
        Completion done;
        {
            std::lock_guard lock(mutex_);
            done = maxTimeStopRecorderCompletion_;
        }
        // Neither the duration nor the background task has been dealt with at this point. The
        // callback is expected to call stopRecordingWithStopRecorderCompletion, which does both
        // and finds the recorder already stopped.
        if (done) fnd::DispatchQueue::main()->async(done);
    }
}

void XHVoiceRecordHelper::stopRecordingWithStopRecorderCompletion(Completion stopRecorderCompletion) {
    isPause_ = false;
    stopBackgroundTask();
    // The file is complete only once the recorder stopped: read its duration after that.
    stopRecord();
    // Must come before the completion, which may read recordDuration() at once.
    getVoiceDuration(recordPath());
    onMain(std::move(stopRecorderCompletion));
}

void XHVoiceRecordHelper::cancelledDeleteWithCompletion(CancelCompletion cancelledDeleteCompletion) {
    isPause_ = false;
    stopBackgroundTask();
    // The recorder is stopped before its file is removed, so that it is not still writing to it.
    stopRecord();
    std::string path = recordPath();
    fnd::MaybeError error;
    std::error_code ec;
    // A file that is already missing is not an error. recordPath_ keeps its value afterwards and
    // may therefore name a deleted file.
    if (!path.empty() && std::filesystem::exists(path, ec)) {
        // remove answers false without an error code if the file vanished after the check above;
        // the fallback code and text cover that case.
        if (!std::filesystem::remove(path, ec) || ec)
            error = fnd::Error(ec ? ec.value() : 4, "NSCocoaErrorDomain", ec ? ec.message() : "could not remove");
    }
    if (cancelledDeleteCompletion) onMain([cancelledDeleteCompletion, error] { cancelledDeleteCompletion(error); });
}

void XHVoiceRecordHelper::pauseRecordingWithPauseRecorderCompletion(Completion pauseRecorderCompletion) {
    isPause_ = true;
    auto rec = recorder();
    if (rec) rec->pause();
    // Having no recorder counts as paused. If the recorder still records after the request, the
    // completion is not called.
    if (!rec || !rec->isRecording()) onMain(std::move(pauseRecorderCompletion));
}

void XHVoiceRecordHelper::resumeRecordingWithResumeRecorderCompletion(Completion resumeRecorderCompletion) {
    isPause_ = false;
    auto rec = recorder();
    // The pause flag is cleared even if the recorder refuses to go on; only the completion depends
    // on success.
    if (rec && rec->record()) onMain(std::move(resumeRecorderCompletion));
}

void XHVoiceRecordHelper::getVoiceDuration(const std::string& recordPath) {
    auto made = media::AudioPlayer::withContentsOfFile(recordPath);
    // An unreadable file yields "0.0" instead of an old duration. A length of 3.44 seconds becomes
    // "3.4".
    double seconds = made.player && !made.error ? made.player->duration() : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    // Locked only now, so opening the file does not hold up other threads waiting for the mutex.
    std::lock_guard lock(mutex_);
    recordDuration_ = text;
}

// ---- internal steps ----

void XHVoiceRecordHelper::startBackgroundTask() {
    // Only one identifier is kept. Overwriting one that is still open would leave its task without
    // anyone to end it.
    stopBackgroundTask();
    std::weak_ptr<XHVoiceRecordHelper> weak = weak_from_this();
    // The handler ends the task when the granted time runs out; it does not stop the recording.
    auto id = ui::Application::shared()->beginBackgroundTask([weak] {
        if (auto self = weak.lock()) self->stopBackgroundTask();
    });
    std::lock_guard lock(mutex_);
    backgroundIdentifier_ = id;
}

void XHVoiceRecordHelper::stopBackgroundTask() {
    ui::Application::BackgroundTaskIdentifier id;
    {
        std::lock_guard lock(mutex_);
        id = backgroundIdentifier_;
        // Read and cleared under one lock, so the expiry handler and a normal stop cannot both end
        // the same task.
        backgroundIdentifier_ = ui::Application::kBackgroundTaskInvalid;
    }
    if (id != ui::Application::kBackgroundTaskInvalid) ui::Application::shared()->endBackgroundTask(id);
}

void XHVoiceRecordHelper::resetTimer() {
    std::shared_ptr<fnd::Timer> timer;
    {
        std::lock_guard lock(mutex_);
        timer = std::move(meterTimer_);
    }
    if (!timer) return;
    // The timer is invalidated on the main thread, where it runs. The queued block holds the timer
    // and not the helper, so it also works after the helper is destroyed.
    if (fnd::DispatchQueue::main()->isCurrent())
        timer->invalidate();
    else
        fnd::DispatchQueue::main()->async([timer] { timer->invalidate(); });
}

void XHVoiceRecordHelper::cancelRecording() {
    std::shared_ptr<media::AudioRecorder> rec;
    {
        std::lock_guard lock(mutex_);
        // Moving the pointer leaves the field null, which makes any later call return below.
        rec = std::move(recorder_);
    }
    if (!rec) return;
    if (rec->isRecording()) {
        rec->stop();
        // Deactivation errors change nothing here.
        (void)media::AudioSession::shared()->setActive(false, media::kAudioSessionSetActiveNotifyOthersOnDeactivation);
    }
}

void XHVoiceRecordHelper::stopRecord() {
    // The recorder goes first: if invalidating the timer has to be queued, a tick in between finds
    // no recorder and samples nothing.
    cancelRecording();
    resetTimer();
}
