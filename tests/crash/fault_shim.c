/* An unlucky disk for plvx-cli, loaded with LD_PRELOAD by the fault sweep.
 *
 * Only writes and syncs on files under PLVX_FAULT_DIR count (the fd's path is read from
 * /proc/self/fd), so the terminal, the temporary folder and Qt's own files never disturb the count.
 *
 *   PLVX_FAULT_DIR=folder     which files count
 *   PLVX_FAULT_KIND=kind      full      the n-th write and every later one fails with ENOSPC
 *                                       (a disk that stays full)
 *                             short     the n-th write writes half of what was asked, every later
 *                                       write fails with ENOSPC (a disk filling up mid-write)
 *                             eio       the n-th write or sync fails with EIO, once
 *                             killsync  SIGKILL right before the n-th sync
 *   PLVX_FAULT_AT=n           which operation (1-based) of those the kind counts: writes for full and
 *                             short, writes and syncs together for eio, syncs for killsync
 *   PLVX_FAULT_COUNT=file     after every counted operation "writes syncs" is written on its first
 *                             line, so an undisturbed run tells the sweep its range (also when it ends
 *                             by _exit); once the fault is injected, the second line names its file
 *                             ("f path") or folder ("d path")
 *
 * Without PLVX_FAULT_DIR the shim only passes the calls on.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

enum kind { KIND_NONE, KIND_FULL, KIND_SHORT, KIND_EIO, KIND_KILLSYNC };

static ssize_t (*real_write)(int, const void *, size_t);
static ssize_t (*real_pwrite)(int, const void *, size_t, off_t);
static ssize_t (*real_pwrite64)(int, const void *, size_t, off64_t);
static ssize_t (*real_writev)(int, const struct iovec *, int);
static int (*real_fsync)(int);
static int (*real_fdatasync)(int);
static int (*real_sync_file_range)(int, off64_t, off64_t, unsigned int);

static char fault_dir[4096];
static size_t fault_dir_len;
static enum kind fault_kind = KIND_NONE;
static long fault_at;
static int count_fd = -1;
static atomic_long writes;
static atomic_long syncs;
static atomic_int disk_full;

/* Called from the constructor and again from any call that comes before it (another library's
 * constructor writing early). */
static void resolve(void)
{
    if (real_write)
        return;
    real_write = dlsym(RTLD_NEXT, "write");
    real_pwrite = dlsym(RTLD_NEXT, "pwrite");
    real_pwrite64 = dlsym(RTLD_NEXT, "pwrite64");
    real_writev = dlsym(RTLD_NEXT, "writev");
    real_fsync = dlsym(RTLD_NEXT, "fsync");
    real_fdatasync = dlsym(RTLD_NEXT, "fdatasync");
    real_sync_file_range = dlsym(RTLD_NEXT, "sync_file_range");
}

