#pragma once

#include <string>
#include <vector>

namespace media {

// The sounds that ship with the application (resources/sounds). Names often come from other
// users' records (an auto-reply clip), so a name resolves only to a file that is listed in
// the bundle: a name with "/" or "..", or one that is not bundled, resolves to nothing.
class SoundBundle {
public:
    static constexpr const char* kFolder = "sounds";

    // The full path of "<name>.<type>" in the bundle; empty when there is no such sound.
    static std::string path(const std::string& name, const std::string& type);
    // Every bundled sound's file name ("voice_cat.mp3", ...), sorted.
    static std::vector<std::string> list();
};

}  // namespace media
