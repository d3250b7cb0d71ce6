/* Preloaded into the gateway programs by the crash and fault harness: counts
 * the file-changing system calls of a MAILHUB process (and of its children
 * until they start another program) and, as the environment asks,
 *   FAXGATE_CRASH_AT=k      kills the pass with SIGKILL at the k-th call,
 *                           before the call is made;
 *   FAXGATE_FAULT_AT=k      makes the k-th write (write, pwrite, writev,
 *                           ftruncate, fsync) fail with FAXGATE_FAULT_ERRNO
 *                           (5 EIO, 28 ENOSPC), and every later one too with
 *                           FAXGATE_FAULT_ALWAYS=1;
 *   FAXGATE_CRASH_REPORT=f  writes "<calls> <writes>" to f when the pass ends.
 * Other programs (the board's, FLIPSET) are left alone: a crash of the pass
 * is what is tried, not one of the board. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

struct counters {
  long calls;
  long writes;
};

static struct counters *shared;
static int active;
static pid_t pass_pid;
static long crash_at;
static long fault_at;
static int fault_errno;
static int fault_always;

static long env_long(const char *name) {
  const char *v = getenv(name);
  return v ? atol(v) : 0;
}

__attribute__((constructor)) static void start(void) {
  extern char *program_invocation_short_name;
  if (strncmp(program_invocation_short_name, "mailhub", 7) != 0) return;
  void *p = mmap(NULL, sizeof *shared, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return;
  shared = p;
  active = 1;
  pass_pid = getpid();
  crash_at = env_long("FAXGATE_CRASH_AT");
  fault_at = env_long("FAXGATE_FAULT_AT");
  fault_errno = (int)env_long("FAXGATE_FAULT_ERRNO");
  fault_always = env_long("FAXGATE_FAULT_ALWAYS") != 0;
}

__attribute__((destructor)) static void report(void) {
  const char *path = getenv("FAXGATE_CRASH_REPORT");
  if (!active || !path || getpid() != pass_pid) return;
  FILE *f = fopen(path, "w");
  if (!f) return;
  fprintf(f, "%ld %ld\n", shared->calls, shared->writes);
  fclose(f);
}

/* A file-changing call is about to be made: 0 to make it, or the errno it
 * must fail with. */
static int step(int is_write) {
  if (!active) return 0;
  long n = __atomic_add_fetch(&shared->calls, 1, __ATOMIC_SEQ_CST);
  if (crash_at > 0 && n == crash_at) {
    kill(pass_pid, SIGKILL);
    raise(SIGKILL);
  }
  if (!is_write) return 0;
  long w = __atomic_add_fetch(&shared->writes, 1, __ATOMIC_SEQ_CST);
  if (fault_at > 0 && fault_errno != 0 && (w == fault_at || (fault_always && w > fault_at))) return fault_errno;
  return 0;
}

static int changes_file(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0; }

#define REAL(name) \
  static __typeof__(&name) real_##name; \
  if (!real_##name) real_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

#define FAIL_IF(cond_errno) \
  do { \
    int e_ = (cond_errno); \
    if (e_) { \
      errno = e_; \
      return -1; \
    } \
  } while (0)

static mode_t mode_arg(int flags, va_list ap) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(ap, int) : 0;
}

/* The opens: the mode argument is there only with O_CREAT or O_TMPFILE; an
 * open that can change a file is a step. */
#define OPEN_STEP(name) \
  REAL(name); \
  va_list ap; \
  va_start(ap, flags); \
  mode_t mode = mode_arg(flags, ap); \
  va_end(ap); \
  if (changes_file(flags)) FAIL_IF(step(0))

int open(const char *path, int flags, ...) {
  OPEN_STEP(open);
  return real_open(path, flags, mode);
}

int open64(const char *path, int flags, ...) {
  OPEN_STEP(open64);
  return real_open64(path, flags, mode);
}

int openat(int dir, const char *path, int flags, ...) {
  OPEN_STEP(openat);
  return real_openat(dir, path, flags, mode);
}

int creat(const char *path, mode_t mode) {
  REAL(creat);
  FAIL_IF(step(0));
  return real_creat(path, mode);
}

ssize_t write(int fd, const void *buf, size_t n) {
  REAL(write);
  if (fd > 2) FAIL_IF(step(1));
  return real_write(fd, buf, n);
}

ssize_t pwrite(int fd, const void *buf, size_t n, off_t at) {
  REAL(pwrite);
  if (fd > 2) FAIL_IF(step(1));
  return real_pwrite(fd, buf, n, at);
}

ssize_t writev(int fd, const struct iovec *iov, int count) {
  REAL(writev);
  if (fd > 2) FAIL_IF(step(1));
  return real_writev(fd, iov, count);
}

int ftruncate(int fd, off_t length) {
  REAL(ftruncate);
  FAIL_IF(step(1));
  return real_ftruncate(fd, length);
}

int truncate(const char *path, off_t length) {
  REAL(truncate);
  FAIL_IF(step(1));
  return real_truncate(path, length);
}

int fsync(int fd) {
  REAL(fsync);
  FAIL_IF(step(1));
  return real_fsync(fd);
}

int fdatasync(int fd) {
  REAL(fdatasync);
  FAIL_IF(step(1));
  return real_fdatasync(fd);
}

int rename(const char *from, const char *to) {
  REAL(rename);
  FAIL_IF(step(0));
  return real_rename(from, to);
}

int renameat(int fd1, const char *from, int fd2, const char *to) {
  REAL(renameat);
  FAIL_IF(step(0));
  return real_renameat(fd1, from, fd2, to);
}

int renameat2(int fd1, const char *from, int fd2, const char *to, unsigned flags) {
  REAL(renameat2);
  FAIL_IF(step(0));
  return real_renameat2(fd1, from, fd2, to, flags);
}

int link(const char *from, const char *to) {
  REAL(link);
  FAIL_IF(step(0));
  return real_link(from, to);
}

int unlink(const char *path) {
  REAL(unlink);
  FAIL_IF(step(0));
  return real_unlink(path);
}

int unlinkat(int dir, const char *path, int flags) {
  REAL(unlinkat);
  FAIL_IF(step(0));
  return real_unlinkat(dir, path, flags);
}

int rmdir(const char *path) {
  REAL(rmdir);
  FAIL_IF(step(0));
  return real_rmdir(path);
}

int mkdir(const char *path, mode_t mode) {
  REAL(mkdir);
  FAIL_IF(step(0));
  return real_mkdir(path, mode);
}

int utimensat(int dir, const char *path, const struct timespec times[2], int flags) {
  REAL(utimensat);
  FAIL_IF(step(0));
  return real_utimensat(dir, path, times, flags);
}

int futimens(int fd, const struct timespec times[2]) {
  REAL(futimens);
  FAIL_IF(step(0));
  return real_futimens(fd, times);
}
