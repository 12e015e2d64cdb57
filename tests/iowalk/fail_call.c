/* A test-only preload library: the k-th call of one chosen system call fails.
 *
 *   IOWALK_CALL   open, read, write, fsync, close, rename, link, unlink or fstat
 *                 (each name stands for its whole family: open is also openat,
 *                 read also pread and preadv, write also pwrite, fsync also
 *                 fdatasync, rename also renameat and renameat2, ...)
 *   IOWALK_K      which call fails, counted from 1 over the whole family
 *   IOWALK_ERRNO  EIO (the default), ENOSPC or EMFILE
 *   IOWALK_ONLY   where set, only calls on paths holding this text count
 *   IOWALK_ROOT   where set, calls on absolute paths outside it do not count
 *                 (what the machine's other processes change, such as /proc
 *                 and their configuration, would move the count between runs)
 *   IOWALK_REPORT a file that gets one line when the fault fires:
 *                 "<function> <file> <file|dir|other> <written|unwritten>",
 *                 written when this process wrote through the descriptor
 *
 * Only the program's own calls through the C library are counted; what the
 * C library does inside (loading locales, time zones) is not. A failed close
 * still releases the descriptor, as the kernel does. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

static int chosen = -1; /* -2: nothing chosen */
static long fail_at;
static long seen;
static int fail_errno = EIO;
/* Descriptors this process has written through since they were opened. */
static unsigned char written[4096];
static void note_written(int fd, int yes) {
  if (fd >= 0 && fd < (int)sizeof written) written[fd] = (unsigned char)yes;
}

enum { F_OPEN, F_READ, F_WRITE, F_FSYNC, F_CLOSE, F_RENAME, F_LINK, F_UNLINK, F_FSTAT };
static const char* const families[] = {"open", "read", "write", "fsync", "close", "rename", "link", "unlink", "fstat"};

static void setup(void) {
  const char* call = getenv("IOWALK_CALL");
  const char* k = getenv("IOWALK_K");
  const char* e = getenv("IOWALK_ERRNO");
  chosen = -2;
  if (call == NULL || k == NULL) return;
  for (int i = 0; i < (int)(sizeof families / sizeof families[0]); ++i)
    if (strcmp(call, families[i]) == 0) chosen = i;
  fail_at = strtol(k, NULL, 10);
  if (e != NULL && strcmp(e, "ENOSPC") == 0) fail_errno = ENOSPC;
  if (e != NULL && strcmp(e, "EMFILE") == 0) fail_errno = EMFILE;
}

/* The path a call names, or its descriptor's, by raw system calls. */
static void target_of(const char* path, int fd, char* target, size_t size) {
  snprintf(target, size, "-");
  if (path != NULL) {
    snprintf(target, size, "%s", path);
  } else if (fd >= 0) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    long n = syscall(SYS_readlinkat, AT_FDCWD, link, target, size - 1);
    target[n > 0 ? n : 0] = '\0';
  }
}

