#include "platform/foundation/Paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

#include "platform/foundation/Settings.h"
#include "platform/foundation/Singletons.h"

namespace fnd::paths {

namespace {
// "<file>.tmp-XXXXXX": a write in progress, or one a killed process left behind.
const char* kTemporaryMarker = ".tmp-";

bool isTemporaryName(const std::string& name) {
    auto at = name.rfind(kTemporaryMarker);
    if (at == std::string::npos || at == 0 || name.size() != at + std::strlen(kTemporaryMarker) + 6) return false;
    for (size_t i = name.size() - 6; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// Removes, once per folder and process start (a shared instance), the temporary files that
// killed writes left there. It runs before this process's first write into the folder, so
// none of them is a write of ours in progress; another process's write in progress holds a
// lock on its file and is left alone (the kernel drops a killed writer's lock).
class TemporarySweeper {
public:
    void sweepOnce(const std::string& dir) {
        std::lock_guard lock(mutex_);
        if (!swept_.insert(dir).second) return;
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
             it.increment(ec)) {
            if (!it->is_regular_file(ec) || !isTemporaryName(it->path().filename().string())) continue;
            int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0) continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(it->path().c_str());
            ::close(fd);
        }
    }

private:
    std::mutex mutex_;
    std::set<std::string> swept_;
};

const char* kBackupAttribute = "user.excluded_from_backup";

Error fileError(const std::string& what, const std::string& path) {
    return Error(errno, "FileErrorDomain", what + " " + path + ": " + std::strerror(errno));
}

std::string folder(const std::string& base, const std::string& sub) {
    std::string p = sub.empty() ? base : join(base, sub);
    ensureDirectory(p);
    return p;
}
}  // namespace

std::string join(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    if (a.back() == '/') return a + (b.front() == '/' ? b.substr(1) : b);
    return a + (b.front() == '/' ? b : "/" + b);
}

MaybeError ensureDirectory(const std::string& path, unsigned mode) {
    if (path.empty()) return Error(EINVAL, "FileErrorDomain", "empty path");
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty()) continue;
        struct stat st{};
        if (::stat(partial.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return Error(ENOTDIR, "FileErrorDomain", "not a folder: " + partial);
            continue;
        }
        if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) return fileError("cannot make", partial);
    }
    return std::nullopt;
}

std::string home() { return folder(Settings::shared()->path("app_home"), ""); }
std::string documents() { return folder(home(), "Documents"); }
std::string library() { return folder(home(), "Library"); }
std::string caches() { return folder(home(), "Library/Caches"); }
std::string preferences() { return folder(home(), "Library/Preferences"); }
std::string documentation() { return folder(home(), "Library/Documentation"); }
std::string temp() { return folder(home(), "tmp"); }
std::string dataFolder() { return folder(Settings::shared()->path("data_folder"), ""); }

std::string keychainFolder() {
    std::string p = Settings::shared()->path("keychain_folder");
    ensureDirectory(p, 0700);
    ::chmod(p.c_str(), 0700);
    return p;
}

std::string resourceDir() {
    if (const char* dir = std::getenv("APP_RESOURCE_DIR")) return dir;
    return PROJECT_RESOURCE_DIR;
}

std::string resource(const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos) return {};
    std::string p = join(resourceDir(), name);
    return fileExists(p) ? p : std::string();
}

bool fileExists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::optional<Data> readFile(const std::string& path) {
    // A folder opens as a stream but throws on the first read.
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    try {
        return Data(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return std::nullopt;
    }
}

namespace {

// One attempt: a locked temporary file beside the target, written, synced and renamed over it.
MaybeError writeThroughTemporary(const std::string& path, const std::string& dir, const Data& bytes, unsigned mode,
                                 bool& vanished) {
    vanished = false;
    std::string tmp = path + kTemporaryMarker + "XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return fileError("cannot create", tmp);
    auto fail = [&](const char* what) {
        auto err = fileError(what, tmp);
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        return err;
    };
    // Held until the file is closed: another process's sweep of leftovers skips it.
    if (::flock(fd, LOCK_EX) != 0) return fail("cannot lock");
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write");
        }
        written += static_cast<size_t>(n);
    }
    if (::fchmod(fd, mode) != 0) return fail("cannot set the mode of");
    // A write the disk did not take is a failed write, not a success.
    if (::fsync(fd) != 0) return fail("cannot sync");
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        // Swept by another process between its creation and its lock: the caller tries again.
        vanished = errno == ENOENT;
        return fail("cannot replace");
    }
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fileError("cannot close", path);
    // The rename itself lives in the folder: sync it too, or a crash can bring the old file back.
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return fileError("cannot open the folder of", path);
    int synced = ::fsync(dirFd);
    int syncError = errno;
    ::close(dirFd);
    if (synced != 0 && syncError != EINVAL) return fileError("cannot sync the folder of", path);
    return std::nullopt;
}

}  // namespace

MaybeError writeFileAtomically(const std::string& path, const Data& bytes, unsigned mode) {
    auto slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (auto err = ensureDirectory(dir)) return err;
    Singletons::shared<TemporarySweeper>()->sweepOnce(dir);
    bool vanished = false;
    auto err = writeThroughTemporary(path, dir, bytes, mode, vanished);
    if (err && vanished) err = writeThroughTemporary(path, dir, bytes, mode, vanished);
    return err;
}

MaybeError writeFileAtomically(const std::string& path, const std::string& text, unsigned mode) {
    return writeFileAtomically(path, Data(text.begin(), text.end()), mode);
}

MaybeError setExcludedFromBackup(const std::string& path, bool excluded) {
    if (!fileExists(path)) return Error(ENOENT, "FileErrorDomain", "no such file: " + path);
    const char value = '1';
    int rc = excluded ? ::setxattr(path.c_str(), kBackupAttribute, &value, 1, 0)
                      : ::removexattr(path.c_str(), kBackupAttribute);
    if (rc == 0 || (!excluded && errno == ENODATA)) {
        if (!excluded) ::unlink((path + ".nobackup").c_str());
        return std::nullopt;
    }
    // No extended attributes on this file system: a side file carries the flag.
    std::string side = path + ".nobackup";
    if (excluded) return writeFileAtomically(side, std::string("1"));
    ::unlink(side.c_str());
    return std::nullopt;
}

bool isExcludedFromBackup(const std::string& path) {
    char value = 0;
    if (::getxattr(path.c_str(), kBackupAttribute, &value, 1) == 1) return value == '1';
    return fileExists(path + ".nobackup");
}

}  // namespace fnd::paths
