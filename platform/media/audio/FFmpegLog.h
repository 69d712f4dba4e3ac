#pragma once

namespace media {

// FFmpeg's own console chatter stays off; failures reach callers as error values.
void quietFFmpeg();

}  // namespace media
