#pragma once

#include <string>
#include <vector>

namespace mediatest {

struct Rgb {
    int r, g, b;
};

// Writes an MP4 movie (MPEG-4 part 2, no sound) of `frames` pictures at `fps`, each filled
// with the colour of its index in `colours` (cycling). Answers false when FFmpeg refuses.
bool writeMovieClip(const std::string& path, int width, int height, int fps, int frames,
                    const std::vector<Rgb>& colours);

}  // namespace mediatest
