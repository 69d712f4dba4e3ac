// Typed-message content from peers and archived messages from the device's store.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/backend/messaging/TypedMessage.h"
#include "platform/foundation/KeyedArchive.h"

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
    fnd::Data bytes(data, data + size);
    if (auto stored = backend::TypedMessage::unarchive(bytes)) {
        // The message's reader walks the bytes itself: what it takes must be a whole archive to
        // the tree reader too, and must archive to bytes that read back the same.
        if (!fnd::KeyedArchive::unarchive(bytes)) __builtin_trap();
        auto archived = stored->archive();
        auto again = backend::TypedMessage::unarchive(archived);
        if (!again || again->archive() != archived) __builtin_trap();
    }
    return 0;
}
