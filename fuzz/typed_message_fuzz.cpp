// Typed-message content from peers and archived messages from the device's store.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/backend/messaging/TypedMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (auto message = backend::TypedMessage::fromContent(text)) {
        // What decodes must encode and decode again.
        auto again = backend::TypedMessage::fromContent(message->encodeContent());
        if (!again || again->mediaType() != message->mediaType()) __builtin_trap();
        (void)message->duration();
        (void)message->fileUrl();
        auto restored = backend::TypedMessage::unarchive(message->archive());
        if (!restored || restored->content() != message->content()) __builtin_trap();
    }
    (void)backend::TypedMessage::unarchive(fnd::Data(data, data + size));
    return 0;
}
