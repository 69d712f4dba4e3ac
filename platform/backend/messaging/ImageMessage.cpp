/*
 * Builds outgoing picture messages and reads a picture's measurements out of the "metaData"
 * dictionary of its attached file.
 */
#include "platform/backend/messaging/ImageMessage.h"

namespace backend {

std::shared_ptr<ImageMessage> ImageMessage::messageWithText(const std::string& text, const std::string& filePath,
                                                            const fnd::Dictionary& attributes) {
    auto message = std::make_shared<ImageMessage>();
    message->setText(text);
    // Only the path is recorded: encodeContent() doesn't write it, and file() stays empty until
    // setFile() is called.
    message->setLocalFilePath(filePath);
    message->setAttributes(attributes);
    return message;
}

int64_t ImageMessage::width() const { return fileMetaData()["width"].asInt(); }
int64_t ImageMessage::height() const { return fileMetaData()["height"].asInt(); }
int64_t ImageMessage::size() const { return fileMetaData()["size"].asInt(); }
std::string ImageMessage::format() const { return fileMetaData()["format"].asString(); }

}  // namespace backend
