// The DOS-handle file layer on dos/handle.h.
#include "flipset/phio.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "dos/handle.h"
#include "dos/syserror.h"

namespace flipset {

// Shared by the whole layer and reset at the start of each read, write, seek or close, so a caller
// that wants the code must take it before its next call here.
int PHERR = 0;

namespace {

// The DOS error code for the error that just happened.
int ph_doserror(int error) {
  switch (error) {
    case ENOENT: return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kDosPathNotFound;
    case EMFILE:
    case ENFILE: return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ETXTBSY: return kDosAccessDenied;
    case EBADF: return kDosInvalidHandle;
    case ENOMEM: return kDosNotEnoughMemory;
    case EINVAL: return kDosInvalidAccess;
    case ESPIPE:
    case EOVERFLOW: return kDosSeekError;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDosDiskFull;
    default: return kDosGeneralFailure;
  }
}

// The DOS error code of the system call that just failed.
int ph_lasterror() { return ph_doserror(dos::LastError()); }

// Handle 0 means failure here, as DOS never gives it for a file; when the
// host does (standard input was closed), move the file to another handle.
// The handle, or -1 with *error the DOS error code.
int ph_handle(int fd, std::string_view name, unsigned flags, int* error) {
  // The error number has to be taken straight away, before another system call can replace it. A
  // handle above 0 passes through with *error untouched.
  if (fd < 0) *error = ph_lasterror();
  if (fd != 0) return fd;
  // Handle 0 is still open here, so the host has to give the second open another number.
  // Truncating was done by the first open, and an exclusive open would now fail on the file that
  // open has just made.
  int again = dos::OpenHandle(name, flags & ~(dos::kOpenTruncate | dos::kOpenExclusive));
  if (again < 0) *error = ph_lasterror();  // before the close can change it
  dos::CloseHandle(0);
  return again > 0 ? again : -1;
}

int ph_open(std::string_view name, unsigned flags) {
  PHERR = 0;
  // Stands as the code if ph_handle fails without a system error of its own to report.
  int error = kDosGeneralFailure;
  int fd = ph_handle(dos::OpenHandle(name, flags), name, flags, &error);
  if (fd < 0) {
    PHERR = error;
    return 0;
  }
  return fd;
}

}  // namespace

int phopen(std::string_view name, int mode) {
  // The number is passed on unchanged as the open flags, so this check keeps every bit outside the
  // three access modes out of them.
  if (mode < 0 || mode > 2) {
    PHERR = kDosInvalidAccess;
    return 0;
  }
  return ph_open(name, static_cast<unsigned>(mode));
}

int phcreat(std::string_view name, int /*attribute*/) {
  return ph_open(name, dos::kOpenReadWrite | dos::kOpenCreate | dos::kOpenTruncate);
}

size_t phread(int handle, void* buffer, size_t count) {
  PHERR = 0;
  // 0 is what a failed phopen or phcreat returns; without this test such a result would read from
  // the process's standard input.
  if (handle <= 0) {
    PHERR = kDosInvalidHandle;
    return 0;
  }
  long n = dos::ReadHandle(handle, buffer, count);
  if (n < 0) {
    PHERR = ph_lasterror();
    return 0;
  }
  return static_cast<size_t>(n);
}

size_t phwrite(int handle, const void* buffer, size_t count) {
  PHERR = 0;
  if (handle <= 0) {
    PHERR = kDosInvalidHandle;
    return 0;
  }
  // A short count, as on a full disk, is not an error here: PHERR stays 0, so callers must compare
  // the result with the count they asked for.
  long n = dos::WriteHandle(handle, buffer, count);
  if (n < 0) {
    PHERR = ph_lasterror();
    return 0;
  }
  return static_cast<size_t>(n);
}

int32_t phseek(int handle, int32_t offset, int origin) {
  PHERR = 0;
  if (handle <= 0) {
    PHERR = kDosInvalidHandle;
    return -1;
  }
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
  if (whence < 0) {
    PHERR = kDosInvalidFunction;
    return -1;
  }
  int64_t pos = dos::SeekHandle(handle, offset, whence);
  // The result is 32 bits wide, so a position past INT32_MAX is reported as a seek error, not cut
  // down to a wrong number.
  if (pos < 0 || pos > INT32_MAX) {
    PHERR = pos < 0 ? ph_lasterror() : kDosSeekError;
    return -1;
  }
  return static_cast<int32_t>(pos);
}

int phclose(int handle) {
  PHERR = 0;
  if (handle <= 0) {
    PHERR = kDosInvalidHandle;
    return -1;
  }
  if (dos::CloseHandle(handle) != 0) {
    PHERR = ph_lasterror();
    return -1;
  }
  return 0;
}

namespace {

// Closes a file whose header failed, keeping the header call's DOS error:
// the close would clear it.
int ph_closefailed(int handle) {
  int error = PHERR;
  (void)phclose(handle);
  PHERR = error;
  return 0;
}

}  // namespace

int phopenhead(std::string_view name, int mode, std::span<unsigned char> head) {
  int h = phopen(name, mode);
  // A file shorter than the header gives 0 with PHERR also 0, since phread met no error; test the
  // handle, not PHERR.
  if (h && phread(h, head.data(), head.size()) != head.size()) return ph_closefailed(h);
  return h;
}

int phcreathead(std::string_view name, std::span<const unsigned char> head) {
  int h = phcreat(name, 0);
  if (h && phwrite(h, head.data(), head.size()) != head.size()) return ph_closefailed(h);
  return h;
}

long phrefill(int handle, std::span<unsigned char> buffer, unsigned char** next, int* pending,
              bool* at_end) {
  // memmove, because the two ranges may overlap. With a 10-byte buffer and 6 bytes pending at
  // offset 4, they move to offsets 0 to 5, and the read below gets the 4 bytes of room after them.
  if (*pending > 0 && *next != buffer.data())
    std::memmove(buffer.data(), *next, static_cast<size_t>(*pending));
  *next = buffer.data();
  size_t room = buffer.size() - static_cast<size_t>(*pending);
  if (room == 0 || (at_end && *at_end)) return 0;
  size_t n = phread(handle, buffer.data() + *pending, room);
  // phread returns 0 both at the end and on an error, and only PHERR tells them apart. After an
  // error the pending bytes are still whole at the buffer's start.
  if (n == 0 && PHERR != 0) return -1;
  if (n == 0 && at_end) *at_end = true;
  *pending += static_cast<int>(n);
  return static_cast<long>(n);
}

bool phflush(int handle, const unsigned char* buffer, int* pending) {
  if (*pending == 0) return true;
  // The count is cleared before the write, so a block that fails is dropped and a later flush
  // cannot write part of it twice.
  size_t want = static_cast<size_t>(*pending);
  *pending = 0;
  return phwrite(handle, buffer, want) == want;
}

bool ph_sinkappend(std::vector<unsigned char>* sink, const unsigned char* bytes, size_t count) {
  try {
    // bytes must not point into the sink itself, as growing may move its storage. Running out of
    // memory and passing the vector's size limit both come back as a plain false.
    sink->insert(sink->end(), bytes, bytes + count);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

}  // namespace flipset
