// Sound bytes from outside (voice attachments of peers), as the voice player decodes them.
#include <cstddef>
#include <cstdint>

#include "platform/media/audio/AudioDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto decoded = media::AudioDecoder::decodeData(fnd::Data(data, data + size), 16000);
    if (decoded.pcm) (void)decoded.pcm->duration();
    return 0;
}
