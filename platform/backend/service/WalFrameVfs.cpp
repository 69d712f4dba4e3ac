/*
 * Puts a layer over SQLite's default VFS that joins each WAL frame's header with the page after
 * it, so that a frame costs one write instead of two. A header written to the log is kept in
 * memory until its page arrives; the calls that could depend on the log's content write it out
 * first. The database file and its log point at each other, because calls on either may have to
 * send the header, and a call on the database file can therefore return the log's write error. The
 * rest is forwarded to the default layer.
 */
#include "platform/backend/service/WalFrameVfs.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstring>
#include <new>

namespace backend::walframevfs {

namespace {

// The size of a frame header in SQLite's WAL format, and the only sign by which fileWrite knows
// one.
constexpr int kFrameHeaderBytes = 24;
constexpr const char* kName = "wal-frame";

// One open file: SQLite's sqlite3_file first, the default layer's file after it.
struct File {
    // Has to stay the first member: SQLite holds a pointer to it, and of() casts that pointer back
    // to the whole File.
    sqlite3_file base;
    sqlite3_file* real = nullptr;
    bool isWal = false;
    File* db = nullptr;   // a WAL file's database file, when it is one of ours
    File* wal = nullptr;  // a database file's open WAL file
    sqlite3_int64 heldAt = -1;  // where the held frame header goes; -1 when none is held
    unsigned char held[kFrameHeaderBytes] = {};
    // Grows to the largest frame seen and is reused from write to write; fileClose frees it.
    unsigned char* joined = nullptr;  // header and page side by side, sqlite3_malloc'd
    int joinedBytes = 0;
};

File* of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
sqlite3_vfs* realVfs(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }
const sqlite3_io_methods* realMethods(File* f) { return f->real->pMethods; }

// Forgets the header before writing it, so a failure is returned once and not tried again by the
// next call. A null file, as for a database without an open log, counts as nothing held.
int writeHeld(File* f) {
    if (!f || f->heldAt < 0) return SQLITE_OK;
    const sqlite3_int64 at = f->heldAt;
    f->heldAt = -1;
    return realMethods(f)->xWrite(f->real, f->held, kFrameHeaderBytes, at);
}

// Before anything else happens on either file of a connection, a held header is written.
int settle(File* f) { return writeHeld(f->isWal ? f : f->wal); }

// Settles first, while the real file can still be written. The real file is closed even when that
// fails, and the earlier error is the one returned.
int fileClose(sqlite3_file* file) {
    File* f = of(file);
    int rc = settle(f);
    // Either file may close first, so the survivor's pointer is cleared; otherwise its next settle
    // could follow it into a destroyed File.
    if (f->isWal && f->db) f->db->wal = nullptr;
    if (!f->isWal && f->wal) f->wal->db = nullptr;
    sqlite3_free(f->joined);
    f->joined = nullptr;
    int closed = realMethods(f)->xClose(f->real);
    // The File was built in SQLite's memory, so it is destroyed by hand and the block left to
    // SQLite.
    f->~File();
    return rc != SQLITE_OK ? rc : closed;
}

int fileRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    File* f = of(file);
    if (int rc = settle(f); rc != SQLITE_OK) return rc;
    return realMethods(f)->xRead(f->real, out, amount, offset);
}

// Only the log's writes are joined. With a header held for offset 32, a 4096-byte page arriving at
// 56 (32 + 24) goes out with it as one write of 4120 bytes at 32.
int fileWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    File* f = of(file);
    if (!f->isWal) {
        if (int rc = settle(f); rc != SQLITE_OK) return rc;
        return realMethods(f)->xWrite(f->real, data, amount, offset);
    }
    if (f->heldAt >= 0 && offset == f->heldAt + kFrameHeaderBytes && amount > 0) {
        // The page of the held header: both in one write.
        const int total = kFrameHeaderBytes + amount;
        if (f->joinedBytes < total) {
            auto* grown = static_cast<unsigned char*>(sqlite3_realloc(f->joined, total));
            // A failed realloc leaves the old buffer valid, so the frame goes out as two writes,
            // header first, and the commit need not fail for want of memory.
            if (!grown) return writeHeld(f) != SQLITE_OK ? SQLITE_IOERR_WRITE
                                                         : realMethods(f)->xWrite(f->real, data, amount, offset);
            f->joined = grown;
            f->joinedBytes = total;
        }
        std::memcpy(f->joined, f->held, kFrameHeaderBytes);
        std::memcpy(f->joined + kFrameHeaderBytes, data, size_t(amount));
        const sqlite3_int64 at = f->heldAt;
        f->heldAt = -1;
        return realMethods(f)->xWrite(f->real, f->joined, total, at);
    }
    // This write doesn't continue the held header, so the header goes out first to keep SQLite's
    // order of writes.
    if (int rc = writeHeld(f); rc != SQLITE_OK) return rc;
    // A frame's header is held only while the database file is ours: its calls write it.
    if (amount == kFrameHeaderBytes && f->db) {
        // Copied, because SQLite's buffer need not outlive this call. Success is reported before
        // anything is written; a later call has to give back a failure.
        std::memcpy(f->held, data, kFrameHeaderBytes);
        f->heldAt = offset;
        return SQLITE_OK;
    }
    return realMethods(f)->xWrite(f->real, data, amount, offset);
}

