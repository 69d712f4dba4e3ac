#include "platform/backend/service/WalAppendVfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace backend {

namespace {

// A log frame's header, written on its own before its page; a commit's last frame names the
// database's size in pages there (big-endian, bytes 4 to 7), every other frame 0.
constexpr int kFrameHeaderBytes = 24;
// Held appends past this go out before the commit does (a transaction of many pages).
constexpr size_t kMostHeld = size_t(8) << 20;
// The most the default VFS writes in one call (it writes at most 128 KiB less a byte at once).
constexpr size_t kMostPerWrite = size_t(124) << 10;

struct File;

}  // namespace

struct WalAppendVfs::State {
    sqlite3_vfs vfs{};
    sqlite3_vfs* base = nullptr;
    File* main = nullptr;  // the connection's database file, while open
    File* log = nullptr;   // its write-ahead log, while open
};

namespace {

struct File {
    sqlite3_file base{};  // first: what SQLite holds
    sqlite3_io_methods methods{};
    sqlite3_file* real = nullptr;  // the default VFS's file, in the same block after this
    WalAppendVfs::State* state = nullptr;
    bool gathers = false;  // the connection's log
    // Appends held for the file from `heldAt` on.
    std::vector<char> held;
    sqlite3_int64 heldAt = 0;
    bool commitFrame = false;  // the header held last is a commit's; its page ends the commit
    int failed = SQLITE_OK;    // a write of held appends that could not report its failure

    sqlite3_int64 heldEnd() const { return heldAt + sqlite3_int64(held.size()); }
};

constexpr size_t realOffset() { return (sizeof(File) + 15) / 16 * 16; }

File* fileOf(sqlite3_file* file) { return reinterpret_cast<File*>(file); }
sqlite3_file* realOf(sqlite3_file* file) {
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + realOffset());
}

int writeHeld(File* f) {
    int rc = SQLITE_OK;
    for (size_t done = 0; done < f->held.size() && rc == SQLITE_OK; done += kMostPerWrite) {
        const size_t part = std::min(kMostPerWrite, f->held.size() - done);
        rc = f->real->pMethods->xWrite(f->real, f->held.data() + done, int(part), f->heldAt + sqlite3_int64(done));
    }
    f->held.clear();
    f->commitFrame = false;
    return rc;
}

// Before anything else is done to the log: what is held goes out, and a failure kept from
// a moment that could not report it is reported now.
int settle(File* f) {
    const int rc = writeHeld(f);
    if (f->failed != SQLITE_OK) return f->failed;
    return rc;
}

