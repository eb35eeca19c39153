/*
 * Implements FaultyDisk as an SQLite VFS that becomes the process default, hands every call on to
 * the previous default, and wraps each opened file so that its writes and syncs pass one shared
 * counter. All state lives in a single file-scope State. The constructor resets it and registers
 * the VFS. count() and failAt() restart the counter and disarm or arm a fault. nextOperation()
 * counts each write or sync and returns the armed error once, at the chosen number. Each opened
 * file is a File header followed in the same allocation by the root VFS's own file, and the
 * destructor makes the root the default again.
 */
#include "faulty_disk.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace plvx::test {

namespace {

// A single global instance, which is why only one FaultyDisk can work at a time.
struct State {
    sqlite3_vfs* root = nullptr;  // the system's VFS everything is handed on to
    int operations = 0;
    // Counting starts at 1, so 0 can never match and serves as "disarmed".
    int failAt = 0;  // 0: no fault armed
    FaultyDisk::Fault fault = FaultyDisk::Full;
    // Records that the fault was given, for fired(). It also stops a second match after failAt()
    // re-arms without a reset.
    bool fired = false;
};
State state;

// Our file: the root VFS's file follows it in the same allocation.
struct File {
    sqlite3_file base;
    // this + 1 is the address sizeof(File) bytes past the header, where xOpen asked the root VFS
    // to build its file; the constructor's szOsFile reserves that space.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
// Valid because base is File's first member, so the sqlite3_file pointer SQLite passes is the File
// itself.
File* file(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
sqlite3_file* real(sqlite3_file* f) { return file(f)->real(); }

// The fault for the next write or sync, if this is the one.
int nextOperation(int errorOfKind) {
    // The count rises before the check. With failAt 3, operations 1 and 2 return SQLITE_OK, 3
    // returns the error, and 4 onward pass through.
    ++state.operations;
    if (state.failAt == 0 || state.fired || state.operations != state.failAt) return SQLITE_OK;
    state.fired = true;
    // Full gives SQLITE_FULL for writes and syncs alike; IoError gives the write- or sync-specific
    // code the caller passes.
    return state.fault == FaultyDisk::Full ? SQLITE_FULL : errorOfKind;
}

int xClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) { return real(f)->pMethods->xRead(real(f), buf, n, off); }
int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    // On a fault the real write is skipped, so the file stays as it was, as if the disk refused
    // the data.
    if (const int rc = nextOperation(SQLITE_IOERR_WRITE)) return rc;
    return real(f)->pMethods->xWrite(real(f), buf, n, off);
}
// Reads and truncations are passed on without counting and never fail here.
int xTruncate(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
int xSync(sqlite3_file* f, int flags) {
    // Syncs share the counter with writes, so n counts both in the order they happen.
    if (const int rc = nextOperation(SQLITE_IOERR_FSYNC)) return rc;
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int xLock(sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); }
int xUnlock(sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), offset, n, flags); }
void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }
// No memory mapping: every read and write goes through the calls above.
int xFetch(sqlite3_file*, sqlite3_int64, int, void** out) {
    *out = nullptr;
    return SQLITE_OK;
}
// Nothing is ever mapped by xFetch, so there is nothing to release.
int xUnfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

