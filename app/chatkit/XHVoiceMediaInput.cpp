/*
 * Turns hold-to-talk events into a voice file and picker results into photo or video sends. A
 * press passes through prepareRecordWithCompletion and startRecord, then ends in finishRecorded or
 * cancelRecord; state_ admits each step only from the state before it, so a late or repeated event
 * does nothing. The recorder helper owns the audio work, the overlay only mirrors it, and
 * sendFinishedRecording reads path and duration back from the helper once it has stopped.
 * Callbacks stored in these owned objects hold this one weakly, because a strong capture would
 * form a cycle.
 */
#include "app/chatkit/XHVoiceMediaInput.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "app/chatkit/XHMessageVideoConverPhotoFactory.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Paths.h"
#include "platform/media/photos/MediaItem.h"

namespace {

// Bounds the search in getRecorderPath: when this many names of one second are taken, it gives up
// with an empty path.
constexpr int kMaxNameTries = 100;

// Answers true only for an existing regular file of zero bytes. A missing file or a failed size
// query counts as not empty, so callers never delete on a doubtful answer.
bool isEmptyFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == 0 && !ec;
}

}  // namespace

// The object must live in a shared_ptr, since the callbacks set up later use weak_from_this. The
// host is held weakly, so this object does not keep the view controller alive.
std::shared_ptr<XHVoiceMediaInput> XHVoiceMediaInput::make(std::weak_ptr<ui::ViewController> host, Sends sends) {
    auto input = std::make_shared<XHVoiceMediaInput>();
    input->host_ = std::move(host);
    input->sends_ = std::move(sends);
    return input;
}

XHVoiceRecordHelperPtr XHVoiceMediaInput::voiceRecordHelper() {
    if (!voiceRecordHelper_) {
        voiceRecordHelper_ = XHVoiceRecordHelper::init();
        std::weak_ptr<XHVoiceMediaInput> weak = weak_from_this();
        voiceRecordHelper_->setMaxTimeStopRecorderCompletion([weak] {
            if (auto self = weak.lock()) self->finishRecorded();
        });
        // Reads the field instead of calling voiceRecordHUD(), so a level that arrives after the
        // overlay was dropped does not create a new one.
        voiceRecordHelper_->setPeakPowerForChannel([weak](float peakPower) {
            auto self = weak.lock();
            if (self && self->voiceRecordHUD_) self->voiceRecordHUD_->setPeakPower(peakPower);
        });
        voiceRecordHelper_->setMaxRecordTime(kMaxRecordTime);
    }
    return voiceRecordHelper_;
}

XHVoiceRecordHUDPtr XHVoiceMediaInput::voiceRecordHUD() {
    // Once dropHUD has cleared the field, the next call builds a new overlay.
    if (!voiceRecordHUD_) voiceRecordHUD_ = XHVoiceRecordHUD::initWithFrame(ui::Rect(0, 0, 140, 140));
    return voiceRecordHUD_;
}

XHPhotographyHelperPtr XHVoiceMediaInput::photographyHelper() {
    if (!photographyHelper_) photographyHelper_ = std::make_shared<XHPhotographyHelper>();
    return photographyHelper_;
}

XHLocationHelperPtr XHVoiceMediaInput::locationHelper() {
    if (!locationHelper_) locationHelper_ = XHLocationHelper::init();
    return locationHelper_;
}

std::string XHVoiceMediaInput::getRecorderPath() {
    // 24-hour time: with a 12-hour clock a recording at 21:41 would overwrite the one of 09:41.
    static const fnd::DateFormatter formatter("yyyy-MM-dd-HH-mm-ss");
    std::string folder = fnd::paths::documents();
    std::string stamp = formatter.string(fnd::Date{fnd::Clock::shared().now()});
    for (int n = 1; n <= kMaxNameTries; ++n) {
        // Appended piece by piece: g++ 12 at -O3 misreads `"-" + std::string&&` (-Wrestrict).
        std::string name = stamp;
        if (n > 1) {
            name += '-';
            name += std::to_string(n);
        }
        name += kRecordingSuffix;
        std::string path = fnd::paths::join(folder, name);
        // O_EXCL makes the test for a free name and the creation one step, so two calls cannot get
        // the same path. The empty file left behind reserves the name until the recorder writes to
        // it.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a taken name is worth another try; a missing folder or a denied write would fail
        // for the next name too.
        if (errno != EEXIST) return {};
    }
    return {};
}

// ---- hold to talk ----

void XHVoiceMediaInput::prepareRecordWithCompletion(std::function<bool()> completion) {
    // A press during Preparing is let through. It has to be, because the helper may give up
    // without ever calling the completion, and the state then stays Preparing.
    if (state_ == State::Recording) return;  // one recording at a time
    // A press whose recorder never answered (no audio session) leaves its empty file.
    if (!reservedPath_.empty() && isEmptyFile(reservedPath_)) fnd::paths::removeFile(reservedPath_);
    reservedPath_.clear();
    std::string path = getRecorderPath();
    if (path.empty()) return;
    reservedPath_ = path;
    // Set before the helper is called, since startRecord accepts no other state.
    state_ = State::Preparing;
    std::weak_ptr<XHVoiceMediaInput> weak = weak_from_this();
    voiceRecordHelper()->prepareRecordingWithPath(path, [weak, path, completion]() {
        auto self = weak.lock();
        // Runs before the state is examined, because the completion may itself call startRecord
        // and move the state to Recording. A null completion answers false, which makes the helper
        // delete the file.
        bool goOn = completion ? completion() : false;
        // The path comparison keeps a late answer to an older press from clearing the reservation
        // of a newer one.
        if (self && self->reservedPath_ == path) self->reservedPath_.clear();
        // The press was given up before the recorder was ready: the recorder deletes the file.
        if (!goOn && self && self->state_ == State::Preparing) self->state_ = State::Idle;
        return goOn;
    });
}

