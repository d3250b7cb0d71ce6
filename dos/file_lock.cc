/*
 * Ties an flock to a host file named by a DOS path, with the open descriptor itself as the record
 * of holding it. TryLock must succeed before WriteNote can store anything, and Unlock ends both by
 * closing the descriptor. ReadLockNote opens the file on its own and takes no lock, so it works
 * while another process holds one.
 */
#include "dos/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "dos/resolve.h"

namespace dos {

namespace {

constexpr size_t kNoteLimit = 256;

}  // namespace

int FileLock::TryLock(std::string_view path) {
  Unlock();
  std::string host;
  if (!ToHostPath(path, &host)) return -1;
  int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // close may overwrite errno, and the caller needs flock's reason.
    int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  fd_ = fd;
  return 0;
}

int FileLock::WriteNote(std::string_view note) {
  // Emptied first, so a shorter note leaves no tail of a longer one.
  if (fd_ < 0 || ::ftruncate(fd_, 0) != 0) return -1;
  ssize_t n = ::pwrite(fd_, note.data(), note.size(), 0);
  return n == static_cast<ssize_t>(note.size()) ? 0 : -1;
}

void FileLock::Unlock() {
  if (fd_ < 0) return;
  ::close(fd_);  // releases the lock
  fd_ = -1;
}

std::string ReadLockNote(std::string_view path) {
  std::string host;
  if (!ToHostPath(path, &host)) return std::string();
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string();
  char buf[kNoteLimit];
  ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

int ProcessId() { return static_cast<int>(::getpid()); }

int ParentProcessId() { return static_cast<int>(::getppid()); }

void SleepMilliseconds(int milliseconds) {
  struct timespec ts;
  ts.tv_sec = milliseconds / 1000;
  ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  // An interrupted nanosleep stores the time left in ts, so the next round waits only for the
  // rest.
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace dos
