#include "dos/host_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <strings.h>
#include <vector>

#include "dos/host_dirs.h"

namespace dos {

namespace {

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// Flushes a directory, so that a rename in it reaches the disk.
void SyncDirectory(const std::string& dir) {
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

// Closes fd, keeping the errno of an earlier failure.
int CloseKeepingErrno(int fd, int rc) {
  int saved = errno;
  int closed = ::close(fd);
  if (rc != 0) {
    errno = saved;
    return rc;
  }
  return closed;
}

// The directory that holds a host file.
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

}  // namespace

int ReadHostFile(const std::string& path, size_t limit, std::string* bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  std::string data;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return CloseKeepingErrno(fd, -1);
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
    if (data.size() > limit) {
      errno = EFBIG;
      return CloseKeepingErrno(fd, -1);
    }
  }
  ::close(fd);
  *bytes = std::move(data);
  return 0;
}

int ReplaceHostFile(const std::string& path, std::string_view bytes) {
  std::string temp = path + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return -1;
  // mkstemp makes the file private; the replacement keeps the mode of the
  // file it replaces, so that the other programs sharing it can still read it.
  struct stat st;
  mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  int rc = ::fchmod(fd, mode);
  if (rc == 0) rc = WriteAll(fd, bytes);
  if (rc == 0) rc = ::fsync(fd);
  rc = CloseKeepingErrno(fd, rc);
  if (rc == 0) rc = ::rename(temp.c_str(), path.c_str());
  if (rc != 0) {
    int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    return -1;
  }
  // The rename itself must reach the disk too.
  SyncDirectory(DirectoryOf(path));
  return 0;
}

int AppendHostFile(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  return CloseKeepingErrno(fd, WriteAll(fd, bytes));
}

int DeleteHostFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
  return 0;
}

bool FindHostName(const std::string& dir, const std::string& name, std::string* found) {
  struct stat st;
  if (::stat((dir + "/" + name).c_str(), &st) == 0) {
    *found = name;
    return true;
  }
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  bool any = false;
  while (struct dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      *found = e->d_name;
      any = true;
      break;
    }
  }
  ::closedir(d);
  return any;
}

int RemoveHostDirectory(const std::string& path) {
  // The names are taken first: a folder is not changed while it is read.
  std::vector<std::string> names;
  int rc = ListHostDirectory(path, &names);
  for (const std::string& name : names) {
    if (::unlink((path + "/" + name).c_str()) != 0) rc = -1;
  }
  if (::rmdir(path.c_str()) != 0) rc = -1;
  return rc;
}

int HostDirectoryLock::Lock(const std::string& file_path, bool wait) {
  Unlock();
  int fd = ::open(DirectoryOf(file_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  int rc;
  do {
    rc = ::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return CloseKeepingErrno(fd, -1);
  fd_ = fd;
  return 0;
}

void HostDirectoryLock::Unlock() {
  if (fd_ < 0) return;
  ::close(fd_);  // releases the lock
  fd_ = -1;
}

}  // namespace dos