bool isCommitHeader(const void* data, int amount) {
    if (amount != kFrameHeaderBytes) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    return (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
}

int fileClose(sqlite3_file* file) {
    File* f = fileOf(file);
    const int held = f->gathers ? settle(f) : SQLITE_OK;
    const int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    if (f->state->main == f) f->state->main = nullptr;
    if (f->state->log == f) f->state->log = nullptr;
    f->~File();
    return held != SQLITE_OK ? held : rc;
}

int fileRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    File* f = fileOf(file);
    if (f->gathers)
        if (int rc = settle(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xRead(f->real, out, amount, offset);
}

int fileWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    File* f = fileOf(file);
    if (!f->gathers || f->failed != SQLITE_OK) {
        if (f->gathers) return f->failed;
        return f->real->pMethods->xWrite(f->real, data, amount, offset);
    }
    const bool appends = !f->held.empty() && offset == f->heldEnd();
    if (amount == kFrameHeaderBytes && !f->commitFrame) {
        // A frame begins: held, after what came before it when that ends where it starts.
        if (!appends)
            if (int rc = writeHeld(f); rc != SQLITE_OK) return rc;
        if (f->held.empty()) f->heldAt = offset;
        const auto* bytes = static_cast<const char*>(data);
        f->held.insert(f->held.end(), bytes, bytes + amount);
        f->commitFrame = isCommitHeader(data, amount);
        return SQLITE_OK;
    }
    if (!appends) {
        // Anything but the page of the frame held last (the log's own header, a page written
        // again in place) goes straight through, after what is held.
        if (int rc = writeHeld(f); rc != SQLITE_OK) return rc;
        return f->real->pMethods->xWrite(f->real, data, amount, offset);
    }
    const auto* bytes = static_cast<const char*>(data);
    f->held.insert(f->held.end(), bytes, bytes + amount);
    // The commit's last page is in: the commit goes out now, so that its failure is the write's.
    if (f->commitFrame || f->held.size() >= kMostHeld) return writeHeld(f);
    return SQLITE_OK;
}

int fileTruncate(sqlite3_file* file, sqlite3_int64 size) {
    File* f = fileOf(file);
    if (f->gathers)
        if (int rc = settle(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xTruncate(f->real, size);
}

int fileSync(sqlite3_file* file, int flags) {
    File* f = fileOf(file);
    if (f->gathers)
        if (int rc = settle(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xSync(f->real, flags);
}

int fileSize(sqlite3_file* file, sqlite3_int64* size) {
    File* f = fileOf(file);
    if (f->gathers)
        if (int rc = settle(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xFileSize(f->real, size);
}

int fileLock(sqlite3_file* file, int level) { return fileOf(file)->real->pMethods->xLock(fileOf(file)->real, level); }
int fileUnlock(sqlite3_file* file, int level) { return fileOf(file)->real->pMethods->xUnlock(fileOf(file)->real, level); }
int fileCheckReservedLock(sqlite3_file* file, int* out) {
    return fileOf(file)->real->pMethods->xCheckReservedLock(fileOf(file)->real, out);
}

int fileControl(sqlite3_file* file, int op, void* arg) {
    File* f = fileOf(file);
    if (f->gathers)
        if (int rc = settle(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xFileControl(f->real, op, arg);
}

int fileSectorSize(sqlite3_file* file) { return fileOf(file)->real->pMethods->xSectorSize(fileOf(file)->real); }
int fileDeviceCharacteristics(sqlite3_file* file) {
    return fileOf(file)->real->pMethods->xDeviceCharacteristics(fileOf(file)->real);
}

int fileShmMap(sqlite3_file* file, int page, int pageSize, int extend, void volatile** out) {
    return fileOf(file)->real->pMethods->xShmMap(fileOf(file)->real, page, pageSize, extend, out);
}
int fileShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return fileOf(file)->real->pMethods->xShmLock(fileOf(file)->real, offset, n, flags);
}

void fileShmBarrier(sqlite3_file* file) {
    File* f = fileOf(file);
    // SQLite publishes a commit in the index around this barrier of the database's file: its
    // log's frames must be in the file by then. A commit's own last write has sent them, so
    // this finds nothing held unless SQLite wrote its frames otherwise; a failure here cannot
    // be reported, and fails the log's next operation instead.
    if (File* log = f->state->main == f ? f->state->log : nullptr; log && !log->held.empty())
        if (int rc = writeHeld(log); rc != SQLITE_OK && log->failed == SQLITE_OK) log->failed = rc;
    f->real->pMethods->xShmBarrier(f->real);
}

int fileShmUnmap(sqlite3_file* file, int deleteFlag) {
    return fileOf(file)->real->pMethods->xShmUnmap(fileOf(file)->real, deleteFlag);
}
int fileFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    return fileOf(file)->real->pMethods->xFetch(fileOf(file)->real, offset, amount, out);
}
int fileUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* p) {
    return fileOf(file)->real->pMethods->xUnfetch(fileOf(file)->real, offset, p);
}

constexpr sqlite3_io_methods kMethods = {
    3,           fileClose,    fileRead,          fileWrite,      fileTruncate, fileSync,      fileSize,
    fileLock,    fileUnlock,   fileCheckReservedLock, fileControl, fileSectorSize, fileDeviceCharacteristics,
    fileShmMap,  fileShmLock,  fileShmBarrier,    fileShmUnmap,   fileFetch,    fileUnfetch,
};

WalAppendVfs::State* stateOf(sqlite3_vfs* vfs) { return static_cast<WalAppendVfs::State*>(vfs->pAppData); }
sqlite3_vfs* baseOf(sqlite3_vfs* vfs) { return stateOf(vfs)->base; }

int vfsOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* state = stateOf(vfs);
    File* f = new (file) File();
    f->real = realOf(file);
    f->state = state;
    const int rc = state->base->xOpen(state->base, name, f->real, flags, outFlags);
    if (!f->real->pMethods) {
        f->~File();
        file->pMethods = nullptr;
        return rc;
    }
    // What the real file offers, and no more.
    f->methods = kMethods;
    f->methods.iVersion = std::min(kMethods.iVersion, f->real->pMethods->iVersion);
    f->base.pMethods = &f->methods;
    if (rc == SQLITE_OK) {
        if ((flags & SQLITE_OPEN_MAIN_DB) && !state->main) state->main = f;
        if ((flags & SQLITE_OPEN_WAL) && !state->log) {
            state->log = f;
            f->gathers = true;
        }
    }
    return rc;
}

int vfsDelete(sqlite3_vfs* vfs, const char* name, int syncDir) { return baseOf(vfs)->xDelete(baseOf(vfs), name, syncDir); }
int vfsAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return baseOf(vfs)->xAccess(baseOf(vfs), name, flags, out);
}
int vfsFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return baseOf(vfs)->xFullPathname(baseOf(vfs), name, size, out);
}
void* vfsDlOpen(sqlite3_vfs* vfs, const char* name) { return baseOf(vfs)->xDlOpen(baseOf(vfs), name); }
void vfsDlError(sqlite3_vfs* vfs, int size, char* out) { baseOf(vfs)->xDlError(baseOf(vfs), size, out); }
void (*vfsDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    return baseOf(vfs)->xDlSym(baseOf(vfs), handle, symbol);
}
void vfsDlClose(sqlite3_vfs* vfs, void* handle) { baseOf(vfs)->xDlClose(baseOf(vfs), handle); }
int vfsRandomness(sqlite3_vfs* vfs, int size, char* out) { return baseOf(vfs)->xRandomness(baseOf(vfs), size, out); }
int vfsSleep(sqlite3_vfs* vfs, int micros) { return baseOf(vfs)->xSleep(baseOf(vfs), micros); }
int vfsCurrentTime(sqlite3_vfs* vfs, double* out) { return baseOf(vfs)->xCurrentTime(baseOf(vfs), out); }
int vfsGetLastError(sqlite3_vfs* vfs, int size, char* out) { return baseOf(vfs)->xGetLastError(baseOf(vfs), size, out); }
int vfsCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    return baseOf(vfs)->xCurrentTimeInt64(baseOf(vfs), out);
}
int vfsSetSystemCall(sqlite3_vfs* vfs, const char* name, sqlite3_syscall_ptr call) {
    return baseOf(vfs)->xSetSystemCall(baseOf(vfs), name, call);
}
sqlite3_syscall_ptr vfsGetSystemCall(sqlite3_vfs* vfs, const char* name) {
    return baseOf(vfs)->xGetSystemCall(baseOf(vfs), name);
}
const char* vfsNextSystemCall(sqlite3_vfs* vfs, const char* name) {
    return baseOf(vfs)->xNextSystemCall(baseOf(vfs), name);
}

}  // namespace

std::unique_ptr<WalAppendVfs> WalAppendVfs::make() {
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    // The methods past the first version are forwarded as they are; a base without them is
    // not wrapped.
    if (!base || base->iVersion < 3) return nullptr;
    std::unique_ptr<WalAppendVfs> out(new WalAppendVfs());
    out->state_ = std::make_unique<State>();
    State& state = *out->state_;
    state.base = base;
    out->name_ = "walappend-" + std::to_string(reinterpret_cast<uintptr_t>(&state));
    sqlite3_vfs& vfs = state.vfs;
    vfs.iVersion = 3;
    vfs.szOsFile = int(realOffset()) + base->szOsFile;
    vfs.mxPathname = base->mxPathname;
    vfs.zName = out->name_.c_str();
    vfs.pAppData = &state;
    vfs.xOpen = vfsOpen;
    vfs.xDelete = vfsDelete;
    vfs.xAccess = vfsAccess;
    vfs.xFullPathname = vfsFullPathname;
    vfs.xDlOpen = vfsDlOpen;
    vfs.xDlError = vfsDlError;
    vfs.xDlSym = vfsDlSym;
    vfs.xDlClose = vfsDlClose;
    vfs.xRandomness = vfsRandomness;
    vfs.xSleep = vfsSleep;
    vfs.xCurrentTime = vfsCurrentTime;
    vfs.xGetLastError = vfsGetLastError;
    vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    vfs.xSetSystemCall = vfsSetSystemCall;
    vfs.xGetSystemCall = vfsGetSystemCall;
    vfs.xNextSystemCall = vfsNextSystemCall;
    if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) return nullptr;
    return out;
}

WalAppendVfs::~WalAppendVfs() {
    if (state_) sqlite3_vfs_unregister(&state_->vfs);
}

}  // namespace backend
