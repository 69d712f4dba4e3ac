/*
 * Turns a named SVG into an image by running rsvg-convert as a child process and reading the PNG
 * it prints through a pipe, so no temporary file is needed. The public method checks that the file
 * exists and works out the pixel size, a helper runs the process, and the bytes are then decoded
 * at the requested scale.
 */
#include "tools/resgen/VectorSource.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <iostream>
#include <vector>

#include "platform/foundation/Paths.h"

namespace resgen {

namespace {

// Runs rsvg-convert on `file` and returns its PNG output; no shell sits between us and it.
std::optional<fnd::Data> rasterise(const std::string& file, int width, int height) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return std::nullopt;
    std::string w = std::to_string(width), h = std::to_string(height);
    pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        // With no output file named, the PNG goes to stdout, which is now the pipe. The list must
        // end in a null pointer for execvp, which returns only on failure; 127 then tells the
        // parent that the program could not be started.
        std::vector<const char*> args = {"rsvg-convert", "-w", w.c_str(), "-h", h.c_str(), "-f", "png", file.c_str(),
                                         nullptr};
        ::execvp(args[0], const_cast<char* const*>(args.data()));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    // Reading sees the end only once every write end is closed, hence the parent's close above.
    // The pipe is drained before waiting, because a child blocked on a full pipe would never exit.
    fnd::Data bytes;
    unsigned char buffer[1 << 15];
    for (;;) {
        ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n > 0) bytes.insert(bytes.end(), buffer, buffer + n);
        else if (n == 0 || errno != EINTR) break;
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    // Death by a signal counts as failure too, and any partial output is dropped.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
            std::cerr << "resgen: rsvg-convert is not installed (Debian package librsvg2-bin)\n";
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

VectorSource::VectorSource(std::string folder) : folder_(std::move(folder)) {}

ui::ImagePtr VectorSource::render(const std::string& name, ui::Size size, double scale) const {
    std::string file = fnd::paths::join(folder_, name + ".svg");
    if (!fnd::paths::fileExists(file)) {
        std::cerr << "resgen: no vector source " << file << "\n";
        return nullptr;
    }
    // Points become whole pixels: 50 by 99 at scale 2 asks for 100 by 198.
    auto png = rasterise(file, int(std::lround(size.width * scale)), int(std::lround(size.height * scale)));
    if (!png) {
        std::cerr << "resgen: could not render " << file << "\n";
        return nullptr;
    }
    return ui::Image::fromData(*png, scale);
}

}  // namespace resgen
