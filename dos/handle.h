// Files by handle (open, create, read, write, seek, close).
//
// Every read and write that fails with EIO goes through the installed
// critical-error handler (criterr.h): Retry repeats the call, Fail returns
// the error to the caller. Sharing modes are accepted and not enforced.
#ifndef FAXGATE_DOS_HANDLE_H_
#define FAXGATE_DOS_HANDLE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dos {

// Access and creation flags of OpenHandle.
enum OpenFlag : unsigned {
  kOpenRead = 0x0000,
  kOpenWrite = 0x0001,
  kOpenReadWrite = 0x0002,
  kOpenAccessMask = 0x0003,
  kOpenCreate = 0x0100,     // create when missing
  kOpenTruncate = 0x0200,   // empty an existing file
  kOpenExclusive = 0x0400,  // with kOpenCreate: fail when the file exists
  kOpenAppend = 0x0800,     // every write goes to the end
};

// Sharing modes, as DOS names them; accepted and ignored.
enum ShareMode : unsigned {
  kShareCompat = 0x00,
  kDenyAll = 0x10,
  kDenyWrite = 0x20,
  kDenyRead = 0x30,
  kDenyNone = 0x40,
};

// Opens a file by DOS path; a handle >= 0, or -1 with errno set. Files are
// created with read and write permission for everyone the umask allows.
int OpenHandle(std::string_view path, unsigned flags, unsigned share = kShareCompat);

// Reads up to size bytes; the count read (0 at the end), -1 on error.
// Interrupted calls are repeated.
long ReadHandle(int handle, void* buf, size_t size);

// Writes all size bytes unless an error stops it; the count written, -1 on
// an error before anything was written. A full disk gives a short count
// (-1 when nothing fitted) with errno ENOSPC.
long WriteHandle(int handle, const void* buf, size_t size);

// Moves the file position (whence: SEEK_SET, SEEK_CUR, SEEK_END); the new
// position or -1.
int64_t SeekHandle(int handle, int64_t offset, int whence);

// Length of the open file, -1 on error.
int64_t HandleLength(int handle);

// Cuts (or extends with zero bytes) the open file to length; 0 or -1.
int TruncateHandle(int handle, int64_t length);

// Flushes the file's data to the disk; 0 or -1.
int SyncHandle(int handle);

// Asks the host to start writing the file's data to the disk now, without
// waiting: a file that is flushed later then has less left to flush. Only a
// hint; failures are ignored.
void StartWriteBack(int handle);

// Closes; 0 or -1.
int CloseHandle(int handle);

// The drive a handle was opened on (for the critical-error word), -1 if unknown.
int HandleDrive(int handle);

// Closes the handle it holds when it goes out of scope.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(int handle) : handle_(handle) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~UniqueHandle() { reset(); }

  int get() const { return handle_; }
  bool valid() const { return handle_ >= 0; }
  int release() {
    int h = handle_;
    handle_ = -1;
    return h;
  }
  // Closes the held handle and returns CloseHandle's result (0 when none).
  int reset(int handle = -1) {
    int rc = 0;
    if (handle_ >= 0) rc = CloseHandle(handle_);
    handle_ = handle;
    return rc;
  }

 private:
  int handle_ = -1;
};

}  // namespace dos

#endif  // FAXGATE_DOS_HANDLE_H_