// Version 3 is the version whose table holds the shared-memory and xFetch/xUnfetch members; the
// order follows sqlite3_io_methods.
const sqlite3_io_methods methods = {3,         xClose,        xRead,       xWrite,     xTruncate,
                                    xSync,     xFileSize,     xLock,       xUnlock,    xCheckReservedLock,
                                    xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock,
                                    xShmBarrier, xShmUnmap,   xFetch,      xUnfetch};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    File* ours = file(f);
    // pMethods stays null if the root open fails, and SQLite then does not call xClose on this
    // file.
    ours->base.pMethods = nullptr;
    const int rc = state.root->xOpen(state.root, name, ours->real(), flags, outFlags);
    // Our methods are installed only once the root file has its own, since every wrapper calls
    // through real()->pMethods.
    if (ours->real()->pMethods) ours->base.pMethods = &methods;
    return rc;
}
int xDelete(sqlite3_vfs*, const char* name, int syncDir) { return state.root->xDelete(state.root, name, syncDir); }
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return state.root->xAccess(state.root, name, flags, out); }
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return state.root->xFullPathname(state.root, name, n, out);
}
void* xDlOpen(sqlite3_vfs*, const char* name) { return state.root->xDlOpen(state.root, name); }
void xDlError(sqlite3_vfs*, int n, char* out) { state.root->xDlError(state.root, n, out); }
void (*xDlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return state.root->xDlSym(state.root, h, sym); }
void xDlClose(sqlite3_vfs*, void* h) { state.root->xDlClose(state.root, h); }
int xRandomness(sqlite3_vfs*, int n, char* out) { return state.root->xRandomness(state.root, n, out); }
int xSleep(sqlite3_vfs*, int us) { return state.root->xSleep(state.root, us); }
int xCurrentTime(sqlite3_vfs*, double* out) { return state.root->xCurrentTime(state.root, out); }
int xGetLastError(sqlite3_vfs*, int n, char* out) { return state.root->xGetLastError(state.root, n, out); }
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return state.root->xCurrentTimeInt64(state.root, out); }

// Zero-initialised and filled by the constructor. SQLite keeps a pointer to it while it is
// registered, so it must live at file scope.
sqlite3_vfs vfs{};

}  // namespace

FaultyDisk::FaultyDisk() {
    // Clears counters and fault flags left by an earlier FaultyDisk.
    state = State{};
    // A null name returns the current default, which becomes the root every call is handed to.
    state.root = sqlite3_vfs_find(nullptr);
    if (!state.root) {
        ADD_FAILURE() << "no default SQLite VFS";
        return;
    }
    // Version 2 is the version whose struct ends with xCurrentTimeInt64, the last member set here.
    vfs.iVersion = 2;
    // Each file allocation holds the File header plus the root's file. For a root szOsFile of N,
    // SQLite hands xOpen sizeof(File) + N bytes.
    vfs.szOsFile = int(sizeof(File)) + state.root->szOsFile;
    vfs.mxPathname = state.root->mxPathname;
    vfs.zName = "plvx-faulty-disk";
    vfs.xOpen = xOpen;
    vfs.xDelete = xDelete;
    vfs.xAccess = xAccess;
    vfs.xFullPathname = xFullPathname;
    vfs.xDlOpen = xDlOpen;
    vfs.xDlError = xDlError;
    vfs.xDlSym = xDlSym;
    vfs.xDlClose = xDlClose;
    vfs.xRandomness = xRandomness;
    vfs.xSleep = xSleep;
    vfs.xCurrentTime = xCurrentTime;
    vfs.xGetLastError = xGetLastError;
    vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
    // The second argument 1 makes this VFS the default for every database opened afterwards.
    if (sqlite3_vfs_register(&vfs, 1) != SQLITE_OK) ADD_FAILURE() << "cannot register the faulty disk";
}

FaultyDisk::~FaultyDisk() {
    // Connections still open through this VFS keep pointers to it, so they must be closed before
    // this runs.
    sqlite3_vfs_unregister(&vfs);
    // Registering the root again with 1 makes it the default once more.
    if (state.root) sqlite3_vfs_register(state.root, 1);
}

void FaultyDisk::failAt(int n, Fault fault) {
    // The counter restarts here, so n counts from this call.
    state.operations = 0;
    state.failAt = n;
    state.fault = fault;
    state.fired = false;
}

// Measures a run: no fault is armed, and operations() afterwards gives the number of writes and
// syncs a sweep can fail at.
void FaultyDisk::count() {
    state.operations = 0;
    state.failAt = 0;
    state.fired = false;
}

// The counter and fired are kept, so operations() and fired() can still be read after the run.
void FaultyDisk::off() { state.failAt = 0; }

int FaultyDisk::operations() const { return state.operations; }

bool FaultyDisk::fired() const { return state.fired; }

}  // namespace plvx::test
