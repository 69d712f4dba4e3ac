/*
 * Draws the recording overlay and switches it between a recording look and a cancel look by hiding
 * and showing image views that setup builds once. The subviews are owned by the view tree and held
 * here weakly, so their accessors can return null and each use checks for it.
 * startRecordingHUDAtView puts the overlay up, pauseRecord and resaueRecord change its look, and
 * both endings share one fade that takes it down. Level updates only swap one picture.
 */
#include "app/chatkit/XHVoiceRecordHUD.h"

#include <cmath>

#include "platform/ui/text/Font.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

namespace {

// With flexible right and bottom margins, a subview keeps its size and its distance from the top
// left corner when the overlay is resized.
constexpr uint32_t kKeepTopLeft = ui::AutoresizingFlexibleRightMargin | ui::AutoresizingFlexibleBottomMargin;

std::shared_ptr<ui::ImageView> pictureView(ui::Rect frame, const char* name) {
    auto view = std::make_shared<ui::ImageView>(frame);
    view->setImage(ui::Image::named(name));
    view->setContentMode(ui::ContentMode::ScaleToFill);
    view->setAutoresizingMask(kKeepTopLeft);
    return view;
}

}  // namespace

std::shared_ptr<XHVoiceRecordHUD> XHVoiceRecordHUD::initWithFrame(ui::Rect frame) {
    auto hud = std::make_shared<XHVoiceRecordHUD>(frame);
    // Runs after construction, because inside the constructor no shared_ptr owns the object yet
    // and shared_from_this would fail.
    hud->setup();
    return hud;
}

void XHVoiceRecordHUD::setup() {
    setBackgroundColor(ui::Color::black());
    layer().setCornerRadius(10);
    setClipsToBounds(true);

    // Each block tests its weak handle first, so a repeated setup adds no second copy of a living
    // subview.
    if (!remindLabel_.lock()) {
        auto label = std::make_shared<ui::Label>(ui::Rect(9, 114, 120, 21));
        label->setTextColor(ui::Color::whiteColor());
        label->setFont(ui::Font::systemFont(13));
        label->layer().setCornerRadius(4);
        label->setClipsToBounds(true);
        label->setBackgroundColor(ui::Color::clear());
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setText(kRecordingHint);
        label->setAutoresizingMask(kKeepTopLeft);
        // The overlay takes ownership here; without this call the label would be destroyed at the
        // end of the block and the weak handle would expire.
        addSubview(label);
        remindLabel_ = label;
    }
    if (!microPhoneImageView_.lock()) {
        auto view = pictureView(ui::Rect(27, 8, 50, 99), "RecordingBkg");
        addSubview(view);
        microPhoneImageView_ = view;
    }
    if (!recordingHUDImageView_.lock()) {
        auto view = pictureView(ui::Rect(82, 34, 18, 61), "RecordingSignal001");
        addSubview(view);
        recordingHUDImageView_ = view;
    }
    if (!cancelRecordImageView_.lock()) {
        auto view = pictureView(ui::Rect(19, 7, 100, 100), "RecordCancel");
        // This picture spans x 19 to 119 and y 7 to 107, over both the microphone (x 27 to 77) and
        // the level picture (x 82 to 100), so it must start hidden.
        view->setHidden(true);
        addSubview(view);
        cancelRecordImageView_ = view;
    }
}

void XHVoiceRecordHUD::startRecordingHUDAtView(const std::shared_ptr<ui::View>& view) {
    if (!view) return;
    ui::Rect f = view->frame();
    // The centre is in the host view's own coordinates, so only its size counts: a 320 by 480 view
    // gives (160, 240) wherever it sits on the screen.
    setCenter({f.width() / 2, f.height() / 2});
    view->addSubview(shared_from_this());
    configRecoding(true);
}

void XHVoiceRecordHUD::pauseRecord() {
    configRecoding(true);
    if (auto label = remindLabel()) {
        label->setBackgroundColor(ui::Color::clear());
        label->setText(kRecordingHint);
    }
}

void XHVoiceRecordHUD::resaueRecord() {
    configRecoding(false);
    if (auto label = remindLabel()) {
        label->setBackgroundColor(ui::Color{1.0, 0, 0, 0.63});
        label->setText(kCancelHint);
    }
}

void XHVoiceRecordHUD::stopRecordCompled(Completion compled) { dismissCompled(std::move(compled)); }

void XHVoiceRecordHUD::cancelRecordCompled(Completion compled) { dismissCompled(std::move(compled)); }

void XHVoiceRecordHUD::dismissCompled(Completion compled) {
    // The base class hands out a pointer to View, hence the cast. The animation block holds this
    // pointer strongly, while the completion holds the overlay weakly.
    auto self = std::static_pointer_cast<XHVoiceRecordHUD>(shared_from_this());
    ui::View::animate(
        kDismissDuration, 0, ui::AnimationOptionNone, [self] { self->setAlpha(0); },
        // Weakly: the completion sits in this view's own animation until it ends.
        [weak = std::weak_ptr<XHVoiceRecordHUD>(self), compled](bool finished) {
            // The overlay leaves its superview before the caller is told, so a caller that then
            // drops its reference does not leave it on screen. The caller is told even if the
            // overlay is already gone.
            if (auto hud = weak.lock()) hud->removeFromSuperview();
            if (compled) compled(finished);
        });
}

void XHVoiceRecordHUD::configRecoding(bool recording) {
    // One flag drives all three pictures, so the cancel picture never shows together with the
    // other two.
    if (auto v = microPhoneImageView()) v->setHidden(!recording);
    if (auto v = recordingHUDImageView()) v->setHidden(!recording);
    if (auto v = cancelRecordImageView()) v->setHidden(recording);
}

std::string XHVoiceRecordHUD::signalImageNameForPower(double peakPower) {
    // Upper edges of the first seven pictures; each band includes its upper edge. The third
    // and sixth pictures also take (0.2, 0.3] and (0.6, 0.7], so every level has a picture.
    static constexpr double kUpperEdges[] = {0.1, 0.2, 0.4, 0.5, 0.6, 0.8, 0.9};
    // Picture 8 is both the answer above the last edge and the mark for "not found yet", which
    // ends the loop at the first match. A level of 0.3 fails 0.1 and 0.2, passes 0.4 and gets
    // picture 3; 0.95 passes no edge and stays at 8.
    int digit = 8;
    // Written as a negated comparison because NaN fails every comparison; it would otherwise slip
    // past all edges and show the loudest picture.
    if (!(peakPower > 0)) digit = 1;  // also NaN
    for (int i = 0; i < 7 && digit == 8; ++i)
        if (peakPower <= kUpperEdges[i]) digit = i + 1;
    return "RecordingSignal00" + std::to_string(digit);
}

void XHVoiceRecordHUD::setPeakPower(double peakPower) {
    // The level is stored as given, not clamped. The picture is changed even while hidden, so it
    // is current when the recording look returns.
    peakPower_ = peakPower;
    if (auto v = recordingHUDImageView()) v->setImage(ui::Image::named(signalImageNameForPower(peakPower)));
}
