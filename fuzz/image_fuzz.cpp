// Picture bytes from outside (downloads, chat attachments, the photo library).
#include <cstddef>
#include <cstdint>

#include "platform/ui/image/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (auto image = ui::Image::fromData(fnd::Data(data, data + size), 2)) {
        (void)image->size();
        if (image->isAnimated()) (void)image->frames().size();
        (void)image->decoded();
    }
    return 0;
}
