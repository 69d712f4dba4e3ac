/*
 * Plays a movie against a monotonic clock. load() opens the decoder and the sound once,
 * startClock() fixes the clock reading that counts as time 0, and a repeating timer calls tick()
 * to show the pictures that are due. One decoded picture waits in pending_; when none is left and
 * the duration has passed, endReached() loops or stops. pause() keeps the voice and the position,
 * while stop() drops both and rewinds.
 */
#include "platform/media/movie/MoviePlayerController.h"

#include <algorithm>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/media/audio/AudioDecoder.h"
#include "platform/ui/widgets/ImageView.h"

namespace media {

namespace {
constexpr double kFrameInterval = 1.0 / 30;

double now() { return fnd::Clock::shared().monotonic(); }

ui::ContentMode contentModeOf(MovieScalingMode m) {
    switch (m) {
        case MovieScalingMode::None: return ui::ContentMode::Center;
        case MovieScalingMode::AspectFill: return ui::ContentMode::ScaleAspectFill;
        case MovieScalingMode::Fill: return ui::ContentMode::ScaleToFill;
        case MovieScalingMode::AspectFit: break;
    }
    return ui::ContentMode::ScaleAspectFit;
}
}  // namespace

MoviePlayerController::MoviePlayerController(std::string path)
    : path_(std::move(path)), view_(std::make_shared<ui::ImageView>()) {
    view_->setBackgroundColor(ui::Color::black());
    view_->setClipsToBounds(true);
    view_->setContentMode(contentModeOf(scaling_));
}

MoviePlayerController::~MoviePlayerController() {
    if (timer_) timer_->invalidate();
    stopSound();
}

void MoviePlayerController::setContentURL(std::string path) {
    stop();
    path_ = std::move(path);
    decoder_.reset();
    sound_.reset();
    error_.reset();
    view_->setImage(nullptr);
}

std::shared_ptr<ui::View> MoviePlayerController::view() const { return view_; }

void MoviePlayerController::setScalingMode(MovieScalingMode m) {
    scaling_ = m;
    view_->setContentMode(contentModeOf(m));
}

double MoviePlayerController::duration() const { return decoder_ ? decoder_->duration() : 0; }

double MoviePlayerController::currentPlaybackTime() const {
    switch (state_) {
        case MoviePlaybackState::Playing: return now() - startedAt_;
        case MoviePlaybackState::Paused: return pausedAt_;
        case MoviePlaybackState::Stopped: break;
    }
    return 0;
}

bool MoviePlayerController::load() {
    // An open decoder marks the movie as loaded, so prepareToPlay() followed by play() opens the
    // file once. After a failed open it stays empty and the next call tries again.
    if (decoder_) return true;
    auto opened = VideoDecoder::open(path_);
    if (!opened.decoder) {
        error_ = opened.error;
        return false;
    }
    decoder_ = std::move(opened.decoder);
    error_.reset();
    // The sound track, when there is one that decodes; a silent movie plays without.
    auto sound = AudioDecoder::decodeFile(path_, AudioOutput::kSampleRate);
    sound_ = sound.pcm;
    pending_ = decoder_->next();
    if (pending_) view_->setImage(pending_->image);
    return true;
}

void MoviePlayerController::prepareToPlay() { load(); }

void MoviePlayerController::play() {
    if (state_ == MoviePlaybackState::Playing) return;
    if (!load()) {
        fnd::NotificationCenter::defaultCenter()->post(kMoviePlayerPlaybackDidFinishNotification);
        return;
    }
    double at = state_ == MoviePlaybackState::Paused ? pausedAt_ : 0;
    if (state_ == MoviePlaybackState::Paused && voice_) AudioOutput::shared()->resume(voice_);
    state_ = MoviePlaybackState::Playing;
    startClock(at);
}

void MoviePlayerController::startClock(double at) {
    // Playback time is now() - startedAt_. Resuming at 2.5 s when the clock reads 100 stores 97.5,
    // so at clock 101 the position is 3.5 s.
    startedAt_ = now() - at;
    // After a pause voice_ is still set and play() has resumed it, so no second voice is started.
    if (!voice_ && sound_) voice_ = AudioOutput::shared()->start(sound_, path_, nullptr, at);
    if (timer_) timer_->invalidate();
    // The controller owns the timer, so a strong reference in the callback would keep both alive.
    std::weak_ptr<MoviePlayerController> weak = weak_from_this();
    timer_ = fnd::Timer::scheduled(kFrameInterval, true, [weak] {
        if (auto self = weak.lock()) self->tick();
    });
    tick();
}

void MoviePlayerController::tick() {
    if (state_ != MoviePlaybackState::Playing || !decoder_) return;
    double t = now() - startedAt_;
    // Show the latest picture that is due; later ones wait.
    while (pending_ && pending_->time <= t + 1e-9) {
        // With pictures at 0.40, 0.44 and 0.52 and t at 0.45, the first two are set in turn and
        // the third stays pending.
        view_->setImage(pending_->image);
        pending_ = decoder_->next();
    }
    // The last picture stays up until the duration has passed, not just until the decoder runs
    // dry.
    if (!pending_ && t >= duration() - 1e-9) endReached();
}

void MoviePlayerController::endReached() {
    stopSound();
    if (repeat_ == MovieRepeatMode::One && decoder_->rewind()) {
        pending_ = decoder_->next();
        // Looping needs a first picture; without one the movie ends as if it did not repeat.
        if (pending_) {
            startClock(0);
            return;
        }
    }
    stop();
    fnd::NotificationCenter::defaultCenter()->post(kMoviePlayerPlaybackDidFinishNotification);
}

void MoviePlayerController::pause() {
    if (state_ != MoviePlaybackState::Playing) return;
    // Must come before the state changes: once Paused, currentPlaybackTime() returns the old
    // pausedAt_.
    pausedAt_ = currentPlaybackTime();
    state_ = MoviePlaybackState::Paused;
    if (timer_) timer_->invalidate();
    timer_.reset();
    if (voice_) AudioOutput::shared()->pause(voice_);
}

void MoviePlayerController::stop() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    stopSound();
    bool wasStopped = state_ == MoviePlaybackState::Stopped;
    state_ = MoviePlaybackState::Stopped;
    pausedAt_ = 0;
    // A movie that was already stopped keeps the first picture it has pending, so nothing is
    // decoded again.
    if (wasStopped || !decoder_) return;
    // The next play starts from the beginning.
    if (decoder_->rewind()) pending_ = decoder_->next();
}

void MoviePlayerController::stopSound() {
    if (voice_) AudioOutput::shared()->stop(voice_);
    voice_ = 0;
}

}  // namespace media