/* The report is written with raw system calls, so that it neither counts nor recurses. */
static void report(const char* function, int dirfd, const char* path, int fd) {
  const char* to = getenv("IOWALK_REPORT");
  if (to == NULL) return;
  char target[4096];
  target_of(path, fd, target, sizeof target);
  /* statx: one call and one layout on every architecture, 32-bit ones too. */
  struct statx st;
  long got = path != NULL ? syscall(SYS_statx, dirfd, path, 0, STATX_TYPE, &st)
                          : syscall(SYS_statx, fd, "", AT_EMPTY_PATH, STATX_TYPE, &st);
  const char* kind = got != 0 ? "other" : S_ISDIR(st.stx_mode) ? "dir" : S_ISREG(st.stx_mode) ? "file" : "other";
  char line[4200];
  int wrote = fd >= 0 && fd < (int)sizeof written && written[fd];
  int len = snprintf(line, sizeof line, "%s %s %s %s\n", function, target, kind, wrote ? "written" : "unwritten");
  int out = (int)syscall(SYS_openat, AT_FDCWD, to, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (out < 0) return;
  syscall(SYS_write, out, line, (size_t)len);
  syscall(SYS_close, out);
}

/* Whether this call is the one to fail; counts it. */
static int fires(int family, const char* function, int dirfd, const char* path, int fd) {
  if (chosen == -1) setup();
  if (family != chosen) return 0;
  const char* only = getenv("IOWALK_ONLY");
  const char* root = getenv("IOWALK_ROOT");
  if (only != NULL || root != NULL) {
    char target[4096];
    target_of(path, fd, target, sizeof target);
    if (only != NULL && strstr(target, only) == NULL) return 0;
    if (root != NULL && target[0] == '/' && strncmp(target, root, strlen(root)) != 0) return 0;
  }
  /* Threads of one run may call side by side. */
  if (__atomic_add_fetch(&seen, 1, __ATOMIC_RELAXED) != fail_at) return 0;
  report(function, dirfd, path, fd);
  return 1;
}

#define NEXT(name) static __typeof__(name)* next_##name; \
  if (next_##name == NULL) next_##name = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)

static int mode_of(int flags, va_list ap) {
  return (flags & O_CREAT) || (flags & __O_TMPFILE) == __O_TMPFILE ? va_arg(ap, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  int mode = mode_of(flags, ap);
  va_end(ap);
  if (fires(F_OPEN, "open", AT_FDCWD, path, -1)) return errno = fail_errno, -1;
  NEXT(open);
  return next_open(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  int mode = mode_of(flags, ap);
  va_end(ap);
  if (fires(F_OPEN, "open64", AT_FDCWD, path, -1)) return errno = fail_errno, -1;
  NEXT(open64);
  return next_open64(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  int mode = mode_of(flags, ap);
  va_end(ap);
  if (fires(F_OPEN, "openat", dirfd, path, -1)) return errno = fail_errno, -1;
  NEXT(openat);
  return next_openat(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  int mode = mode_of(flags, ap);
  va_end(ap);
  if (fires(F_OPEN, "openat64", dirfd, path, -1)) return errno = fail_errno, -1;
  NEXT(openat64);
  return next_openat64(dirfd, path, flags, mode);
}

/* The checked forms that _FORTIFY_SOURCE builds call. */
int __open_2(const char* path, int flags);
int __open_2(const char* path, int flags) {
  if (fires(F_OPEN, "__open_2", AT_FDCWD, path, -1)) return errno = fail_errno, -1;
  NEXT(__open_2);
  return next___open_2(path, flags);
}

int __open64_2(const char* path, int flags);
int __open64_2(const char* path, int flags) {
  if (fires(F_OPEN, "__open64_2", AT_FDCWD, path, -1)) return errno = fail_errno, -1;
  NEXT(__open64_2);
  return next___open64_2(path, flags);
}

ssize_t read(int fd, void* buf, size_t n) {
  if (fires(F_READ, "read", AT_FDCWD, NULL, fd)) return errno = fail_errno, -1;
  NEXT(read);
  return next_read(fd, buf, n);
}

ssize_t pread(int fd, void* buf, size_t n, off_t at) {
  if (fires(F_READ, "pread", AT_FDCWD, NULL, fd)) return errno = fail_errno, -1;
  NEXT(pread);
  return next_pread(fd, buf, n, at);
}

ssize_t pread64(int fd, void* buf, size_t n, off64_t at) {
  if (fires(F_READ, "pread64", AT_FDCWD, NULL, fd)) return errno = fail_errno, -1;
  NEXT(pread64);
  return next_pread64(fd, buf, n, at);
}

ssize_t preadv(int fd, const struct iovec* vec, int count, off_t at) {
  if (fires(F_READ, "preadv", AT_FDCWD, NULL, fd)) return errno = fail_errno, -1;
  NEXT(preadv);
  return next_preadv(fd, vec, count, at);
}

ssize_t preadv64(int fd, const struct iovec* vec, int count, off64_t at) {
  if (fires(F_READ, "preadv64", AT_FDCWD, NULL, fd)) return errno = fail_errno, -1;
  NEXT(preadv64);
  return next_preadv64(fd, vec, count, at);
}

ssize_t write(int fd, const void* buf, size_t n) {
  if (fires(F_WRITE, "write", AT_FDCWD, NULL, fd)) return errno = fail_errno, -1;
  NEXT(write);
  ssize_t r = next_write(fd, buf, n);
  if (r > 0) note_written(fd, 1);
  return r;
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
  if (fires(F_WRITE, "pwrite", AT_FDCWD, NULL, fd)) return errno = fail_errno, -1;
  NEXT(pwrite);
  ssize_t r = next_pwrite(fd, buf, n, at);
  if (r > 0) note_written(fd, 1);
  return r;
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t at) {
  if (fires(F_WRITE, "pwrite64", AT_FDCWD, NULL, fd)) return errno = fail_errno, -1;
  NEXT(pwrite64);
  ssize_t r = next_pwrite64(fd, buf, n, at);
  if (r > 0) note_written(fd, 1);
  return r;
}

int fsync(int fd) {
  if (fires(F_FSYNC, "fsync", AT_FDCWD, NULL, fd)) return errno = fail_errno, -1;
  NEXT(fsync);
  return next_fsync(fd);
}

int fdatasync(int fd) {
  if (fires(F_FSYNC, "fdatasync", AT_FDCWD, NULL, fd)) return errno = fail_errno, -1;
  NEXT(fdatasync);
  return next_fdatasync(fd);
}

int close(int fd) {
  int fail = fires(F_CLOSE, "close", AT_FDCWD, NULL, fd);
  NEXT(close);
  int r = next_close(fd);
  note_written(fd, 0);
  if (fail) return errno = fail_errno, -1;
  return r;
}

int rename(const char* from, const char* to) {
  if (fires(F_RENAME, "rename", AT_FDCWD, from, -1)) return errno = fail_errno, -1;
  NEXT(rename);
  return next_rename(from, to);
}

int renameat(int fromfd, const char* from, int tofd, const char* to) {
  if (fires(F_RENAME, "renameat", fromfd, from, -1)) return errno = fail_errno, -1;
  NEXT(renameat);
  return next_renameat(fromfd, from, tofd, to);
}

int renameat2(int fromfd, const char* from, int tofd, const char* to, unsigned flags) {
  if (fires(F_RENAME, "renameat2", fromfd, from, -1)) return errno = fail_errno, -1;
  NEXT(renameat2);
  return next_renameat2(fromfd, from, tofd, to, flags);
}

int link(const char* from, const char* to) {
  if (fires(F_LINK, "link", AT_FDCWD, from, -1)) return errno = fail_errno, -1;
  NEXT(link);
  return next_link(from, to);
}

int linkat(int fromfd, const char* from, int tofd, const char* to, int flags) {
  if (fires(F_LINK, "linkat", fromfd, from, -1)) return errno = fail_errno, -1;
  NEXT(linkat);
  return next_linkat(fromfd, from, tofd, to, flags);
}

int unlink(const char* path) {
  if (fires(F_UNLINK, "unlink", AT_FDCWD, path, -1)) return errno = fail_errno, -1;
  NEXT(unlink);
  return next_unlink(path);
}

int unlinkat(int dirfd, const char* path, int flags) {
  if (fires(F_UNLINK, "unlinkat", dirfd, path, -1)) return errno = fail_errno, -1;
  NEXT(unlinkat);
  return next_unlinkat(dirfd, path, flags);
}

int fstat(int fd, struct stat* st) {
  if (fires(F_FSTAT, "fstat", AT_FDCWD, NULL, fd)) return errno = fail_errno, -1;
  NEXT(fstat);
  return next_fstat(fd, st);
}

int fstat64(int fd, struct stat64* st) {
  if (fires(F_FSTAT, "fstat64", AT_FDCWD, NULL, fd)) return errno = fail_errno, -1;
  NEXT(fstat64);
  return next_fstat64(fd, st);
}
