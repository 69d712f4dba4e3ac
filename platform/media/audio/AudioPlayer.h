#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/media/audio/AudioOutput.h"
#include "platform/media/audio/PcmBuffer.h"

namespace media {

class AudioPlayer;

class AudioPlayerDelegate {
public:
    virtual ~AudioPlayerDelegate() = default;
    // On the main run loop when the clip played to its end (not after stop()).
    virtual void audioPlayerDidFinishPlaying(AudioPlayer& /*player*/, bool /*successfully*/) {}
};

// Plays one sound clip (AAC, MP3, WAV, AIFF) on the AudioOutput. The clip is decoded when
// the player is made; a bad or missing file is an error value. stop() keeps the position,
// so play() after stop() goes on from there; a clip that ran to its end starts over.
class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
public:
    struct Made {
        std::shared_ptr<AudioPlayer> player;
        fnd::MaybeError error;
    };
    static Made withContentsOfFile(const std::string& path);
    static Made withData(const fnd::Data& bytes);

    explicit AudioPlayer(PcmBufferPtr pcm, std::string url) : pcm_(std::move(pcm)), url_(std::move(url)) {}
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    void setDelegate(std::weak_ptr<AudioPlayerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<AudioPlayerDelegate> delegate() const { return delegate_.lock(); }
    const std::string& url() const { return url_; }

    bool prepareToPlay() { return true; }  // decoded at creation
    bool play();
    void pause();
    void stop();
    bool isPlaying() const;
    double duration() const { return pcm_->duration(); }
    double currentTime() const;
    void setCurrentTime(double seconds);

private:
    void finished();

    PcmBufferPtr pcm_;
    std::string url_;
    std::weak_ptr<AudioPlayerDelegate> delegate_;
    AudioOutput::VoiceId voice_ = 0;
    double position_ = 0;  // while no voice runs
};

}  // namespace media