void XHVoiceMediaInput::startRecord() {
    if (state_ != State::Preparing) return;
    state_ = State::Recording;
    // With the host gone, the recording goes on without an overlay.
    if (auto host = host_.lock()) voiceRecordHUD()->startRecordingHUDAtView(host->view());
    voiceRecordHelper()->startRecordingWithStartRecorderCompletion(nullptr);
}

void XHVoiceMediaInput::finishRecorded() {
    // After the time limit sent the recording, the release that follows does nothing.
    if (state_ != State::Recording) return;
    // Changed before anything else is called, so a release and the time limit cannot both end the
    // same recording.
    state_ = State::Idle;
    if (auto hud = voiceRecordHUD_) {
        std::weak_ptr<XHVoiceMediaInput> weak = weak_from_this();
        hud->stopRecordCompled([weak, weakHud = std::weak_ptr<XHVoiceRecordHUD>(hud)](bool) {
            auto self = weak.lock();
            auto gone = weakHud.lock();
            if (self && gone) self->dropHUD(gone);
        });
    }
    std::weak_ptr<XHVoiceMediaInput> weak = weak_from_this();
    // On the main thread the helper runs this completion before it returns, so the message is sent
    // without waiting for the overlay to fade. After the time limit the recorder is already
    // stopped, and this call then only reads the duration and ends the background task.
    voiceRecordHelper()->stopRecordingWithStopRecorderCompletion([weak] {
        if (auto self = weak.lock()) self->sendFinishedRecording();
    });
}

void XHVoiceMediaInput::sendFinishedRecording() {
    auto helper = voiceRecordHelper();
    std::string path = helper->recordPath();
    std::error_code ec;
    // A failed size query returns the largest value, which would pass the test for more than zero
    // bytes; the error code check catches that.
    bool hasSound = !path.empty() && std::filesystem::is_regular_file(path, ec) &&
                    std::filesystem::file_size(path, ec) > 0 && !ec;
    if (!hasSound) {
        if (isEmptyFile(path)) fnd::paths::removeFile(path);
        return;
    }
    if (sends_.voice) sends_.voice(path, helper->recordDuration());
}

void XHVoiceMediaInput::cancelRecord() {
    // A press given up while still Preparing does not come through here: its completion answers
    // false and the helper deletes the file.
    if (state_ != State::Recording) return;
    state_ = State::Idle;
    if (auto hud = voiceRecordHUD_) {
        std::weak_ptr<XHVoiceMediaInput> weak = weak_from_this();
        hud->cancelRecordCompled([weak, weakHud = std::weak_ptr<XHVoiceRecordHUD>(hud)](bool) {
            auto self = weak.lock();
            auto gone = weakHud.lock();
            if (self && gone) self->dropHUD(gone);
        });
    }
    voiceRecordHelper()->cancelledDeleteWithCompletion(nullptr);
}

void XHVoiceMediaInput::resumeRecord() {
    // Changes the overlay only. The recorder keeps running, so a finger that returns to the button
    // has lost no sound.
    if (state_ == State::Recording && voiceRecordHUD_) voiceRecordHUD_->resaueRecord();
}

void XHVoiceMediaInput::pauseRecord() {
    if (state_ == State::Recording && voiceRecordHUD_) voiceRecordHUD_->pauseRecord();
}

void XHVoiceMediaInput::dropHUD(const XHVoiceRecordHUDPtr& hud) {
    // A newer recording may already show its own overlay.
    if (voiceRecordHUD_ == hud) voiceRecordHUD_.reset();
}

// ---- picker ----

void XHVoiceMediaInput::showPhotoPickerWithSourceType(int64_t sourceType) {
    // Checked as a plain integer before the cast, so a value outside these two sources never
    // becomes an enum value.
    if (sourceType != int64_t(media::ImagePickerSourceType::PhotoLibrary) &&
        sourceType != int64_t(media::ImagePickerSourceType::Camera))
        return;
    std::weak_ptr<XHVoiceMediaInput> weak = weak_from_this();
    photographyHelper()->showOnPickerViewControllerSourceType(
        media::ImagePickerSourceType(sourceType), host_.lock(),
        [weak](ui::ImagePtr image, const std::optional<media::PickedMediaInfo>& info) {
            if (auto self = weak.lock()) self->didFinishTakeMedia(image, info);
        });
}

void XHVoiceMediaInput::didFinishTakeMedia(const ui::ImagePtr& image, const std::optional<media::PickedMediaInfo>& info) {
    // A ready image wins, even if the info describes a movie. Without one, the info decides: a
    // movie goes out by its file path, anything else by its original image, and missing data sends
    // nothing.
    if (image) {
        if (sends_.photo) sends_.photo(image);
        return;
    }
    if (!info) return;
    if (info->mediaType != media::kMediaTypeMovie) {
        if (info->originalImage && sends_.photo) sends_.photo(info->originalImage);
        return;
    }
    if (info->mediaURL.empty()) return;
    auto cover = XHMessageVideoConverPhotoFactory::videoConverPhotoWithVideoPath(info->mediaURL);
    if (sends_.video) sends_.video(cover, info->mediaURL);
}