static void init(void) __attribute__((constructor));
static void init(void)
{
    resolve();
    const char *dir = getenv("PLVX_FAULT_DIR");
    if (!dir || !*dir)
        return;
    /* Compare against the resolved folder: /proc/self/fd shows resolved paths. */
    if (!realpath(dir, fault_dir))
        return;
    fault_dir_len = strlen(fault_dir);

    const char *kind = getenv("PLVX_FAULT_KIND");
    const char *at = getenv("PLVX_FAULT_AT");
    if (kind && at) {
        fault_at = atol(at);
        if (!strcmp(kind, "full"))
            fault_kind = KIND_FULL;
        else if (!strcmp(kind, "short"))
            fault_kind = KIND_SHORT;
        else if (!strcmp(kind, "eio"))
            fault_kind = KIND_EIO;
        else if (!strcmp(kind, "killsync"))
            fault_kind = KIND_KILLSYNC;
    }
    const char *count = getenv("PLVX_FAULT_COUNT");
    if (count && *count)
        count_fd = open(count, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

static int counted(int fd)
{
    if (!fault_dir_len || fd < 0 || fd == count_fd)
        return 0;
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return 0;
    path[n] = 0;
    return !strncmp(path, fault_dir, fault_dir_len) && (path[fault_dir_len] == '/' || path[fault_dir_len] == 0);
}

static void record(void)
{
    if (count_fd < 0)
        return;
    /* Fixed width, so each record overwrites the whole previous one. */
    char line[64];
    int len = snprintf(line, sizeof line, "%20ld %20ld\n", atomic_load(&writes), atomic_load(&syncs));
    if (real_pwrite)
        real_pwrite(count_fd, line, (size_t)len, 0);
}

/* The file the fault hit, for the sweep to judge whether the run needed it. */
static void record_target(int fd)
{
    if (count_fd < 0)
        return;
    /* "d " for a folder (a sync of its entries), "f " for a file, then its path. */
    char link[64], line[4200];
    struct stat st;
    line[0] = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? 'd' : 'f';
    line[1] = ' ';
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, line + 2, sizeof line - 4);
    if (n <= 0)
        return;
    line[n + 2] = '\n';
    if (real_pwrite)
        real_pwrite(count_fd, line, (size_t)n + 3, 64);
}

/* What happens to a counted write: 0 pass, -1 fail with errno set, 1 write only part of it. */
static int write_fault(int fd)
{
    long n = atomic_fetch_add(&writes, 1) + 1;
    long op = n + atomic_load(&syncs);
    record();
    if (atomic_load(&disk_full)) {
        errno = ENOSPC;
        return -1;
    }
    switch (fault_kind) {
    case KIND_FULL:
        if (n == fault_at) {
            atomic_store(&disk_full, 1);
            record_target(fd);
            errno = ENOSPC;
            return -1;
        }
        break;
    case KIND_SHORT:
        if (n == fault_at) {
            atomic_store(&disk_full, 1);
            record_target(fd);
            return 1;
        }
        break;
    case KIND_EIO:
        if (op == fault_at) {
            record_target(fd);
            errno = EIO;
            return -1;
        }
        break;
    default:
        break;
    }
    return 0;
}

static int sync_fault(int fd)
{
    long n = atomic_fetch_add(&syncs, 1) + 1;
    long op = n + atomic_load(&writes);
    record();
    if (fault_kind == KIND_KILLSYNC && n == fault_at) {
        record_target(fd);
        raise(SIGKILL);
    }
    if (fault_kind == KIND_EIO && op == fault_at) {
        record_target(fd);
        errno = EIO;
        return -1;
    }
    return 0;
}

/* Whether a write goes ahead, and with how many of its bytes (half for a short write; a single
 * byte cannot be halved, so that write just fails). */
static int allow_write(int fd, size_t *count)
{
    if (!counted(fd))
        return 1;
    int f = write_fault(fd);
    if (f < 0)
        return 0;
    if (f > 0) {
        *count /= 2;
        if (*count == 0) {
            errno = ENOSPC;
            return 0;
        }
    }
    return 1;
}

ssize_t write(int fd, const void *buf, size_t count)
{
    resolve();
    if (!allow_write(fd, &count))
        return -1;
    return real_write(fd, buf, count);
}

ssize_t pwrite(int fd, const void *buf, size_t count, off_t offset)
{
    resolve();
    if (!allow_write(fd, &count))
        return -1;
    return real_pwrite(fd, buf, count, offset);
}

ssize_t pwrite64(int fd, const void *buf, size_t count, off64_t offset)
{
    resolve();
    if (!allow_write(fd, &count))
        return -1;
    return real_pwrite64(fd, buf, count, offset);
}

ssize_t writev(int fd, const struct iovec *iov, int iovcnt)
{
    resolve();
    size_t total = 0;
    for (int i = 0; i < iovcnt; ++i)
        total += iov[i].iov_len;
    size_t count = total;
    if (!allow_write(fd, &count))
        return -1;
    if (count == total)
        return real_writev(fd, iov, iovcnt);
    /* A short write: the first part of the buffers, as far as it reaches. */
    ssize_t written = 0;
    for (int i = 0; i < iovcnt && count > 0; ++i) {
        size_t part = iov[i].iov_len < count ? iov[i].iov_len : count;
        ssize_t n = real_write(fd, iov[i].iov_base, part);
        if (n < 0)
            return written ? written : -1;
        written += n;
        count -= (size_t)n;
        if ((size_t)n < part)
            break;
    }
    return written;
}

int fsync(int fd)
{
    resolve();
    if (counted(fd) && sync_fault(fd) < 0)
        return -1;
    return real_fsync(fd);
}

int fdatasync(int fd)
{
    resolve();
    if (counted(fd) && sync_fault(fd) < 0)
        return -1;
    return real_fdatasync(fd);
}

int sync_file_range(int fd, off64_t offset, off64_t nbytes, unsigned int flags)
{
    resolve();
    if (counted(fd) && sync_fault(fd) < 0)
        return -1;
    return real_sync_file_range(fd, offset, nbytes, flags);
}
