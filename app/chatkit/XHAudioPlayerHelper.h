#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/media/audio/AudioPlayer.h"
#include "platform/ui/scroll/IndexPath.h"

// Hears what the one voice player does. Every method is optional.
class XHAudioPlayerHelperDelegate {
public:
    virtual ~XHAudioPlayerHelperDelegate() = default;
    // A clip started or resumed.
    virtual void didAudioPlayerBeginPlay(const std::shared_ptr<media::AudioPlayer>& /*audioPlayer*/) {}
    virtual void didAudioPlayerPausePlay(const std::shared_ptr<media::AudioPlayer>& /*audioPlayer*/) {}
    // Playback stopped, the clip ended, or the clip could not be played.
    virtual void didAudioPlayerStopPlay(const std::shared_ptr<media::AudioPlayer>& /*audioPlayer*/) {}
};

// The process's one voice-clip player: one clip at a time, through the loudspeaker, or the
// earpiece while the proximity sensor finds the phone at the ear. Main thread only.
class XHAudioPlayerHelper : public media::AudioPlayerDelegate, public std::enable_shared_from_this<XHAudioPlayerHelper> {
public:
    static std::shared_ptr<XHAudioPlayerHelper> shareInstance();
    ~XHAudioPlayerHelper() override;

    const std::shared_ptr<media::AudioPlayer>& player() const { return player_; }
    // The current clip's path; "" after a stop; nothing before the first play.
    const std::optional<std::string>& playingFileName() const { return playingFileName_; }
    std::shared_ptr<XHAudioPlayerHelperDelegate> delegate() const { return delegate_.lock(); }
    // A different delegate replaces the old; no delegate at all stops playback.
    void setDelegate(const std::shared_ptr<XHAudioPlayerHelperDelegate>& delegate);
    const std::optional<ui::IndexPath>& playingIndexPathInFeedList() const { return playingIndexPathInFeedList_; }
    void setPlayingIndexPathInFeedList(std::optional<ui::IndexPath> p) { playingIndexPathInFeedList_ = std::move(p); }

    void managerAudioWithFileName(const std::string& amrName, bool toPlay);
    void playAudioWithFileName(const std::string& fileName);
    void pausePlayingAudio();
    void stopAudio();
    bool isPlaying() const;

    void changeProximityMonitorEnableState(bool enable);
    void sensorStateChange(const fnd::Notification& notification);

    void audioPlayerDidFinishPlaying(media::AudioPlayer& player, bool successfully) override;

    XHAudioPlayerHelper() = default;

private:
    void init();
    std::shared_ptr<XHAudioPlayerHelperDelegate> currentDelegate() const { return delegate_.lock(); }

    std::shared_ptr<media::AudioPlayer> player_;
    std::optional<std::string> playingFileName_;
    std::weak_ptr<XHAudioPlayerHelperDelegate> delegate_;
    bool hasDelegate_ = false;
    std::optional<ui::IndexPath> playingIndexPathInFeedList_;
    fnd::NotificationCenter::TokenPtr proximityObserver_;
};

using XHAudioPlayerHelperPtr = std::shared_ptr<XHAudioPlayerHelper>;
