/*
 * Builds an audio message around a local file and reads its size and format from the message's
 * file metadata.
 */
#include "platform/backend/messaging/AudioMessage.h"

namespace backend {

std::shared_ptr<AudioMessage> AudioMessage::messageWithText(const std::string& text, const std::string& filePath,
                                                            const fnd::Dictionary& attributes) {
    auto message = std::make_shared<AudioMessage>();
    message->setText(text);
    message->setLocalFilePath(filePath);
    message->setAttributes(attributes);
    return message;
}

// Both getters look the value up on each call and keep no copy here.
int64_t AudioMessage::size() const { return fileMetaData()["size"].asInt(); }
std::string AudioMessage::format() const { return fileMetaData()["format"].asString(); }

}  // namespace backend
