/*
 * Plays one clip file at a time, reports to a weakly held delegate and switches the audio session
 * as the phone nears or leaves the ear. A play request either resumes the current player or
 * replaces it. Explicit stops, failed loads and finished clips all end in stopAudio(), which
 * clears the clip's name and index path, turns proximity monitoring off and tells the delegate.
 */
#include "app/chatkit/XHAudioPlayerHelper.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Singletons.h"
#include "platform/media/audio/AudioSession.h"
#include "platform/media/device/ProximitySensor.h"

std::shared_ptr<XHAudioPlayerHelper> XHAudioPlayerHelper::shareInstance() {
    return fnd::Singletons::shared<XHAudioPlayerHelper>([] {
        auto helper = std::make_shared<XHAudioPlayerHelper>();
        // Kept out of the constructor because the observer needs weak_from_this(), which is empty
        // until a shared_ptr owns the object.
        helper->init();
        return helper;
    });
}

void XHAudioPlayerHelper::init() {
    // Registering also switches the sensor on; the next line turns it off until a clip plays.
    changeProximityMonitorEnableState(true);
    media::ProximitySensor::shared()->setMonitoringEnabled(false);
}

XHAudioPlayerHelper::~XHAudioPlayerHelper() {
    if (proximityObserver_) fnd::NotificationCenter::defaultCenter()->removeObserver(proximityObserver_);
    proximityObserver_.reset();
    if (player_) player_->stop();
}

void XHAudioPlayerHelper::setDelegate(const std::shared_ptr<XHAudioPlayerHelperDelegate>& delegate) {
    // hasDelegate_ tells a delegate that has died from one never set. Both lock to null, but
    // clearing a dead one still passes this test and stops playback.
    if (delegate == currentDelegate() && hasDelegate_ == (delegate != nullptr)) return;
    delegate_ = delegate;
    hasDelegate_ = delegate != nullptr;
    if (!delegate) stopAudio();
}

void XHAudioPlayerHelper::managerAudioWithFileName(const std::string& amrName, bool toPlay) {
    if (toPlay)
        playAudioWithFileName(amrName);
    else
        pausePlayingAudio();
}

void XHAudioPlayerHelper::playAudioWithFileName(const std::string& fileName) {
    if (fileName.empty()) return;
    (void)media::AudioSession::shared()->setCategory(media::AudioSessionCategory::Playback);
    auto sensor = media::ProximitySensor::shared();

    // Only a playing or paused clip matches: stopAudio() sets the name to "", and an empty request
    // has already returned, so a stopped clip is loaded afresh.
    if (playingFileName_ && *playingFileName_ == fileName) {
        if (player_) {
            player_->play();
            sensor->setMonitoringEnabled(true);
            if (auto d = currentDelegate()) d->didAudioPlayerBeginPlay(player_);
        }
        playingFileName_ = fileName;
        return;
    }

    if (player_) {
        // Another clip takes over; the delegate hears only of the new one.
        player_->stop();
        player_.reset();
    }
    auto made = media::AudioPlayer::withContentsOfFile(fileName);
    if (!made.player || made.error) {
        // player_ is already empty here, so the stop event carries a null player.
        fnd::Log::line("file error");
        // Nothing sounds, so nobody is told that it began: the stop event ends the cell's animation.
        stopAudio();
        return;
    }
    made.player->setDelegate(weak_from_this());
    made.player->play();
    player_ = made.player;
    sensor->setMonitoringEnabled(true);
    if (auto d = currentDelegate()) d->didAudioPlayerBeginPlay(player_);
    playingFileName_ = fileName;
}

void XHAudioPlayerHelper::pausePlayingAudio() {
    // The clip's name is kept on a pause, which lets the same path resume this player later.
    if (!player_) return;
    player_->pause();
    if (auto d = currentDelegate()) d->didAudioPlayerPausePlay(player_);
}

void XHAudioPlayerHelper::stopAudio() {
    // Name and index path are cleared before the delegate is told, so it can't read from here
    // which clip stopped.
    playingFileName_ = std::string();
    playingIndexPathInFeedList_.reset();
    if (player_ && player_->isPlaying()) player_->stop();
    media::ProximitySensor::shared()->setMonitoringEnabled(false);
    if (auto d = currentDelegate()) d->didAudioPlayerStopPlay(player_);
}

bool XHAudioPlayerHelper::isPlaying() const { return player_ && player_->isPlaying(); }

void XHAudioPlayerHelper::changeProximityMonitorEnableState(bool enable) {
    auto sensor = media::ProximitySensor::shared();
    // Switching on serves as the probe: the flag reads back false where there is no sensor. This
    // happens even when disabling, hence the switch-off at the end of that branch.
    sensor->setMonitoringEnabled(true);
    if (!sensor->isMonitoringEnabled()) return;  // no sensor on this device
    auto center = fnd::NotificationCenter::defaultCenter();
    if (enable) {
        if (proximityObserver_) return;
        // A weak capture keeps the notification centre from holding the helper alive.
        std::weak_ptr<XHAudioPlayerHelper> weak = weak_from_this();
        proximityObserver_ = center->addObserver(this, media::kProximityStateDidChangeNotification,
                                                 [weak](const fnd::Notification& n) {
                                                     if (auto self = weak.lock()) self->sensorStateChange(n);
                                                 });
    } else {
        if (proximityObserver_) center->removeObserver(proximityObserver_);
        proximityObserver_.reset();
        sensor->setMonitoringEnabled(false);
    }
}

void XHAudioPlayerHelper::sensorStateChange(const fnd::Notification&) {
    auto sensor = media::ProximitySensor::shared();
    // At the ear, PlayAndRecord sends sound to the earpiece by default; Playback returns it to the
    // loudspeaker.
    if (sensor->proximityState()) {
        (void)media::AudioSession::shared()->setCategory(media::AudioSessionCategory::PlayAndRecord);
    } else {
        (void)media::AudioSession::shared()->setCategory(media::AudioSessionCategory::Playback);
        // Monitoring stays on while a clip plays, so the next move to the ear is noticed.
        if (!isPlaying()) sensor->setMonitoringEnabled(false);
    }
}

void XHAudioPlayerHelper::audioPlayerDidFinishPlaying(media::AudioPlayer&, bool) { stopAudio(); }
