// The media side of the message list: hold-to-talk recording and the photo picker of share
// items 0 and 1, run by the list's voice and media input.
#include "app/chatkit/XHMessageTableViewController.h"

// Creates the voice and media input at first use and keeps it, so the helpers and recording steps
// below work on one shared object.
const XHVoiceMediaInputPtr& XHMessageTableViewController::voiceMediaInput() {
    if (!voiceMediaInput_) {
        // The controller owns the input and the input owns these callbacks, so a strong pointer in
        // them would close a cycle and neither would be freed. Once the controller is gone, a late
        // result is dropped.
        std::weak_ptr<XHMessageTableViewController> weak = self();
        XHVoiceMediaInput::Sends sends;
        sends.voice = [weak](const std::string& path, const std::string& duration) {
            if (auto me = weak.lock()) me->didSendMessageWithVoice(path, duration);
        };
        sends.photo = [weak](const ui::ImagePtr& photo) {
            if (auto me = weak.lock()) me->didSendMessageWithPhoto(photo);
        };
        sends.video = [weak](const ui::ImagePtr& cover, const std::string& path) {
            if (auto me = weak.lock()) me->didSendMessageWithVideoConverPhoto(cover, path);
        };
        voiceMediaInput_ = XHVoiceMediaInput::make(weak, std::move(sends));
    }
    return voiceMediaInput_;
}

// Asking for any of these four helpers also creates the media input if there is none yet.
XHVoiceRecordHelperPtr XHMessageTableViewController::voiceRecordHelper() { return voiceMediaInput()->voiceRecordHelper(); }
XHVoiceRecordHUDPtr XHMessageTableViewController::voiceRecordHUD() { return voiceMediaInput()->voiceRecordHUD(); }
XHPhotographyHelperPtr XHMessageTableViewController::photographyHelper() { return voiceMediaInput()->photographyHelper(); }
XHLocationHelperPtr XHMessageTableViewController::locationHelper() { return voiceMediaInput()->locationHelper(); }
// A static call, so asking for a path does not create the media input.
std::string XHMessageTableViewController::getRecorderPath() { return XHVoiceMediaInput::getRecorderPath(); }

// The input bar's events arrive here through the forwarding methods of the input side. The
// completion is moved on, and each recording step goes to the same input object with nothing
// recorded in the controller.
void XHMessageTableViewController::prepareRecordWithCompletion(XHMessageInputViewDelegate::PrepareCompletion completion) {
    voiceMediaInput()->prepareRecordWithCompletion(std::move(completion));
}
void XHMessageTableViewController::startRecord() { voiceMediaInput()->startRecord(); }
void XHMessageTableViewController::finishRecorded() { voiceMediaInput()->finishRecorded(); }
void XHMessageTableViewController::cancelRecord() { voiceMediaInput()->cancelRecord(); }
void XHMessageTableViewController::resumeRecord() { voiceMediaInput()->resumeRecord(); }
void XHMessageTableViewController::pauseRecord() { voiceMediaInput()->pauseRecord(); }
// The number comes straight from the share menu, which passes 0 or 1.
void XHMessageTableViewController::showPhotoPickerWithSourceType(int64_t sourceType) {
    voiceMediaInput()->showPhotoPickerWithSourceType(sourceType);
}