// A header written after the cut could lengthen the file again.
int fileTruncate(sqlite3_file* file, sqlite3_int64 size) {
    File* f = of(file);
    if (int rc = settle(f); rc != SQLITE_OK) return rc;
    return realMethods(f)->xTruncate(f->real, size);
}

// A header still in memory would be missed by the sync, though SQLite would take the frame as
// durable.
int fileSync(sqlite3_file* file, int flags) {
    File* f = of(file);
    if (int rc = settle(f); rc != SQLITE_OK) return rc;
    return realMethods(f)->xSync(f->real, flags);
}

// Without the settle the size could come out 24 bytes short.
int fileSize(sqlite3_file* file, sqlite3_int64* size) {
    File* f = of(file);
    if (int rc = settle(f); rc != SQLITE_OK) return rc;
    return realMethods(f)->xFileSize(f->real, size);
}

int fileLock(sqlite3_file* file, int level) {
    File* f = of(file);
    if (int rc = settle(f); rc != SQLITE_OK) return rc;
    return realMethods(f)->xLock(f->real, level);
}

int fileUnlock(sqlite3_file* file, int level) {
    File* f = of(file);
    if (int rc = settle(f); rc != SQLITE_OK) return rc;
    return realMethods(f)->xUnlock(f->real, level);
}

// Asks about a lock and reads no file content, so a held header can wait.
int fileCheckReservedLock(sqlite3_file* file, int* out) {
    File* f = of(file);
    return realMethods(f)->xCheckReservedLock(f->real, out);
}

int fileControl(sqlite3_file* file, int op, void* arg) {
    File* f = of(file);
    if (int rc = settle(f); rc != SQLITE_OK) return rc;
    return realMethods(f)->xFileControl(f->real, op, arg);
}

int fileSectorSize(sqlite3_file* file) {
    File* f = of(file);
    return realMethods(f)->xSectorSize(f->real);
}

int fileDeviceCharacteristics(sqlite3_file* file) {
    File* f = of(file);
    return realMethods(f)->xDeviceCharacteristics(f->real);
}

// The shared index: new frames become readers' through it (the barrier comes before its header
// is complete), so a held header is in the file first.
int fileShmMap(sqlite3_file* file, int page, int pageBytes, int extend, void volatile** out) {
    File* f = of(file);
    if (int rc = settle(f); rc != SQLITE_OK) return rc;
    // The shared-memory methods exist from version 2 on. The table here claims version 3 whatever
    // lies below, so the real version is checked before each such call.
    return realMethods(f)->iVersion >= 2 ? realMethods(f)->xShmMap(f->real, page, pageBytes, extend, out)
                                         : SQLITE_IOERR_SHMMAP;
}

