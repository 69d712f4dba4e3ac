#pragma once

#include "platform/media/capture/SampleBuffer.h"
#include "platform/ui/image/Image.h"

// Turns a camera frame into a picture that owns a copy of the pixels, so it stays valid once
// the frame's memory is reused.
class XHVideoOutputSampleBufferFactory {
public:
    static ui::ImagePtr imageFromSampleBuffer(const media::SampleBufferPtr& sampleBuffer);
};
