// An exclusive lock on a file named by a DOS path, for the programs of a
// site that must take turns.
//
// The lock is flock(2) on an open descriptor of the file: the system drops
// it when the holder ends, however it ends, so a killed holder never leaves
// it held. The file is created when missing and keeps a short note of its
// holder for whoever finds it held. A child program never inherits it.
#ifndef FAXGATE_DOS_FILE_LOCK_H_
#define FAXGATE_DOS_FILE_LOCK_H_

#include <string>
#include <string_view>

namespace dos {

class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { Unlock(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Takes the lock without waiting. 0; or -1 with the last error recorded
  // (ErrorKind::kWouldBlock when another holds it).
  int TryLock(std::string_view path);
  // Replaces the file's text while the lock is held. 0, or -1.
  int WriteNote(std::string_view note);
  void Unlock();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The note in a lock file; empty when there is none or it cannot be read.
std::string ReadLockNote(std::string_view path);

// This program's process id.
int ProcessId();
// The id of the process that started this one.
int ParentProcessId();

// Waits that many milliseconds.
void SleepMilliseconds(int milliseconds);

}  // namespace dos

#endif  // FAXGATE_DOS_FILE_LOCK_H_
