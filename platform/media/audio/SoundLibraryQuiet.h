#pragma once

namespace media {

// The system's sound library (ALSA, loaded by SDL when it looks for a sound card) writes its
// own complaints to standard error, several lines each time it finds no card. A device that
// cannot be opened is already an error value here (and the silent sink plays on), so those
// lines only clutter the terminal: this hands the library a handler that drops them. Safe to
// call any number of times; does nothing where the library is not installed.
void quietSoundLibrary();

}  // namespace media
