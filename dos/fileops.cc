#include "dos/fileops.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "dos/faults.h"
#include "dos/handle.h"
#include "dos/last_failure.h"
#include "dos/resolve.h"

namespace dos {

namespace {

// The host paths of two DOS paths on one drive. Two drive letters are two
// devices even where their roots share a host file system, as on DOS.
bool SameDriveHostPaths(std::string_view from, std::string_view to, std::string* host_from,
                        std::string* host_to) {
  if (!ToHostPath(from, host_from) || !ToHostPath(to, host_to)) return false;
  if (DriveOfPath(from) != DriveOfPath(to)) {
    errno = EXDEV;
    return false;
  }
  return true;
}

bool HostExists(const std::string& host) {
  struct stat st;
  return ::lstat(host.c_str(), &st) == 0;
}

// A rename that fails when the target exists. Where the file system cannot
// refuse atomically, a hard link does it (link never replaces); where it has
// no hard links either (or for a directory), the target is checked first:
// the programs run one after another, so nothing comes between.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
  if (!HostExists(from)) {
    errno = ENOENT;
    return -1;
  }
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) == 0) return 0;
    int error = errno;
    ::unlink(to.c_str());
    errno = error;
    return -1;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return -1;
  if (HostExists(to)) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from.c_str(), to.c_str());
}

// Flushes a file's data to the disk by host path.
int SyncHostPath(const std::string& host, int flags) {
  int fd = ::open(host.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return -1;
  int rc = SyncHandle(fd);
  int error = errno;
  ::close(fd);
  errno = error;
  return rc;
}

std::string HostDirectoryOf(const std::string& host) {
  size_t slash = host.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host.substr(0, slash);
}

bool StatPath(std::string_view path, struct stat* st) {
  std::string host;
  return ToHostPath(path, &host) && ::stat(host.c_str(), st) == 0;
}

// Modification time to stamp, access time left as it is.
void StampTimes(std::time_t stamp, struct timespec times[2]) {
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = stamp;
  times[1].tv_nsec = 0;
}

}  // namespace

namespace {

int RenameOnce(std::string_view from, std::string_view to) {
  std::string host_from, host_to;
  if (!SameDriveHostPaths(from, to, &host_from, &host_to)) return -1;
  if (int fault = TakeFault(FaultOp::kRename)) {
    errno = fault;
    return -1;
  }
  return RenameNoReplace(host_from, host_to);
}

int ReplaceOnce(std::string_view from, std::string_view to) {
  std::string host_from, host_to;
  if (!SameDriveHostPaths(from, to, &host_from, &host_to)) return -1;
  struct stat st;
  if (::stat(host_from.c_str(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  // The new data must be on the disk before the name points at it.
  if (SyncHostPath(host_from, O_RDONLY) != 0) return -1;
  if (int fault = TakeFault(FaultOp::kRename)) {
    errno = fault;
    return -1;
  }
  if (::rename(host_from.c_str(), host_to.c_str()) != 0) return -1;
  // Then the rename itself. Only a device error is reported: the replace
  // has happened, and a file system that cannot flush a directory keeps its
  // own order.
  if (SyncHostPath(HostDirectoryOf(host_to), O_RDONLY | O_DIRECTORY) != 0 && errno == EIO) {
    return -1;
  }
  return 0;
}

// A failed rename or replace is noted with both names.
int NotedRename(int rc, const char* what, std::string_view from, std::string_view to) {
  if (rc != 0) NoteFailure(what, std::string(from) + " to " + std::string(to));
  return rc;
}

}  // namespace

int RenameFile(std::string_view from, std::string_view to) {
  return NotedRename(RenameOnce(from, to), "cannot rename", from, to);
}

int ReplaceFile(std::string_view from, std::string_view to) {
  return NotedRename(ReplaceOnce(from, to), "cannot replace with", from, to);
}

int DeleteFile(std::string_view path) {
  std::string host;
  if (!ToHostPath(path, &host)) return -1;
  struct stat st;
  if (::lstat(host.c_str(), &st) != 0) return -1;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  return ::unlink(host.c_str()) == 0 ? 0 : -1;
}

int MakeDirectory(std::string_view path) {
  std::string host;
  if (!ToHostPath(path, &host)) return -1;
  if (::mkdir(host.c_str(), 0777) == 0) return 0;
  // One that is there already is what a caller that makes it wanted.
  if (errno != EEXIST) NoteFailure("cannot make the folder", path);
  return -1;
}

int RemoveDirectory(std::string_view path) {
  std::string host;
  if (!ToHostPath(path, &host)) return -1;
  return ::rmdir(host.c_str()) == 0 ? 0 : -1;
}

bool PathExists(std::string_view path) {
  struct stat st;
  return StatPath(path, &st);
}

bool IsDirectory(std::string_view path) {
  struct stat st;
  return StatPath(path, &st) && S_ISDIR(st.st_mode);
}

int64_t FileLength(std::string_view path) {
  struct stat st;
  if (!StatPath(path, &st)) return -1;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  return static_cast<int64_t>(st.st_size);
}

int GetFileTime(std::string_view path, std::time_t* stamp) {
  struct stat st;
  if (!StatPath(path, &st)) return -1;
  *stamp = st.st_mtime;
  return 0;
}

int GetHandleTime(int handle, std::time_t* stamp) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return -1;
  *stamp = st.st_mtime;
  return 0;
}

int SetFileTime(std::string_view path, std::time_t stamp) {
  std::string host;
  if (!ToHostPath(path, &host)) return -1;
  struct timespec times[2];
  StampTimes(stamp, times);
  return ::utimensat(AT_FDCWD, host.c_str(), times, 0) == 0 ? 0 : -1;
}

int SetHandleTime(int handle, std::time_t stamp) {
  struct timespec times[2];
  StampTimes(stamp, times);
  return ::futimens(handle, times) == 0 ? 0 : -1;
}

}  // namespace dos
