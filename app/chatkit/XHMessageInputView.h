#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/chatkit/XHMessageTextView.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/widgets/ImageView.h"

class XHMessageInputView;

enum XHMessageInputViewStyle : int64_t {
    XHMessageInputViewStyleClassic = 0,
    XHMessageInputViewStyleFlat = 1,
};

// What the input bar reports. Every method has a default that does nothing, so a delegate
// overrides only what it answers.
class XHMessageInputViewDelegate {
public:
    // Returns true when recording started (the finger is still down), false when the press
    // was already given up.
    using PrepareCompletion = std::function<bool()>;

    virtual ~XHMessageInputViewDelegate() = default;
    virtual void inputTextViewDidBeginEditing(XHMessageTextView&) {}
    virtual void inputTextViewWillBeginEditing(XHMessageTextView&) {}
    virtual void didChangeSendVoiceAction(bool /*changed*/) {}
    virtual void didSendTextAction(const std::string& /*text*/) {}
    virtual void didSelectedMultipleMediaAction() {}
    virtual void prepareRecordingVoiceActionWithCompletion(PrepareCompletion /*completion*/) {}
    virtual void didStartRecordingVoiceAction() {}
    virtual void didCancelRecordingVoiceAction() {}
    virtual void didFinishRecoingVoiceAction() {}
    virtual void didDragOutsideAction() {}
    virtual void didDragInsideAction() {}
    virtual void didSendFaceAction(bool /*sendFace*/) {}
};

// The strip at the bottom of a chat: voice/keyboard toggle, the growing text field (or the
// hold-to-talk button in voice mode), the emotion toggle and the more button. It turns
// touches into delegate calls; the host moves and grows it.
class XHMessageInputView : public ui::ImageView, public ui::TextViewDelegate {
public:
    static constexpr int kVoiceTag = 0;
    static constexpr int kFaceTag = 1;
    static constexpr int kMoreTag = 2;
    static constexpr const char* kPlaceHolder = "发送新消息";

    static std::shared_ptr<XHMessageInputView> initWithFrame(ui::Rect frame);
    explicit XHMessageInputView(ui::Rect frame);
    ~XHMessageInputView() override;

    void awakeFromNib() override { setup(); }
    // Builds the subviews the first time the bar goes into a superview.
    void willMoveToSuperview(const std::shared_ptr<ui::View>& newSuperview) override;

    static double textViewLineHeight() { return 36.0; }
    static double maxLines();
    static double maxHeight() { return (maxLines() + 1) * textViewLineHeight(); }

    std::shared_ptr<XHMessageInputViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XHMessageInputViewDelegate> d) { delegate_ = std::move(d); }

    std::shared_ptr<XHMessageTextView> inputTextView() const { return inputTextView_.lock(); }
    int64_t messageInputViewStyle() const { return style_; }
    void setMessageInputViewStyle(int64_t s) { style_ = s; }
    bool allowsSendVoice() const { return allowsSendVoice_; }
    void setAllowsSendVoice(bool a) { allowsSendVoice_ = a; }
    bool allowsSendMultiMedia() const { return allowsSendMultiMedia_; }
    void setAllowsSendMultiMedia(bool a) { allowsSendMultiMedia_ = a; }
    bool allowsSendFace() const { return allowsSendFace_; }
    void setAllowsSendFace(bool a) { allowsSendFace_ = a; }

    std::shared_ptr<ui::Button> voiceChangeButton() const { return voiceChangeButton_.lock(); }
    std::shared_ptr<ui::Button> multiMediaSendButton() const { return multiMediaSendButton_.lock(); }
    std::shared_ptr<ui::Button> faceSendButton() const { return faceSendButton_.lock(); }
    std::shared_ptr<ui::Button> holdDownButton() const { return holdDownButton_.lock(); }

    bool isCancelled() const { return isCancelled_; }
    bool isRecording() const { return isRecording_; }
    // The text put aside while the bar is in voice mode (nothing otherwise).
    const std::optional<std::string>& inputedText() const { return inputedText_; }

    static std::shared_ptr<ui::Button> createButtonWithImage(ui::ImagePtr image, ui::ImagePtr hlImage);
    void setupMessageInputViewBarWithStyle(int64_t style);

    void messageStyleButtonClicked(const std::shared_ptr<ui::Button>& sender);
    void holdDownButtonTouchDown();
    void holdDownButtonTouchUpOutside();
    void holdDownButtonTouchUpInside();
    void holdDownDragOutside();
    void holdDownDragInside();

    // Grows (or, negative, shrinks) the text field by `changeInHeight` points.
    void adjustTextViewHeightBy(double changeInHeight);

    // ---- the text field's delegate ----
    bool textViewShouldBeginEditing(ui::TextView& textView) override;
    void textViewDidBeginEditing(ui::TextView& textView) override;
    void textViewDidEndEditing(ui::TextView& textView) override;
    bool shouldChangeTextInRange(ui::TextView& textView, ui::TextRange range, const std::string& text) override;

private:
    void setup();
    // Puts the text set aside for voice mode back into the field.
    void restoreInputedText();

    std::weak_ptr<XHMessageInputViewDelegate> delegate_;
    std::weak_ptr<XHMessageTextView> inputTextView_;
    int64_t style_ = XHMessageInputViewStyleFlat;
    bool allowsSendVoice_ = true, allowsSendMultiMedia_ = true, allowsSendFace_ = true;
    std::weak_ptr<ui::Button> voiceChangeButton_, multiMediaSendButton_, faceSendButton_, holdDownButton_;
    bool isCancelled_ = false;
    bool isRecording_ = false;
    std::optional<std::string> inputedText_;
    bool built_ = false;
};

using XHMessageInputViewPtr = std::shared_ptr<XHMessageInputView>;
