#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/Error.h"

namespace media {

// Where recorded samples come from. A recorder calls begin() when it starts taking samples,
// capture() as time passes and end() when it stops; all on one thread at a time.
class AudioInputSource {
public:
    virtual ~AudioInputSource() = default;
    virtual fnd::MaybeError begin(int sampleRate) = 0;
    // The samples of the next `seconds` of input. Live sources answer what arrived meanwhile.
    virtual std::vector<float> capture(double seconds) = 0;
    virtual void end() {}
    virtual bool isLive() const { return false; }  // a real device, timed by itself
};

using AudioInputSourcePtr = std::shared_ptr<AudioInputSource>;

}  // namespace media
