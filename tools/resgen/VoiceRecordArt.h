#pragma once

#include "tools/resgen/BundleWriter.h"

namespace resgen {

// The voice-recording overlay: the microphone, the eight level pictures beside it and the
// release-to-cancel picture, all white on the overlay's black; and the five screen-sized frames
// of the auto-reply animation "autoreply_1" to "autoreply_5".
void makeVoiceRecordArt(BundleWriter& out);

}  // namespace resgen
