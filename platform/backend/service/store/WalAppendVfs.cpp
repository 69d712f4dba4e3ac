#include "platform/backend/service/store/WalAppendVfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

// How a commit reaches the log: its frames are gathered while SQLite writes them, and the write
// of its last page (the page after a header that names the database's size) sends all of them,
// in as few writes as the base VFS takes. That write's failure is the commit's: SQLite fails the
// commit before it publishes it in the index, so every frame a reader or a checkpoint can see is
// in the file, and the next commit writes its frames again from where the last good one ended.
// Nothing is written while SQLite publishes (its barrier on the shared memory). Frames still
// gathered when the write lock goes belong to a transaction that did not commit (spilled, then
// rolled back): past the last commit, nobody reads them, and they are dropped.

namespace backend {

namespace {

// A log frame's header, written on its own before its page; a commit's last frame names the
// database's size in pages there (big-endian, bytes 4 to 7), every other frame 0.
constexpr int kFrameHeaderBytes = 24;
// Gathered appends past this go out before the commit does (a transaction of many pages).
constexpr size_t kMostGathered = size_t(8) << 20;
// The most the default VFS writes in one call (it writes at most 128 KiB less a byte at once).
constexpr size_t kMostPerWrite = size_t(124) << 10;
// The index's lock a writer holds from its first frame to its commit or rollback.
constexpr int kWriteLockSlot = 0;

struct File;

}  // namespace

namespace {

// The registered VFS, kept by its handle and by every file open through it: a connection closed
// after its handle went (a statement or a blob still open then) still finds it.
struct Registration : std::enable_shared_from_this<Registration> {
    sqlite3_vfs vfs{};
    sqlite3_vfs* base = nullptr;
    std::string name;
    File* main = nullptr;  // the connection's database file, while open
    File* log = nullptr;   // its write-ahead log, while open
};

}  // namespace

struct WalAppendVfs::State {
    std::shared_ptr<Registration> registration;
};

namespace {

struct File {
    sqlite3_file base{};  // first: what SQLite holds
    sqlite3_io_methods methods{};
    sqlite3_file* real = nullptr;  // the base VFS's file, in the same block after this
    std::shared_ptr<Registration> state;  // kept while the file is open
    bool gathers = false;  // the connection's log
    // Appends gathered for the file from `gatheredAt` on.
    std::vector<char> gathered;
    sqlite3_int64 gatheredAt = 0;
    bool commitFrame = false;  // the header gathered last is a commit's; its page ends the commit

