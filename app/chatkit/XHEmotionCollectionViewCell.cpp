/*
 * Builds the picture view inside an emotion cell and swaps its image when the emotion changes,
 * clearing it for a null emotion.
 */
#include "app/chatkit/XHEmotionCollectionViewCell.h"

std::shared_ptr<XHEmotionCollectionViewCell> XHEmotionCollectionViewCell::initWithFrame(ui::Rect frame) {
    auto cell = std::make_shared<XHEmotionCollectionViewCell>(frame);
    cell->setup();
    return cell;
}

void XHEmotionCollectionViewCell::setup() {
    // Both initWithFrame and awakeFromNib come through here, so a second call must not add another
    // picture view.
    if (emotionImageView_.lock()) return;
    auto imageView = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 30, 30));
    contentView()->addSubview(imageView);
    emotionImageView_ = imageView;
}

void XHEmotionCollectionViewCell::setEmotion(XHEmotionPtr emotion) {
    emotion_ = std::move(emotion);
    if (auto imageView = emotionImageView()) imageView->setImage(emotion_ ? emotion_->emotionConverPhoto : nullptr);
}
