/*
 * Plays voices mixed into one audio device or, with no device open, lets them run silently against
 * the monotonic clock. With a device, mix() advances each voice's cursor on the audio thread;
 * without one, the position follows from elapsed time and a delayed main loop task marks the end.
 * Both ways end in onRanOut(), which retires the voice, completes its played_ entry and calls its
 * callback. openDevice() and closeDevice() translate positions between the two. Methods ending in
 * Locked expect mutex_ to be held.
 */
#include "platform/media/audio/AudioOutput.h"

#include <algorithm>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Singletons.h"
#include "platform/media/audio/AudioDevice.h"

namespace media {

// A started sound. Positions count from the start of the clip, not from `from`, so the time
// actually sounded is the position minus `from`.
struct AudioOutput::Voice {
    PcmBufferPtr pcm;
    std::function<void()> finished;
    // Index of this voice's entry in played_; clearPlayed() rewrites it when entries move.
    size_t playedIndex = 0;
    double from = 0;
    bool paused = false;
    bool ranOut = false;      // the device played the last sample; the finish is on its way
    // Headless sink: position = basePosition + (clock - startedAt) while playing.
    double basePosition = 0;
    double startedAt = 0;
    // 0 means that no finish is scheduled.
    uint64_t finishTask = 0;
    // Device: the next frame to send.
    size_t cursor = 0;
};

namespace {
double now() { return fnd::Clock::shared().monotonic(); }
}  // namespace

std::shared_ptr<AudioOutput> AudioOutput::shared() { return fnd::Singletons::shared<AudioOutput>(); }

AudioOutput::~AudioOutput() {
    // The device thread reads the voices: it stops before they go.
    device_.reset();
    for (auto& [id, v] : voices_)
        if (v.finishTask) fnd::RunLoop::main().cancel(v.finishTask);
}

fnd::MaybeError AudioOutput::openDevice() {
    std::lock_guard lock(mutex_);
    if (device_) return std::nullopt;
    std::weak_ptr<AudioOutput> weak = weak_from_this();
    // The output owns the device, so a strong pointer in its callback would keep both alive for
    // good.
    auto opened = AudioDevice::open(kSampleRate, [weak](float* out, int frames) {
        if (auto self = weak.lock()) self->mix(out, frames);
        else std::fill(out, out + frames, 0.0f);
    });
    if (!opened.device) return opened.error;
    // Voices under way carry on from where the sink had them.
    for (auto& [id, v] : voices_) {
        // Read while device_ is still empty: once it is set, positionLocked() answers from the
        // cursor, which the clock never moved.
        double pos = positionLocked(v);
        // From now on mix() notices the end, so the timed finish would come on top of it.
        if (v.finishTask) fnd::RunLoop::main().cancel(v.finishTask);
        v.finishTask = 0;
        v.cursor = std::min(v.pcm->samples.size(), size_t(pos * kSampleRate));
    }
    device_ = std::move(opened.device);
    device_->resume();
    return std::nullopt;
}

void AudioOutput::closeDevice() {
    std::unique_ptr<AudioDevice> closing;
    {
        std::lock_guard lock(mutex_);
        closing = std::move(device_);
    }
    closing.reset();  // waits for the device thread, outside the lock it takes
    std::lock_guard lock(mutex_);
    for (auto& [id, v] : voices_) {
        // Its onRanOut() is already posted, so it needs no timer.
        if (v.ranOut) continue;
        v.basePosition = double(v.cursor) / kSampleRate;
        v.startedAt = now();
        if (!v.paused) scheduleFinishLocked(id, v);
    }
}

bool AudioOutput::hasDevice() const {
    std::lock_guard lock(mutex_);
    return device_ != nullptr;
}

AudioOutput::VoiceId AudioOutput::start(PcmBufferPtr pcm, std::string label, std::function<void()> finished,
                                        double from) {
    // 0 tells the caller that nothing was started. Nothing here resamples, so the clip must
    // already be at kSampleRate.
    if (!pcm || pcm->samples.empty() || pcm->sampleRate != kSampleRate) return 0;
    std::lock_guard lock(mutex_);
    VoiceId id = nextId_++;
    Voice v;
    v.from = std::clamp(from, 0.0, pcm->duration());
    // Both forms of the position are set, so the voice starts at the right place with or without a
    // device.
    v.basePosition = v.from;
    v.startedAt = now();
    v.cursor = size_t(v.from * kSampleRate);
    v.finished = std::move(finished);
    v.playedIndex = played_.size();
    played_.push_back({std::move(label), pcm->duration(), 0, false, route_});
    // Moved last, because the lines above still read the duration through pcm.
    v.pcm = std::move(pcm);
    auto& stored = voices_.emplace(id, std::move(v)).first->second;
    if (!device_) scheduleFinishLocked(id, stored);
    return id;
}

void AudioOutput::pause(VoiceId id) {
    std::lock_guard lock(mutex_);
    auto it = voices_.find(id);
    if (it == voices_.end() || it->second.paused) return;
    auto& v = it->second;
    // Must come before paused is set, since a paused voice just reports its old basePosition.
    // Started at clock 10 from 2 s and paused at clock 13, it keeps 5 s.
    v.basePosition = positionLocked(v);
    v.paused = true;
    if (v.finishTask) fnd::RunLoop::main().cancel(v.finishTask);
    v.finishTask = 0;
}

void AudioOutput::resume(VoiceId id) {
    std::lock_guard lock(mutex_);
    auto it = voices_.find(id);
    // A playing voice is left alone: resetting startedAt would lose the time played since.
    if (it == voices_.end() || !it->second.paused) return;
    auto& v = it->second;
    v.paused = false;
    v.startedAt = now();
    if (!device_) scheduleFinishLocked(id, v);
}

void AudioOutput::stop(VoiceId id) {
    std::lock_guard lock(mutex_);
    // The finished callback is dropped with the voice, not called. An onRanOut() already posted
    // finds no voice and returns.
    if (voices_.count(id)) retireLocked(id, false);
}

bool AudioOutput::isActive(VoiceId id) const {
    std::lock_guard lock(mutex_);
    auto it = voices_.find(id);
    // A voice that ran out stays in the map until the main loop retires it, but no longer counts
    // as active.
    return it != voices_.end() && !it->second.ranOut;
}

bool AudioOutput::isPaused(VoiceId id) const {
    std::lock_guard lock(mutex_);
    auto it = voices_.find(id);
    return it != voices_.end() && it->second.paused;
}

double AudioOutput::position(VoiceId id) const {
    std::lock_guard lock(mutex_);
    auto it = voices_.find(id);
    return it == voices_.end() ? 0 : positionLocked(it->second);
}

size_t AudioOutput::activeCount() const {
    std::lock_guard lock(mutex_);
    return size_t(std::count_if(voices_.begin(), voices_.end(), [](const auto& e) { return !e.second.ranOut; }));
}

AudioRoute AudioOutput::route() const {
    std::lock_guard lock(mutex_);
    return route_;
}

void AudioOutput::setRoute(AudioRoute route) {
    std::lock_guard lock(mutex_);
    route_ = route;
}

std::vector<PlayedSound> AudioOutput::played() const {
    std::lock_guard lock(mutex_);
    auto out = played_;
    // Entries get their final time on retiring, so the copy is given the current one for voices
    // under way.
    for (const auto& [id, v] : voices_) out[v.playedIndex].sounded = positionLocked(v) - v.from;
    return out;
}

void AudioOutput::clearPlayed() {
    std::lock_guard lock(mutex_);
    // Entries of voices still under way stay, so their index keeps pointing at them.
    std::vector<PlayedSound> kept;
    for (auto& [id, v] : voices_) {
        kept.push_back(played_[v.playedIndex]);
        v.playedIndex = kept.size() - 1;
    }
    played_ = std::move(kept);
}

double AudioOutput::positionLocked(const Voice& v) const {
    double duration = v.pcm->duration();
    if (device_) return std::min(duration, double(v.cursor) / kSampleRate);
    if (v.paused) return v.basePosition;
    return std::min(duration, v.basePosition + (now() - v.startedAt));
}

void AudioOutput::scheduleFinishLocked(VoiceId id, Voice& v) {
    if (v.finishTask) fnd::RunLoop::main().cancel(v.finishTask);
    // Counts from basePosition, so callers bring that and startedAt up to date first: a 10 s clip
    // at 4 s ends in 6 s.
    double remaining = std::max(0.0, v.pcm->duration() - v.basePosition);
    std::weak_ptr<AudioOutput> weak = weak_from_this();
    v.finishTask = fnd::RunLoop::main().postAfter(remaining, [weak, id] {
        if (auto self = weak.lock()) self->onRanOut(id);
    });
}

void AudioOutput::onRanOut(VoiceId id) {
    std::function<void()> finished;
    {
        std::lock_guard lock(mutex_);
        auto it = voices_.find(id);
        if (it == voices_.end()) return;
        // This task is the one running, so retireLocked() has nothing to cancel.
        it->second.finishTask = 0;
        // Taken out before the voice is erased and called after the lock is released, so the
        // callback may itself start or stop voices.
        finished = std::move(it->second.finished);
        retireLocked(id, true);
    }
    if (finished) finished();
}

// The id must be in the map. The entry is filled in before the erase, which destroys the voice it
// is computed from.
void AudioOutput::retireLocked(VoiceId id, bool finished) {
    auto it = voices_.find(id);
    auto& v = it->second;
    auto& entry = played_[v.playedIndex];
    entry.sounded = (finished ? v.pcm->duration() : positionLocked(v)) - v.from;
    entry.finished = finished;
    if (v.finishTask) fnd::RunLoop::main().cancel(v.finishTask);
    voices_.erase(it);
}

void AudioOutput::mix(float* out, int frames) {
    std::fill(out, out + frames, 0.0f);
    std::lock_guard lock(mutex_);
    float gain = route_ == AudioRoute::Earpiece ? kEarpieceGain : 1.0f;
    std::weak_ptr<AudioOutput> weak = weak_from_this();
    for (auto& [id, v] : voices_) {
        if (v.paused || v.ranOut) continue;
        const auto& s = v.pcm->samples;
        // The inner min keeps the subtraction from wrapping below zero. With 1000 samples, the
        // cursor at 900 and 1024 frames asked, 100 are added and the rest stays silent.
        size_t n = std::min(size_t(frames), s.size() - std::min(s.size(), v.cursor));
        for (size_t i = 0; i < n; ++i) out[i] += gain * s[v.cursor + i];
        v.cursor += n;
        if (v.cursor >= s.size()) {
            v.ranOut = true;
            VoiceId done = id;
            // Retiring is left to the main loop: erasing here would disturb the iteration, and the
            // callback would run on the audio thread.
            fnd::RunLoop::main().post([weak, done] {
                if (auto self = weak.lock()) self->onRanOut(done);
            });
        }
    }
    // Clamped after all voices are summed: two at 0.8 make 1.6, which becomes 1.0.
    for (int i = 0; i < frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace media
