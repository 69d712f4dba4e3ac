/*
 * Declares a grid cell that holds an emotion and shows its picture; the picture view is added by
 * setup, not by the constructor.
 */
#pragma once

#include <memory>

#include "app/chatkit/XHEmotion.h"
#include "platform/ui/scroll/CollectionViewCell.h"
#include "platform/ui/widgets/ImageView.h"

// One emotion of the picker's grid: its picture in a 30-point square.
class XHEmotionCollectionViewCell : public ui::CollectionViewCell {
public:
    // Registering the cell and dequeuing it must both use this name.
    static constexpr const char* kIdentifier = "XHEmotionCollectionViewCellIdentifier";

    static std::shared_ptr<XHEmotionCollectionViewCell> initWithFrame(ui::Rect frame);
    explicit XHEmotionCollectionViewCell(ui::Rect frame) : ui::CollectionViewCell(frame) {}
    ~XHEmotionCollectionViewCell() override { emotion_.reset(); }
    void awakeFromNib() override { setup(); }

    const XHEmotionPtr& emotion() const { return emotion_; }
    void setEmotion(XHEmotionPtr emotion);
    std::shared_ptr<ui::ImageView> emotionImageView() const { return emotionImageView_.lock(); }

private:
    void setup();
    XHEmotionPtr emotion_;
    // Weak, because the content view owns it; null until setup has run.
    std::weak_ptr<ui::ImageView> emotionImageView_;
};