    sqlite3_int64 gatheredEnd() const { return gatheredAt + sqlite3_int64(gathered.size()); }
};

constexpr size_t realOffset() { return (sizeof(File) + 15) / 16 * 16; }

File* fileOf(sqlite3_file* file) { return reinterpret_cast<File*>(file); }
sqlite3_file* realOf(sqlite3_file* file) {
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + realOffset());
}

// Writes what is gathered, in as few writes as the base takes; it is gone either way (a commit
// that failed is written again whole by the next one).
int sendGathered(File* f) {
    int rc = SQLITE_OK;
    for (size_t done = 0; done < f->gathered.size() && rc == SQLITE_OK; done += kMostPerWrite) {
        const size_t part = std::min(kMostPerWrite, f->gathered.size() - done);
        rc = f->real->pMethods->xWrite(f->real, f->gathered.data() + done, int(part),
                                       f->gatheredAt + sqlite3_int64(done));
    }
    f->gathered.clear();
    f->commitFrame = false;
    return rc;
}

// Before anything else is done to the log, what is gathered goes out.
int settle(File* f) { return f->gathers ? sendGathered(f) : SQLITE_OK; }

bool isCommitHeader(const void* data, int amount) {
    if (amount != kFrameHeaderBytes) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    return (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
}

int fileClose(sqlite3_file* file) {
    File* f = fileOf(file);
    const int sent = settle(f);
    const int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    if (f->state->main == f) f->state->main = nullptr;
    if (f->state->log == f) f->state->log = nullptr;
    f->~File();  // the VFS goes with its last file once its handle is gone
    return sent != SQLITE_OK ? sent : rc;
}

int fileRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    File* f = fileOf(file);
    if (int rc = settle(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xRead(f->real, out, amount, offset);
}

int fileWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    File* f = fileOf(file);
    if (!f->gathers) return f->real->pMethods->xWrite(f->real, data, amount, offset);
    const bool appends = !f->gathered.empty() && offset == f->gatheredEnd();
    if (amount == kFrameHeaderBytes && !f->commitFrame) {
        // A frame begins: gathered, after what came before it when that ends where it starts.
        if (!appends)
            if (int rc = sendGathered(f); rc != SQLITE_OK) return rc;
        if (f->gathered.empty()) f->gatheredAt = offset;
        const auto* bytes = static_cast<const char*>(data);
        f->gathered.insert(f->gathered.end(), bytes, bytes + amount);
        f->commitFrame = isCommitHeader(data, amount);
        return SQLITE_OK;
    }
    if (!appends) {
        // Anything but the page of the frame gathered last (the log's own header, a page
        // written again in place) goes straight through, after what is gathered.
        if (int rc = sendGathered(f); rc != SQLITE_OK) return rc;
        return f->real->pMethods->xWrite(f->real, data, amount, offset);
    }
    const auto* bytes = static_cast<const char*>(data);
    f->gathered.insert(f->gathered.end(), bytes, bytes + amount);
    // The commit's last page is in: the commit goes out now, within SQLite's own write, so that
    // a failure fails the commit before SQLite publishes it.
    if (f->commitFrame || f->gathered.size() >= kMostGathered) return sendGathered(f);
    return SQLITE_OK;
}

int fileTruncate(sqlite3_file* file, sqlite3_int64 size) {
    File* f = fileOf(file);
    if (int rc = settle(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xTruncate(f->real, size);
}

int fileSync(sqlite3_file* file, int flags) {
    File* f = fileOf(file);
    if (int rc = settle(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xSync(f->real, flags);
}

int fileSize(sqlite3_file* file, sqlite3_int64* size) {
    File* f = fileOf(file);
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
    File* f = fileOf(file);
    // The write lock goes at the end of every write transaction. A committed one sent its frames
    // with its last page; what is still gathered belongs to one that did not commit and that no
    // one will read.
    if (offset == kWriteLockSlot && (flags & SQLITE_SHM_UNLOCK) && f->state->main == f)
        if (File* log = f->state->log) {
            log->gathered.clear();
            log->commitFrame = false;
        }
    return f->real->pMethods->xShmLock(f->real, offset, n, flags);
}

// No I/O here: SQLite publishes a commit around this barrier, after its last write sent the
// commit's frames (and failed the commit if it could not).
void fileShmBarrier(sqlite3_file* file) { fileOf(file)->real->pMethods->xShmBarrier(fileOf(file)->real); }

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

Registration* stateOf(sqlite3_vfs* vfs) { return static_cast<Registration*>(vfs->pAppData); }
sqlite3_vfs* baseOf(sqlite3_vfs* vfs) { return stateOf(vfs)->base; }

int vfsOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* state = stateOf(vfs);
    File* f = new (file) File();
    f->real = realOf(file);
    f->state = state->shared_from_this();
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

// Over the default VFS: the system's (a test may put one of its own in its place first).
std::unique_ptr<WalAppendVfs> WalAppendVfs::make() {
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    // The methods past the first version are forwarded as they are; a base without them is
    // not wrapped.
    if (!base || base->iVersion < 3) return nullptr;
    auto registration = std::make_shared<Registration>();
    registration->base = base;
    registration->name = "walappend-" + std::to_string(reinterpret_cast<uintptr_t>(registration.get()));
    sqlite3_vfs& vfs = registration->vfs;
    vfs.iVersion = 3;
    vfs.szOsFile = int(realOffset()) + base->szOsFile;
    vfs.mxPathname = base->mxPathname;
    vfs.zName = registration->name.c_str();
    vfs.pAppData = registration.get();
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
    std::unique_ptr<WalAppendVfs> out(new WalAppendVfs());
    out->name_ = registration->name;
    out->state_ = std::make_unique<State>(State{std::move(registration)});
    return out;
}

// No new connection finds it from now on; the ones still open keep it until they close.
WalAppendVfs::~WalAppendVfs() {
    if (state_) sqlite3_vfs_unregister(&state_->registration->vfs);
}

}  // namespace backend