int fileShmLock(sqlite3_file* file, int offset, int n, int flags) {
    File* f = of(file);
    if (int rc = settle(f); rc != SQLITE_OK) return rc;
    return realMethods(f)->iVersion >= 2 ? realMethods(f)->xShmLock(f->real, offset, n, flags) : SQLITE_IOERR_SHMLOCK;
}

void fileShmBarrier(sqlite3_file* file) {
    File* f = of(file);
    // No error can be given back here: a header that fails to be written now is written again
    // by the next call, which does give it back.
    if (File* wal = f->isWal ? f : f->wal; wal && wal->heldAt >= 0) {
        const sqlite3_int64 at = wal->heldAt;
        if (realMethods(wal)->xWrite(wal->real, wal->held, kFrameHeaderBytes, at) == SQLITE_OK) wal->heldAt = -1;
    }
    if (realMethods(f)->iVersion >= 2) realMethods(f)->xShmBarrier(f->real);
}

int fileShmUnmap(sqlite3_file* file, int deleteFlag) {
    File* f = of(file);
    if (int rc = settle(f); rc != SQLITE_OK) return rc;
    return realMethods(f)->iVersion >= 2 ? realMethods(f)->xShmUnmap(f->real, deleteFlag) : SQLITE_OK;
}

int fileFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    File* f = of(file);
    if (int rc = settle(f); rc != SQLITE_OK) return rc;
    if (realMethods(f)->iVersion < 3) {
        *out = nullptr;
        // A null page with SQLITE_OK tells SQLite that no mapping is to be had, and it reads with
        // xRead instead.
        return SQLITE_OK;
    }
    return realMethods(f)->xFetch(f->real, offset, amount, out);
}

int fileUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    File* f = of(file);
    return realMethods(f)->iVersion >= 3 ? realMethods(f)->xUnfetch(f->real, offset, page) : SQLITE_OK;
}

// One table serves all files opened here, and its address is how vfsOpen recognises them.
const sqlite3_io_methods kMethods = {3,
                                     fileClose,
                                     fileRead,
                                     fileWrite,
                                     fileTruncate,
                                     fileSync,
                                     fileSize,
                                     fileLock,
                                     fileUnlock,
                                     fileCheckReservedLock,
                                     fileControl,
                                     fileSectorSize,
                                     fileDeviceCharacteristics,
                                     fileShmMap,
                                     fileShmLock,
                                     fileShmBarrier,
                                     fileShmUnmap,
                                     fileFetch,
                                     fileUnfetch};

// Rounds the File's size up to the strictest alignment, as the real file's object starts there:
// with an alignment of 16, a size of 100 would give 112.
size_t realOffset() { return (sizeof(File) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t); }

// SQLite provides one block of szOsFile bytes; the File is built at its start and the default
// layer opens its own file object behind it.
int vfsOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    File* f = new (file) File;
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + realOffset());
    int rc = realVfs(vfs)->xOpen(realVfs(vfs), name, f->real, flags, outFlags);
    if (rc != SQLITE_OK || !f->real->pMethods) {
        // SQLite calls no method of a file whose methods are null; the real file closed itself.
        f->~File();
        file->pMethods = nullptr;
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    f->isWal = (flags & SQLITE_OPEN_WAL) != 0;
    if (f->isWal && name) {
        // SQLite opens the database before its log, and finds the database's file object from the
        // log's name. The methods are compared before the cast, since a file of another layer has
        // no File around it.
        sqlite3_file* db = sqlite3_database_file_object(name);
        if (db && db->pMethods == &kMethods && !of(db)->isWal) {
            f->db = of(db);
            f->db->wal = f;
        }
    }
    file->pMethods = &kMethods;
    return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs* vfs, const char* name, int syncDir) { return realVfs(vfs)->xDelete(realVfs(vfs), name, syncDir); }
int vfsAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return realVfs(vfs)->xAccess(realVfs(vfs), name, flags, out);
}
int vfsFullPathname(sqlite3_vfs* vfs, const char* name, int n, char* out) {
    return realVfs(vfs)->xFullPathname(realVfs(vfs), name, n, out);
}
void* vfsDlOpen(sqlite3_vfs* vfs, const char* name) { return realVfs(vfs)->xDlOpen(realVfs(vfs), name); }
void vfsDlError(sqlite3_vfs* vfs, int n, char* out) { realVfs(vfs)->xDlError(realVfs(vfs), n, out); }
void (*vfsDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    return realVfs(vfs)->xDlSym(realVfs(vfs), handle, symbol);
}
void vfsDlClose(sqlite3_vfs* vfs, void* handle) { realVfs(vfs)->xDlClose(realVfs(vfs), handle); }
int vfsRandomness(sqlite3_vfs* vfs, int n, char* out) { return realVfs(vfs)->xRandomness(realVfs(vfs), n, out); }
int vfsSleep(sqlite3_vfs* vfs, int micros) { return realVfs(vfs)->xSleep(realVfs(vfs), micros); }
int vfsCurrentTime(sqlite3_vfs* vfs, double* out) { return realVfs(vfs)->xCurrentTime(realVfs(vfs), out); }
// The one method tested for null before it is forwarded; 0 then stands for no error code.
int vfsGetLastError(sqlite3_vfs* vfs, int n, char* out) {
    return realVfs(vfs)->xGetLastError ? realVfs(vfs)->xGetLastError(realVfs(vfs), n, out) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    return realVfs(vfs)->xCurrentTimeInt64(realVfs(vfs), out);
}

// Registered once for the process, as SQLite's own layers are; never changed after.
sqlite3_vfs* registered() {
    // A static local is initialised once even when threads race for it, and a null result is kept
    // too: a failed registration isn't tried again.
    static sqlite3_vfs* const vfs = []() -> sqlite3_vfs* {
        sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
        // The frame layer needs the calls of a layer of version 2 or later (the current time in
        // whole milliseconds) underneath.
        if (!real || real->iVersion < 2) return nullptr;
        // Static because SQLite keeps the pointer after registration.
        static sqlite3_vfs out{};
        // Version 2 ends with xCurrentTimeInt64, so SQLite won't look for the system-call methods,
        // which are left unset.
        out.iVersion = 2;
        // Room for both objects in SQLite's block: the File, padded, then the default layer's own.
        out.szOsFile = int(realOffset()) + real->szOsFile;
        out.mxPathname = real->mxPathname;
        out.zName = kName;
        out.pAppData = real;
        out.xOpen = vfsOpen;
        out.xDelete = vfsDelete;
        out.xAccess = vfsAccess;
        out.xFullPathname = vfsFullPathname;
        out.xDlOpen = vfsDlOpen;
        out.xDlError = vfsDlError;
        out.xDlSym = vfsDlSym;
        out.xDlClose = vfsDlClose;
        out.xRandomness = vfsRandomness;
        out.xSleep = vfsSleep;
        out.xCurrentTime = vfsCurrentTime;
        out.xGetLastError = vfsGetLastError;
        out.xCurrentTimeInt64 = vfsCurrentTimeInt64;
        // The 0 leaves the default VFS as it is; a connection gets this layer only by asking for
        // its name.
        return sqlite3_vfs_register(&out, 0) == SQLITE_OK ? &out : nullptr;
    }();
    return vfs;
}

}  // namespace

// The first call registers the layer, so the name has to come from here before a connection is
// opened with it. Null means it could not be set up; sqlite3_open_v2 takes a null name as the
// default VFS.
const char* name() { return registered() ? kName : nullptr; }

}  // namespace backend::walframevfs
