/*
 * Silences FFmpeg's log process-wide; call_once makes repeated or concurrent calls harmless.
 */
#include "platform/media/audio/FFmpegLog.h"

#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace media {

void quietFFmpeg() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace media
