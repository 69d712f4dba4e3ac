/*
 * Maps a URL to a file named by its hash inside one of 256 bucket folders, and reads, writes,
 * dates and lists those files. Finding a path makes missing folders first, so even a lookup can
 * create the tree. Reads and writes finish by setting the file's date, which is how last use is
 * recorded. The mutex covers making and removing the tree, not the file work itself, so a file can
 * vanish between two steps and callers get the empty or false answer.
 */
#include "platform/kinds/image/PictureFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Paths.h"

namespace fs = std::filesystem;

namespace kinds {

namespace {

// Upper-case hex, to match the first two characters of a file name: 10 and 3 give "A3". Both
// numbers must be 0 to 15 to fit the buffer with its closing zero.
std::string bucketName(int i, int j) {
    char name[3];
    std::snprintf(name, sizeof name, "%X%X", i, j);
    return name;
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Sets a file's modification (and access) date to the clock's now.
void touchPath(const std::string& path) {
    // The clock's seconds are split in two: 1000.25 becomes 1000 s and 250000000 ns. Rounding down
    // keeps the nanoseconds from going negative for times before 1970.
    const double now = fnd::Clock::shared().now();
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(std::floor(now));
    times[0].tv_nsec = static_cast<long>((now - std::floor(now)) * 1e9);
    times[1] = times[0];
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace

PictureFolder::PictureFolder(std::string root) : root_(std::move(root)) {}

std::optional<std::string> PictureFolder::nameOf(const std::string& text) {
    if (text.empty()) return std::nullopt;
    // Going through the C string cuts the text at its first zero byte, so texts that differ only
    // after it share one name.
    std::string hex = fnd::crypto::md5Hex(std::string(text.c_str(), std::strlen(text.c_str())));
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

void PictureFolder::makeBuckets() {
    std::lock_guard lock(mutex_);
    // The flag alone isn't enough: the root may have been removed by hand or through another
    // object, so it is checked each time.
    if (made_ && isFolder(root_)) return;
    std::error_code ignored;
    if (!isFolder(root_)) fs::create_directories(root_, ignored);
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            const std::string bucket = root_ + "/" + bucketName(i, j);
            if (!isFolder(bucket)) fs::create_directories(bucket, ignored);
        }
    made_ = true;
}

// For the text "a" the path is <root>/0C/0CC175B9C0F1B6A831C399E269772661.
std::string PictureFolder::pathFor(const std::string& url) {
    const auto name = nameOf(url);
    if (!name) return {};
    makeBuckets();
    return root_ + "/" + name->substr(0, 2) + "/" + *name;
}

std::optional<fnd::Data> PictureFolder::read(const std::string& url) {
    const std::string path = pathFor(url);
    // A folder sitting where the file belongs counts as no picture.
    if (path.empty() || isFolder(path)) return std::nullopt;
    auto bytes = fnd::paths::readFile(path);
    if (bytes) touchPath(path);
    return bytes;
}

bool PictureFolder::write(const std::string& url, const fnd::Data& bytes) {
    const std::string path = pathFor(url);
    // Empty bytes are refused, so no empty file is left to be found as a picture later.
    if (path.empty() || bytes.empty()) return false;
    // The call answers an error, so a true value here means that writing failed.
    if (fnd::paths::writeFileAtomically(path, bytes)) return false;
    touchPath(path);
    return true;
}

bool PictureFolder::contains(const std::string& url) {
    const std::string path = pathFor(url);
    return !path.empty() && fnd::paths::fileExists(path) && !isFolder(path);
}

void PictureFolder::touch(const std::string& url) {
    const std::string path = pathFor(url);
    struct stat st {};
    if (!path.empty() && ::stat(path.c_str(), &st) == 0) touchPath(path);
}

void PictureFolder::remove(const std::string& url) {
    const std::string path = pathFor(url);
    if (!path.empty() && !isFolder(path)) fnd::paths::removeFile(path);
}

void PictureFolder::removeAll() {
    // Held throughout, so this object can't make buckets while the tree is being removed.
    std::lock_guard lock(mutex_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
    made_ = false;
}

bool PictureFolder::listable() const { return isFolder(root_); }

std::vector<PictureFolder::File> PictureFolder::files() {
    makeBuckets();
    std::vector<File> out;
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            const std::string bucket = root_ + "/" + bucketName(i, j);
            std::error_code error;
            std::vector<std::string> names;
            // Errors go into the variable instead of being thrown; a bucket that can't be opened
            // adds no names.
            for (fs::directory_iterator it(bucket, error), end; !error && it != end; it.increment(error))
                names.push_back(it->path().filename().string());
            // Directory order is unspecified, so sorting gives the same listing each time.
            std::sort(names.begin(), names.end());
            for (const auto& name : names) {
                const std::string path = bucket + "/" + name;
                struct stat st {};
                // An entry removed since its name was read is left out.
                if (::stat(path.c_str(), &st) != 0) continue;
                out.push_back({path,
                               static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9,
                               static_cast<uint64_t>(st.st_size), S_ISDIR(st.st_mode)});
            }
        }
    return out;
}

}  // namespace kinds
