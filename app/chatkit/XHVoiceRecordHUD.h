#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/view/View.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// The square overlay shown while a voice message records: the microphone with the level
// picture and the hint "手指上滑，取消发送", or, with the finger off the talk button, the
// cancel picture and the red hint "松开手指，取消发送".
class XHVoiceRecordHUD : public ui::View {
public:
    static constexpr const char* kRecordingHint = "手指上滑，取消发送";
    static constexpr const char* kCancelHint = "松开手指，取消发送";
    static constexpr double kDismissDuration = 0.3;

    using Completion = std::function<void(bool finished)>;

    static std::shared_ptr<XHVoiceRecordHUD> initWithFrame(ui::Rect frame);
    explicit XHVoiceRecordHUD(ui::Rect frame) : ui::View(frame) {}

    double peakPower() const { return peakPower_; }
    void setPeakPower(double peakPower);

    std::shared_ptr<ui::Label> remindLabel() const { return remindLabel_.lock(); }
    std::shared_ptr<ui::ImageView> microPhoneImageView() const { return microPhoneImageView_.lock(); }
    std::shared_ptr<ui::ImageView> cancelRecordImageView() const { return cancelRecordImageView_.lock(); }
    std::shared_ptr<ui::ImageView> recordingHUDImageView() const { return recordingHUDImageView_.lock(); }

    void startRecordingHUDAtView(const std::shared_ptr<ui::View>& view);
    // Finger back on the talk button: the recording state.
    void pauseRecord();
    // Finger dragged off the talk button: the cancel state.
    void resaueRecord();
    void stopRecordCompled(Completion compled);
    void cancelRecordCompled(Completion compled);
    void configRecoding(bool recording);

    // The level picture for a level: "RecordingSignal001" (quiet) … "RecordingSignal008" (loud).
    // Every level from 0 to 1 has one; out-of-range levels take the nearest end.
    static std::string signalImageNameForPower(double peakPower);

private:
    void setup();
    void dismissCompled(Completion compled);

    double peakPower_ = 0;
    std::weak_ptr<ui::Label> remindLabel_;
    std::weak_ptr<ui::ImageView> microPhoneImageView_;
    std::weak_ptr<ui::ImageView> cancelRecordImageView_;
    std::weak_ptr<ui::ImageView> recordingHUDImageView_;
};

using XHVoiceRecordHUDPtr = std::shared_ptr<XHVoiceRecordHUD>;
