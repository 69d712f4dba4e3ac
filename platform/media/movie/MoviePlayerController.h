#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/media/audio/AudioOutput.h"
#include "platform/media/movie/VideoDecoder.h"

namespace fnd {
class Timer;
}
namespace ui {
class ImageView;
class View;
}  // namespace ui

namespace media {

enum class MovieRepeatMode { None = 0, One = 1 };
enum class MovieScalingMode { None = 0, AspectFit = 1, AspectFill = 2, Fill = 3 };
enum class MoviePlaybackState { Stopped, Playing, Paused };

// Posted (object: none) when a movie ends without repeating, or cannot be played.
inline constexpr const char* kMoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";

// Plays a movie file in its view: pictures decoded with FFmpeg and shown at their times on
// the clock, the sound (when it has one) on the AudioOutput. Repeat mode One loops it.
class MoviePlayerController : public std::enable_shared_from_this<MoviePlayerController> {
public:
    explicit MoviePlayerController(std::string path = {});
    ~MoviePlayerController();
    MoviePlayerController(const MoviePlayerController&) = delete;
    MoviePlayerController& operator=(const MoviePlayerController&) = delete;

    const std::string& contentURL() const { return path_; }
    void setContentURL(std::string path);

    std::shared_ptr<ui::View> view() const;
    MovieRepeatMode repeatMode() const { return repeat_; }
    void setRepeatMode(MovieRepeatMode m) { repeat_ = m; }
    MovieScalingMode scalingMode() const { return scaling_; }
    void setScalingMode(MovieScalingMode m);

    void prepareToPlay();
    void play();
    void pause();
    void stop();
    MoviePlaybackState playbackState() const { return state_; }
    double duration() const;
    double currentPlaybackTime() const;
    // Why the movie cannot play (bad or missing file); none while all is well.
    const fnd::MaybeError& error() const { return error_; }

private:
    bool load();
    void tick();
    void startClock(double at);
    void endReached();
    void stopSound();

    std::string path_;
    std::shared_ptr<ui::ImageView> view_;
    MovieRepeatMode repeat_ = MovieRepeatMode::None;
    MovieScalingMode scaling_ = MovieScalingMode::AspectFit;
    MoviePlaybackState state_ = MoviePlaybackState::Stopped;
    std::unique_ptr<VideoDecoder> decoder_;
    std::optional<VideoFrame> pending_;  // decoded, not yet due
    PcmBufferPtr sound_;
    AudioOutput::VoiceId voice_ = 0;
    fnd::MaybeError error_;
    double startedAt_ = 0;  // clock at playback time 0
    double pausedAt_ = 0;
    std::shared_ptr<fnd::Timer> timer_;
};

}  // namespace media
