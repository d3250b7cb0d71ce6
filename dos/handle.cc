#include "dos/handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <unordered_map>

#include "dos/criterr.h"
#include "dos/faults.h"
#include "dos/last_failure.h"
#include "dos/resolve.h"

namespace dos {

namespace {

// The drive each open handle was opened on, for the critical-error word.
std::unordered_map<int, int>& HandleDrives() {
  static std::unordered_map<int, int> drives;
  return drives;
}

int HostFlags(unsigned flags) {
  int host = O_CLOEXEC;
  switch (flags & kOpenAccessMask) {
    case kOpenWrite:
      host |= O_WRONLY;
      break;
    case kOpenReadWrite:
      host |= O_RDWR;
      break;
    default:
      host |= O_RDONLY;
      break;
  }
  if (flags & kOpenCreate) host |= O_CREAT;
  if (flags & kOpenTruncate) host |= O_TRUNC;
  if ((flags & kOpenExclusive) && (flags & kOpenCreate)) host |= O_EXCL;
  if (flags & kOpenAppend) host |= O_APPEND;
  return host;
}

// Decides what a failed call does next: true to repeat it. EINTR is always
// repeated; EIO is the device error that the critical-error handler answers.
bool RepeatAfter(int error, int handle, bool writing) {
  if (error == EINTR) return true;
  if (error == EIO) return RaiseCriticalError(HandleDrive(handle), writing) == CritAction::kRetry;
  return false;
}

}  // namespace

namespace {

int OpenHandleOnce(std::string_view path, unsigned flags) {
  if (int fault = TakeFault(FaultOp::kOpen)) {
    errno = fault;
    return -1;
  }
  std::string host;
  if (!ToHostPath(path, &host)) return -1;
  int drive = DriveOfPath(path);
  int fd;
  do {
    fd = ::open(host.c_str(), HostFlags(flags), 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  // DOS opens files only; a directory is refused as DOS refuses it.
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  HandleDrives()[fd] = drive;
  return fd;
}

}  // namespace

int OpenHandle(std::string_view path, unsigned flags, unsigned /*share*/) {
  int fd = OpenHandleOnce(path, flags);
  if (fd < 0) {
    const bool writing = (flags & (kOpenWrite | kOpenReadWrite | kOpenCreate)) != 0;
    NoteFailure(writing ? "cannot open for writing" : "cannot open", path);
  }
  return fd;
}

long ReadHandle(int handle, void* buf, size_t size) {
  for (;;) {
    ssize_t n;
    if (int fault = TakeFault(FaultOp::kRead)) {
      errno = fault;
      n = -1;
    } else {
      n = ::read(handle, buf, size);
    }
    if (n >= 0) return static_cast<long>(n);
    int error = errno;
    if (!RepeatAfter(error, handle, false)) {
      errno = error;
      return -1;
    }
  }
}

long WriteHandle(int handle, const void* buf, size_t size) {
  const char* p = static_cast<const char*>(buf);
  size_t done = 0;
  while (done < size) {
    ssize_t n;
    if (int fault = TakeFault(FaultOp::kWrite)) {
      errno = fault;
      n = -1;
    } else {
      n = ::write(handle, p + done, size - done);
    }
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    // A write of nothing to a regular file means no room is left.
    int error = n == 0 ? ENOSPC : errno;
    if (RepeatAfter(error, handle, true)) continue;
    NoteDiskFault(error);
    errno = error;
    return done > 0 ? static_cast<long>(done) : -1;
  }
  return static_cast<long>(done);
}

int64_t SeekHandle(int handle, int64_t offset, int whence) {
  off_t pos = ::lseek(handle, static_cast<off_t>(offset), whence);
  return pos < 0 ? -1 : static_cast<int64_t>(pos);
}

int64_t HandleLength(int handle) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int TruncateHandle(int handle, int64_t length) {
  if (length < 0) {
    errno = EINVAL;
    return -1;
  }
  int rc;
  do {
    rc = ::ftruncate(handle, static_cast<off_t>(length));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) NoteDiskFault(errno);
  return rc == 0 ? 0 : -1;
}

int SyncHandle(int handle) {
  if (int fault = TakeFault(FaultOp::kSync)) {
    NoteDiskFault(fault);
    errno = fault;
    return -1;
  }
  int rc;
  do {
    rc = ::fsync(handle);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) NoteDiskFault(errno);
  return rc == 0 ? 0 : -1;
}

void StartWriteBack(int handle) {
  // Offset 0 and length 0: every dirty page of the file.
  (void)::sync_file_range(handle, 0, 0, SYNC_FILE_RANGE_WRITE);
}

int CloseHandle(int handle) {
  HandleDrives().erase(handle);
  // Linux releases the descriptor even when close reports EINTR, so it is
  // never repeated.
  if (::close(handle) == 0) return 0;
  NoteDiskFault(errno);
  return -1;
}

int HandleDrive(int handle) {
  auto& drives = HandleDrives();
  auto it = drives.find(handle);
  return it == drives.end() ? -1 : it->second;
}

}  // namespace dos
