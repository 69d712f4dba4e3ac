#pragma once

#include <cstddef>

#include "platform/foundation/Error.h"

namespace media {

// Where a recorder puts its mono float samples (-1…1): an encoder and its file. finish()
// completes the file; dropping an unfinished writer finishes it too.
class AudioFileWriter {
public:
    virtual ~AudioFileWriter() = default;
    virtual fnd::MaybeError write(const float* samples, size_t count) = 0;
    virtual fnd::MaybeError finish() = 0;
};

}  // namespace media
