/*
 * Records by pulling: there is no capture thread here, and takeSamplesLocked() turns the clock
 * time since the last take into samples, writes them to the file and adds them to the meter sums.
 * Queries, pause(), stop() and the limit task go through it. Methods ending in Locked expect
 * mutex_ to be held and call each other without locking, because the mutex is not recursive.
 * pause() leaves writer_ open so record() goes on in the same file, while endLocked() finishes the
 * file and posts the result to the main run loop.
 */
#include "platform/media/audio/AudioRecorder.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/audio/AacFileWriter.h"
#include "platform/media/audio/WavFileWriter.h"
#include "platform/media/audio/AudioError.h"
#include "platform/media/audio/AudioSession.h"
#include "platform/media/audio/input/AudioInput.h"

namespace media {

namespace {
double now() { return fnd::Clock::shared().monotonic(); }

float decibels(double amplitude) {
    // The negated test also catches NaN. An amplitude of 0.5 gives about -6 dB, and anything above
    // 1 is held at 0.
    if (!(amplitude > 0)) return AudioRecorder::kMinPower;
    return float(std::clamp(20 * std::log10(amplitude), double(AudioRecorder::kMinPower), 0.0));
}
}  // namespace

// Checks the arguments only; the file is not opened until prepareLocked().
AudioRecorder::Made AudioRecorder::make(const std::string& path, const RecorderSettings& settings) {
    if (path.empty()) return {nullptr, fnd::Error(audio_error::kBadArgument, kAudioErrorDomain, "no recording file")};
    if (auto e = settings.validateForPath(path)) return {nullptr, e};
    return {std::make_shared<AudioRecorder>(path, settings), std::nullopt};
}

AudioRecorder::Made AudioRecorder::make(const std::string& path, const fnd::Dictionary& settings) {
    fnd::MaybeError error;
    auto parsed = RecorderSettings::fromDictionary(settings, error);
    if (!parsed) return {nullptr, error};
    return make(path, *parsed);
}

AudioRecorder::AudioRecorder(std::string path, RecorderSettings settings)
    : path_(std::move(path)), settings_(settings) {}

AudioRecorder::~AudioRecorder() {
    if (limitTask_) fnd::RunLoop::main().cancel(limitTask_);
    if (recording_ && source_) source_->end();
}

void AudioRecorder::setDelegate(std::weak_ptr<AudioRecorderDelegate> d) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(d);
}

bool AudioRecorder::prepareToRecord() {
    std::lock_guard lock(mutex_);
    return prepareLocked();
}

bool AudioRecorder::prepareLocked() {
    // An open writer means a prepared or paused recording, so recorded_ and failed_ must survive
    // here; they are reset only for a new file.
    if (writer_) return true;
    if (settings_.formatId == kAudioFormatLinearPCM) {
        auto opened = WavFileWriter::open(path_, int(settings_.sampleRate), settings_.linearPCMBitDepth);
        if (!opened.writer) return false;
        writer_ = std::move(opened.writer);
    } else {
        auto opened = AacFileWriter::open(path_, int(settings_.sampleRate));
        if (!opened.writer) return false;
        writer_ = std::move(opened.writer);
    }
    failed_ = false;
    recorded_ = 0;
    return true;
}

bool AudioRecorder::record() {
    std::lock_guard lock(mutex_);
    return startLocked(0);
}

bool AudioRecorder::recordForDuration(double seconds) {
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(seconds > 0)) return false;
    std::lock_guard lock(mutex_);
    return startLocked(seconds);
}

bool AudioRecorder::startLocked(double limit) {
    if (recording_) return true;
    if (!AudioSession::shared()->canRecord()) return false;
    if (!prepareLocked()) return false;
    auto source = AudioInput::shared()->source();
    // begin() answers an error value, so true means failure. source_ is replaced only after it
    // succeeded.
    if (source->begin(int(settings_.sampleRate))) return false;
    source_ = std::move(source);
    recording_ = true;
    // Restarting the clock here keeps the time spent paused out of the recording.
    lastTake_ = now();
    // The limit counts from what is already recorded: 4 s recorded plus recordForDuration(5) gives
    // 9. Plain record() passes 0 and keeps an earlier limit, so a 10 s recording paused at 4 s
    // still ends at 10.
    limit_ = limit > 0 ? recorded_ + limit : limit_;
    scheduleLimitLocked();
    return true;
}

// Replaces a pending task, so at most one is outstanding. The delay is what remains of the limit,
// for example 6 s when 4 of 10 are recorded.
void AudioRecorder::scheduleLimitLocked() {
    if (limitTask_) fnd::RunLoop::main().cancel(limitTask_);
    limitTask_ = 0;
    if (!(limit_ > 0) || !recording_) return;
    std::weak_ptr<AudioRecorder> weak = weak_from_this();
    limitTask_ = fnd::RunLoop::main().postAfter(std::max(0.0, limit_ - recorded_), [weak] {
        auto self = weak.lock();
        if (!self) return;
        std::lock_guard lock(self->mutex_);
        self->limitTask_ = 0;
        self->takeSamplesLocked();
        // recorded_ is a sum of many takes and may land a hair under the limit: ten takes of 0.1
        // add up to 0.9999999999999999. The tolerance lets that count as reached.
        if (self->recording_ && self->recorded_ >= self->limit_ - 1e-9) self->endLocked(true);
    });
}

