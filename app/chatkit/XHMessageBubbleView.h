#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/chatkit/TQChatSpecialChooseView.h"
#include "app/chatkit/XHBubblePhotoImageView.h"
#include "app/chatkit/XHMessage.h"
#include "platform/kinds/image/AnimatedImageView.h"
#include "platform/kinds/text/RichTextView.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

class XHMessageBubbleView;

// Hears the reveal choice buttons under a message that asks the partner to reveal himself.
class XHMessageBubbleViewDelegate {
public:
    virtual ~XHMessageBubbleViewDelegate() = default;
    virtual void bubbleViewSelectSpecialViewFirstButoon(XHMessageBubbleView&, const XHMessagePtr&,
                                                        const std::shared_ptr<ui::Button>&) {}
    virtual void bubbleViewSelectSpecialViewSecondButoon(XHMessageBubbleView&, const XHMessagePtr&,
                                                         const std::shared_ptr<ui::Button>&) {}
};

// Draws one message inside its cell: a text on a bubble image, a masked picture (photo, video,
// location), a GIF emotion, a voice bubble with its speaker and duration, and under a reveal
// request the two choice buttons. Also answers how large a message's bubble is.
class XHMessageBubbleView : public ui::View {
public:
    static constexpr double kChoiceHeight = 130;  // room under a text for the choice view

    static std::shared_ptr<XHMessageBubbleView> initWithFrame(ui::Rect frame, const XHMessagePtr& message);
    explicit XHMessageBubbleView(ui::Rect frame);

    // The class's appearance font (the message list sets the 16-point system font).
    static ui::Font appearanceFont();
    static void setAppearanceFont(std::optional<ui::Font> font);

    // The widest a text's lines may be: 0.55 of the screen on a phone, 0.8 on a tablet.
    static double maximumTextWidth();
    static double neededWidthForText(const std::string& text);
    static ui::Size neededSizeForText(const std::string& text);
    static ui::Size neededSizeForPhoto(const ui::ImagePtr& photo);
    static ui::Size neededSizeForVoicePath(const std::string& voicePath, const std::string& voiceDuration);
    static ui::Size getBubbleFrameWithMessage(const XHMessage& message);
    static double calculateCellHeightWithMessage(const XHMessage& message);

    void configureCellWithMessage(const XHMessagePtr& message);
    ui::Rect bubbleFrame() const;
    void firstButtonAction(const std::shared_ptr<ui::Button>& button);
    void secondButtonAction(const std::shared_ptr<ui::Button>& button);

    // Held weakly: the delegate is the chat screen that owns this bubble through its table,
    // and a strong hold would keep the screen alive after its window is gone.
    std::shared_ptr<XHMessageBubbleViewDelegate> bubbleViewDelegate() const;
    void setBubbleViewDelegate(std::shared_ptr<XHMessageBubbleViewDelegate> delegate);

    const XHMessagePtr& message() const { return message_; }
    const std::optional<ui::Font>& font() const { return font_; }
    void setFont(std::optional<ui::Font> f) { font_ = std::move(f); }
    ui::Font effectiveFont() const { return font_ ? *font_ : appearanceFont(); }

    std::shared_ptr<kinds::RichTextView> displayTextView() const { return displayTextView_.lock(); }
    const std::shared_ptr<TQChatSpecialChooseView>& specialView() const { return specialView_; }
    std::shared_ptr<kinds::AnimatedImageView> bubbleImageView() const { return bubbleImageView_.lock(); }
    std::shared_ptr<kinds::AnimatedImageView> emotionImageView() const { return emotionImageView_.lock(); }
    std::shared_ptr<ui::ImageView> animationVoiceImageView() const { return animationVoiceImageView_.lock(); }
    std::shared_ptr<ui::ImageView> voiceUnreadDotImageView() const { return voiceUnreadDotImageView_.lock(); }
    std::shared_ptr<ui::Label> voiceDurationLabel() const { return voiceDurationLabel_.lock(); }
    std::shared_ptr<XHBubblePhotoImageView> bubblePhotoImageView() const { return bubblePhotoImageView_.lock(); }
    std::shared_ptr<ui::ImageView> videoPlayImageView() const { return videoPlayImageView_.lock(); }
    std::shared_ptr<ui::Label> geolocationsLabel() const { return geolocationsLabel_.lock(); }

    void layoutSubviews() override;

private:
    void buildSubviews(const XHMessagePtr& message);
    void configureBubbleImageViewsForMessage(const XHMessage& message);
    void configureMessageDisplayMediaWithMessage(const XHMessage& message);
    bool hasRevealRequest() const { return message_ && message_->hasAttribute("hasChoosed"); }

    XHMessagePtr message_;
    std::optional<ui::Font> font_;
    std::weak_ptr<XHMessageBubbleViewDelegate> delegate_;
    std::shared_ptr<TQChatSpecialChooseView> specialView_;
    std::weak_ptr<kinds::RichTextView> displayTextView_;
    std::weak_ptr<kinds::AnimatedImageView> bubbleImageView_;
    std::weak_ptr<kinds::AnimatedImageView> emotionImageView_;
    std::weak_ptr<ui::ImageView> animationVoiceImageView_;
    std::weak_ptr<ui::ImageView> voiceUnreadDotImageView_;
    std::weak_ptr<ui::Label> voiceDurationLabel_;
    std::weak_ptr<XHBubblePhotoImageView> bubblePhotoImageView_;
    std::weak_ptr<ui::ImageView> videoPlayImageView_;
    std::weak_ptr<ui::Label> geolocationsLabel_;
};
