#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/chatkit/XHLocationHelper.h"
#include "app/chatkit/XHPhotographyHelper.h"
#include "app/chatkit/XHVoiceRecordHUD.h"
#include "app/chatkit/XHVoiceRecordHelper.h"
#include "platform/ui/controller/ViewController.h"

// The voice and media side of the message list: hold to talk (the recorder, its overlay and
// the recording file), and the picker of the share panel's photo items. It runs on the main
// thread and hands finished media to the list through the three send callbacks.
class XHVoiceMediaInput : public std::enable_shared_from_this<XHVoiceMediaInput> {
public:
    struct Sends {
        std::function<void(const std::string& voicePath, const std::string& voiceDuration)> voice;
        std::function<void(const ui::ImagePtr& photo)> photo;
        std::function<void(const ui::ImagePtr& videoConverPhoto, const std::string& videoPath)> video;
    };
    enum class State { Idle, Preparing, Recording };

    static constexpr double kMaxRecordTime = 60;
    static constexpr const char* kRecordingSuffix = "-MySound.aac";

    // `host` shows the overlay in its view and presents the picker.
    static std::shared_ptr<XHVoiceMediaInput> make(std::weak_ptr<ui::ViewController> host, Sends sends);

    // Each made on first read.
    XHVoiceRecordHelperPtr voiceRecordHelper();
    XHVoiceRecordHUDPtr voiceRecordHUD();
    XHPhotographyHelperPtr photographyHelper();
    XHLocationHelperPtr locationHelper();
    // The overlay of the running recording, if any (not made by asking).
    const XHVoiceRecordHUDPtr& currentVoiceRecordHUD() const { return voiceRecordHUD_; }
    State state() const { return state_; }

    // A new, empty file in Documents named by the local 24-hour time
    // ("yyyy-MM-dd-HH-mm-ss-MySound.aac"); a name already taken gets "-2", "-3", … before
    // "-MySound.aac". Empty when no file can be made.
    static std::string getRecorderPath();

    // ---- hold-to-talk events of the input bar ----
    void prepareRecordWithCompletion(std::function<bool()> completion);
    void startRecord();
    void finishRecorded();
    void cancelRecord();
    // Finger dragged off the talk button (the cancel state), and back on it.
    void resumeRecord();
    void pauseRecord();

    // ---- share items 0 (photo library) and 1 (camera) ----
    void showPhotoPickerWithSourceType(int64_t sourceType);
    void didFinishTakeMedia(const ui::ImagePtr& image, const std::optional<media::PickedMediaInfo>& info);

private:
    void dropHUD(const XHVoiceRecordHUDPtr& hud);
    void sendFinishedRecording();

    std::weak_ptr<ui::ViewController> host_;
    Sends sends_;
    State state_ = State::Idle;
    std::string reservedPath_;  // file of a press whose recorder never answered
    XHVoiceRecordHelperPtr voiceRecordHelper_;
    XHVoiceRecordHUDPtr voiceRecordHUD_;
    XHPhotographyHelperPtr photographyHelper_;
    XHLocationHelperPtr locationHelper_;
};

using XHVoiceMediaInputPtr = std::shared_ptr<XHVoiceMediaInput>;
