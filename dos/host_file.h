// Whole host files named by host paths, for our tools that are given host
// paths on their command line (the gateway programs use DOS paths), and a
// lock for the files that the tools and the gateway programs share.
#ifndef FAXGATE_DOS_HOST_FILE_H_
#define FAXGATE_DOS_HOST_FILE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace dos {

// Reads a whole file of at most limit bytes. 0, or -1 with errno set
// (ENOENT when it does not exist, EFBIG when it is longer than limit).
int ReadHostFile(const std::string& path, size_t limit, std::string* bytes);

// Replaces a file as a whole: writes a temporary file beside it, flushes it
// to the disk and renames it over the file, so that a reader or a crash
// sees either the old or the new file. 0, or -1 with errno set.
int ReplaceHostFile(const std::string& path, std::string_view bytes);

// Appends bytes to a file, creating it when missing. 0, or -1 with errno set.
int AppendHostFile(const std::string& path, std::string_view bytes);

// Deletes a file; a missing file is fine. 0, or -1 with errno set.
int DeleteHostFile(const std::string& path);

// The name of dir's entry that equals name ignoring ASCII case (an exact
// match first), so that a site's "board.cfg" is found as "BOARD.CFG". True
// when there is one; *found is the entry's name.
bool FindHostName(const std::string& dir, const std::string& name, std::string* found);

// Removes a directory and the files directly in it. 0, or -1 with errno set.
int RemoveHostDirectory(const std::string& path);

// An exclusive lock on the directory that holds a host file, so that the
// programs that read, change and replace that file as a whole take turns
// (only programs that take the lock are held back). Released by Unlock or
// when destroyed; a child program never inherits it.
class HostDirectoryLock {
 public:
  HostDirectoryLock() = default;
  ~HostDirectoryLock() { Unlock(); }
  HostDirectoryLock(const HostDirectoryLock&) = delete;
  HostDirectoryLock& operator=(const HostDirectoryLock&) = delete;

  // Locks the directory of file_path, waiting while another holds it when
  // wait is true. 0, or -1 with errno set (EWOULDBLOCK when another holds
  // it and wait is false).
  int Lock(const std::string& file_path, bool wait);
  void Unlock();

 private:
  int fd_ = -1;
};

}  // namespace dos

#endif  // FAXGATE_DOS_HOST_FILE_H_
