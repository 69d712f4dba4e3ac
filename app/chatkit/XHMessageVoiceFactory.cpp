/*
 * Builds a 20 by 20 image view whose still picture and frames are looked up by a name that starts
 * with the bubble's side; an unknown type gets the view without pictures.
 */
#include "app/chatkit/XHMessageVoiceFactory.h"

#include "app/chatkit/XHMessageTypes.h"

std::shared_ptr<ui::ImageView> XHMessageVoiceFactory::messageVoiceAnimationImageViewWithBubbleMessageType(int64_t type) {
    auto view = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 20, 20));
    std::string prefix;
    if (type == XHBubbleMessageTypeSending) prefix = "Sender";
    if (type == XHBubbleMessageTypeReceiving) prefix = "Receiver";
    if (prefix.empty()) return view;
    std::vector<ui::ImagePtr> frames;
    // Names run from 000 to 003, and a picture that is not found is skipped.
    for (int i = 0; i < 4; ++i)
        if (auto frame = ui::Image::named(prefix + "VoiceNodePlaying00" + std::to_string(i))) frames.push_back(frame);
    view->setImage(ui::Image::named(prefix + "VoiceNodePlaying"));
    view->setAnimationImages(std::move(frames));
    view->setAnimationDuration(1.0);
    view->stopAnimating();
    return view;
}
