#include "dos/stdout_redirect.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace dos {

namespace {

// Whatever the C streams still hold belongs to the file the descriptor named
// so far, so it is written out before the descriptor changes.
void FlushStreamOf(int fd) {
  if (fd == STDOUT_FILENO) std::fflush(stdout);
  if (fd == STDERR_FILENO) std::fflush(stderr);
}

int Dup2(int from, int to) {
  int rc;
  do {
    rc = dup2(from, to);
  } while (rc < 0 && (errno == EINTR || errno == EBUSY));
  return rc < 0 ? -1 : 0;
}

}  // namespace

int DuplicateHandle(int handle) { return dup(handle); }

int ForceDuplicateHandle(int handle, int target) {
  FlushStreamOf(target);
  return Dup2(handle, target);
}

int SaveStdout() {
  std::fflush(stdout);
  // Close-on-exec: the saved descriptor is ours; a started program gets only
  // the redirected one.
  return fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
}

int RedirectStdout(int handle) { return ForceDuplicateHandle(handle, STDOUT_FILENO); }

int RestoreStdout(int saved) {
  if (saved < 0) {
    errno = EBADF;
    return -1;
  }
  int rc = ForceDuplicateHandle(saved, STDOUT_FILENO);
  int saved_errno = errno;
  close(saved);
  errno = saved_errno;
  return rc;
}

}  // namespace dos
