/*
 * Works on host paths directly, without DOS path translation: making, listing and inspecting
 * directories, handling symbolic links and copying files. Most functions are thin wrappers that
 * return -1 and leave errno from the failing call. UseDriveRoot is the link to the DOS side, since
 * it changes the environment and then the drive table.
 */
#include "dos/host_dirs.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "dos/drives.h"
#include "dos/host_file.h"

namespace dos {

int MakeHostDirectories(const std::string& path) {
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  if (HostIsDirectory(path)) return 0;
  // Parents come first: "a/b/c" recurses to "a/b" and then "a", and the folders are made on the
  // way back. A slash at position 0 stops the recursion at the root.
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    if (MakeHostDirectories(path.substr(0, slash)) != 0) return -1;
  }
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  // Another process may have made it since the check above; a plain file of that name still fails.
  if (errno == EEXIST && HostIsDirectory(path)) return 0;
  return -1;
}

bool HostIsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HostEntryExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link counts as an entry here.
  return ::lstat(path.c_str(), &st) == 0;
}

int HostFileStamp(const std::string& path, long long* size, long long* mtime_ns) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return -1;
  *size = static_cast<long long>(st.st_size);
  *mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return 0;
}

int AbsoluteHostPath(const std::string& path, std::string* absolute) {
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return -1;
  *absolute = resolved;
  return 0;
}

int ListHostDirectory(const std::string& path, std::vector<std::string>* names) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return -1;
  names->clear();
  // readdir returns null both at the end and on failure; only a changed errno tells them apart.
  errno = 0;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  int saved = errno;
  ::closedir(dir);
  if (saved != 0) {
    errno = saved;
    return -1;
  }
  std::sort(names->begin(), names->end());
  return 0;
}

int MakeHostSymlink(const std::string& target, const std::string& link) {
  return ::symlink(target.c_str(), link.c_str());
}

int ReadHostSymlink(const std::string& link, std::string* target) {
  char buf[PATH_MAX];
  ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  if (n < 0) return -1;
  // readlink adds no terminating NUL, so the length comes from n.
  target->assign(buf, static_cast<size_t>(n));
  return 0;
}

int CopyHostFile(const std::string& from, const std::string& to) {
  struct stat st;
  if (::stat(from.c_str(), &st) != 0) return -1;
  std::string bytes;
  if (ReadHostFile(from, static_cast<size_t>(st.st_size) + 1, &bytes) != 0) return -1;
  if (ReplaceHostFile(to, bytes) != 0) return -1;
  // The mask keeps the permission and special mode bits and drops the file type.
  return ::chmod(to.c_str(), st.st_mode & 07777);
}

int UseDriveRoot(char letter, const std::string& host_dir) {
  const std::string name = std::string("FAXGATE_DRIVE_") + letter;
  if (::setenv(name.c_str(), host_dir.c_str(), 1) != 0) return -1;
  // Without the reload the drive table would not reflect the new variable.
  LoadDriveTable();
  return 0;
}

int ChangeHostDirectory(const std::string& path) { return ::chdir(path.c_str()); }

int SelfProgramFolder(std::string* folder) {
  std::string self;
  // The kernel's link to the running executable, so "/opt/bin/tool" yields "/opt/bin" whatever the
  // working directory.
  if (AbsoluteHostPath("/proc/self/exe", &self) != 0) return -1;
  *folder = self.substr(0, self.rfind('/'));
  return 0;
}

}  // namespace dos
