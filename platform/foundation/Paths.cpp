#include "platform/foundation/Paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/foundation/Settings.h"

namespace fnd::paths {

namespace {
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

MaybeError writeFileAtomically(const std::string& path, const Data& bytes, unsigned mode) {
    auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        if (auto err = ensureDirectory(path.substr(0, slash))) return err;
    std::string tmp = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return fileError("cannot create", tmp);
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            auto err = fileError("cannot write", tmp);
            ::close(fd);
            ::unlink(tmp.c_str());
            return err;
        }
        written += static_cast<size_t>(n);
    }
    ::fchmod(fd, mode);
    ::fsync(fd);
    ::close(fd);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        auto err = fileError("cannot replace", path);
        ::unlink(tmp.c_str());
        return err;
    }
    return std::nullopt;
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
