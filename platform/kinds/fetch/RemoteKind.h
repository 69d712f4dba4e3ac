#pragma once

namespace kinds {

// What a remote file is for: it decides the size cap and what counts as an answer (a picture
// must decode; a voice file only has to be there).
enum class RemoteKind { Image, Voice };

}  // namespace kinds
