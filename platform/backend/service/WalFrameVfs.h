#pragma once

namespace backend::walframevfs {

// The name of a file layer over SQLite's default one that writes each WAL frame (its 24-byte
// header and its page) with one system call instead of two: a commit writes one frame per page
// it changed, and the calls, not the bytes, are what it spends its time on. Registered the first
// time it is asked for; null when that failed (the default layer is then used).
//
// A frame's header is held back only until the next call on either file of the connection:
// SQLite writes the page right after it, and publishes new frames to readers only through the
// shared index of the database file (whose calls write any held header first), so no reader
// and no recovery after the process dies ever sees a frame the file does not hold yet.
const char* name();

}  // namespace backend::walframevfs
