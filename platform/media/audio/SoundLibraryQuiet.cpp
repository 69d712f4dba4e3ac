#include "platform/media/audio/SoundLibraryQuiet.h"

#include <dlfcn.h>

#include <mutex>

namespace media {

namespace {
// The library's error handler: file, line, function, error number, printf-style message.
using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetErrorHandler = int (*)(ErrorHandler);

void dropMessage(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

void quietSoundLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The same shared object SDL opens, so the handler is the one its calls reach. The
        // handle is kept for the life of the process: the library stays loaded for SDL anyway.
        void* library = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (!library) return;
        auto set = reinterpret_cast<SetErrorHandler>(::dlsym(library, "snd_lib_error_set_handler"));
        if (set) set(&dropMessage);
    });
}

}  // namespace media