void AudioRecorder::takeSamplesLocked() {
    if (!recording_) return;
    double t = now();
    double elapsed = t - lastTake_;
    lastTake_ = t;
    // A late take must not run past the limit: with 9.5 s of 10 recorded and 0.8 s elapsed, only
    // 0.5 s is captured.
    if (limit_ > 0) elapsed = std::min(elapsed, limit_ - recorded_);
    if (elapsed < 0) elapsed = 0;
    auto samples = source_->capture(elapsed);
    recorded_ += elapsed;
    if (samples.empty()) return;
    // After the first write error nothing more is written to this file, but time and meters go on;
    // endLocked() reports the failure.
    if (writer_ && !failed_ && writer_->write(samples.data(), samples.size())) failed_ = true;
    for (float s : samples) {
        sumSquares_ += double(s) * s;
        meterPeak_ = std::max(meterPeak_, std::fabs(s));
    }
    meterCount_ += samples.size();
}

void AudioRecorder::pause() {
    std::lock_guard lock(mutex_);
    if (!recording_) return;
    // Taken while recording_ is still true, otherwise the sound since the last take would be lost.
    takeSamplesLocked();
    recording_ = false;
    source_->end();
    if (limitTask_) fnd::RunLoop::main().cancel(limitTask_);
    limitTask_ = 0;
}

void AudioRecorder::stop() {
    std::lock_guard lock(mutex_);
    // Without an open file there is nothing to report, so a second stop() does not call the
    // delegate again.
    endLocked(writer_ != nullptr);
}

void AudioRecorder::endLocked(bool notify) {
    takeSamplesLocked();
    if (recording_) source_->end();
    recording_ = false;
    if (limitTask_) fnd::RunLoop::main().cancel(limitTask_);
    limitTask_ = 0;
    limit_ = 0;
    recorded_ = 0;
    bool success = !failed_;
    // Finishing can fail too, and then the recording counts as unsuccessful even if each write
    // went well.
    if (writer_ && writer_->finish()) success = false;
    writer_.reset();
    if (!notify) return;
    std::weak_ptr<AudioRecorder> weak = weak_from_this();
    fnd::RunLoop::main().post([weak, success] {
        auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<AudioRecorderDelegate> d;
        {
            // The lock covers only the copy of the delegate pointer. It is released before the
            // call, because a delegate that asks the recorder anything would otherwise deadlock.
            std::lock_guard lock(self->mutex_);
            d = self->delegate_.lock();
        }
        if (d) d->audioRecorderDidFinishRecording(*self, success);
    });
}

bool AudioRecorder::isRecording() {
    std::lock_guard lock(mutex_);
    takeSamplesLocked();
    return recording_;
}

double AudioRecorder::currentTime() {
    std::lock_guard lock(mutex_);
    takeSamplesLocked();
    return writer_ ? recorded_ : 0;
}

bool AudioRecorder::deleteRecording() {
    std::lock_guard lock(mutex_);
    if (recording_) return false;
    // The file is closed before it is removed. The result of finish() does not matter for a file
    // about to go, and the delegate is not told.
    if (writer_) writer_->finish();
    writer_.reset();
    recorded_ = 0;
    return fnd::paths::removeFile(path_);
}

bool AudioRecorder::isMeteringEnabled() const {
    std::lock_guard lock(mutex_);
    return metering_;
}

void AudioRecorder::setMeteringEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    metering_ = enabled;
}

void AudioRecorder::updateMeters() {
    std::lock_guard lock(mutex_);
    if (!metering_) return;
    takeSamplesLocked();
    // With no new samples the previous levels stand, which also avoids dividing by zero.
    if (meterCount_ == 0) return;
    // The average is the root mean square of the samples, the peak their largest absolute value;
    // both sums then start afresh.
    average_ = decibels(std::sqrt(sumSquares_ / double(meterCount_)));
    peak_ = decibels(meterPeak_);
    sumSquares_ = 0;
    meterCount_ = 0;
    meterPeak_ = 0;
}

float AudioRecorder::averagePowerForChannel(int channel) const {
    std::lock_guard lock(mutex_);
    // Recordings are mono, so only channel 0 has a level.
    return metering_ && channel == 0 ? average_ : kMinPower;
}

float AudioRecorder::peakPowerForChannel(int channel) const {
    std::lock_guard lock(mutex_);
    return metering_ && channel == 0 ? peak_ : kMinPower;
}

}  // namespace media
