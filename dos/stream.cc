#include "dos/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dos/handle.h"
#include "dos/resolve.h"

namespace dos {

namespace {

// Large enough that a list of 100,000 items moves in few system calls; a
// binary transfer of at least this much bypasses the buffer altogether.
constexpr size_t kBufferSize = 64 * 1024;

constexpr unsigned char kCtrlZ = 0x1A;

struct Mode {
  unsigned flags = 0;
  bool text = true;  // DOS streams are text unless "b" is given
  bool append = false;
  bool readable = false;
  bool writable = false;
};

bool ParseMode(std::string_view mode, Mode* out) {
  if (mode.empty()) return false;
  bool plus = false;
  for (char c : mode.substr(1)) {
    if (c == '+') {
      plus = true;
    } else if (c == 'b') {
      out->text = false;
    } else if (c == 't') {
      out->text = true;
    } else {
      return false;
    }
  }
  unsigned access = plus ? kOpenReadWrite : kOpenWrite;
  switch (mode[0]) {
    case 'r':
      out->flags = plus ? access : kOpenRead;
      out->readable = true;
      out->writable = plus;
      break;
    case 'w':
      out->flags = access | kOpenCreate | kOpenTruncate;
      out->readable = plus;
      out->writable = true;
      break;
    case 'a':
      out->flags = access | kOpenCreate | kOpenAppend;
      out->readable = plus;
      out->writable = true;
      out->append = true;
      break;
    default:
      return false;
  }
  return true;
}

// The DOS run-time library, opening a text file for appending, cuts a 0x1A
// that ends it; text appended behind the mark would be hidden from every
// text reader. The last byte is looked at through a read-only descriptor of
// its own, since an "a" stream cannot read.
bool EndsWithCtrlZ(std::string_view path, int64_t* length) {
  std::string host;
  if (!ToHostPath(path, &host)) return false;
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool found = false;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    unsigned char last = 0;
    if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last == kCtrlZ) {
      found = true;
      *length = st.st_size;
    }
  }
  ::close(fd);
  return found;
}

}  // namespace

Stream::Stream(int handle, bool text, bool append, bool readable, bool writable)
    : handle_(handle),
      text_(text),
      append_(append),
      readable_(readable),
      writable_(writable),
      buf_(kBufferSize) {}

Stream::~Stream() {
  if (handle_ >= 0) Close();
}

std::unique_ptr<Stream> Stream::Open(std::string_view path, std::string_view mode) {
  Mode m;
  if (!ParseMode(mode, &m)) {
    errno = EINVAL;
    return nullptr;
  }
  int64_t marked_length = 0;
  bool cut_ctrl_z = m.text && m.append && EndsWithCtrlZ(path, &marked_length);
  int fd = OpenHandle(path, m.flags);
  if (fd < 0) return nullptr;
  if (cut_ctrl_z && HandleLength(fd) == marked_length &&
      ::ftruncate(fd, static_cast<off_t>(marked_length - 1)) != 0) {
    int error = errno;
    CloseHandle(fd);
    errno = error;
    return nullptr;
  }
  // DOS puts an appending stream at the end at once, so Tell() tells it.
  if (m.append) SeekHandle(fd, 0, SEEK_END);
  return std::unique_ptr<Stream>(new Stream(fd, m.text, m.append, m.readable, m.writable));
}

std::unique_ptr<Stream> Stream::FromHandle(int handle, std::string_view mode) {
  Mode m;
  if (handle < 0 || !ParseMode(mode, &m)) {
    errno = handle < 0 ? EBADF : EINVAL;
    return nullptr;
  }
  return std::unique_ptr<Stream>(new Stream(handle, m.text, m.append, m.readable, m.writable));
}

void Stream::SetError(int error) {
  error_ = true;
  errno = error;
}

// Reading and writing share the buffer: switching from writing flushes it,
// switching from reading gives the unread bytes back to the file position.
bool Stream::StartReading() {
  if (handle_ < 0 || !readable_) {
    SetError(EBADF);
    return false;
  }
  if (!writing_) return true;
  bool ok = FlushBuffer();
  writing_ = false;
  pos_ = limit_ = 0;
  return ok;
}

bool Stream::StartWriting() {
  if (handle_ < 0 || !writable_) {
    SetError(EBADF);
    return false;
  }
  if (writing_) return true;
  if (limit_ > pos_ && SeekHandle(handle_, -static_cast<int64_t>(limit_ - pos_), SEEK_CUR) < 0) {
    SetError(errno);
    return false;
  }
  pos_ = limit_ = 0;
  if (append_) SeekHandle(handle_, 0, SEEK_END);
  writing_ = true;
  return true;
}

// Reads the next block behind the bytes not yet delivered (at most a held
// carriage return). False at the end of the file (eof) or on an error.
bool Stream::FillBuffer() {
  size_t kept = limit_ - pos_;
  if (kept > 0 && pos_ > 0) std::memmove(buf_.data(), buf_.data() + pos_, kept);
  pos_ = 0;
  limit_ = kept;
  long n = ReadHandle(handle_, buf_.data() + kept, buf_.size() - kept);
  if (n < 0) {
    SetError(errno);
    return false;
  }
  if (n == 0) {
    eof_ = true;
    return false;
  }
  limit_ += static_cast<size_t>(n);
  return true;
}

bool Stream::FlushBuffer() {
  if (pos_ == 0) return true;
  size_t size = pos_;
  pos_ = 0;
  long n = WriteHandle(handle_, buf_.data(), size);
  if (n == static_cast<long>(size)) {
    NoteWritten(size);
    return true;
  }
  // What did not reach the file is dropped; the error stays flagged.
  write_error_ = n < 0 ? errno : ENOSPC;
  SetError(write_error_);
  return false;
}

// A big file that is written in one go (a transit list being rewritten) is
// usually flushed to disk at its end; starting the disk writes along the way
// lets them overlap with the rest of the work instead of all waiting there.
void Stream::NoteWritten(size_t bytes) {
  constexpr size_t kWriteBackStep = 8 * 1024 * 1024;
  written_since_hint_ += bytes;
  if (written_since_hint_ < kWriteBackStep) return;
  written_since_hint_ = 0;
  StartWriteBack(handle_);
}

size_t Stream::Read(void* buf, size_t size) {
  if (size == 0) return 0;
  if (!StartReading()) return 0;
  unsigned char* out = static_cast<unsigned char*>(buf);
  return text_ ? ReadText(out, size) : ReadBinary(out, size);
}

size_t Stream::ReadBinary(unsigned char* out, size_t size) {
  size_t done = std::min(size, limit_ - pos_);
  std::memcpy(out, buf_.data() + pos_, done);
  pos_ += done;
  if (size - done >= buf_.size()) {
    // A big read goes straight into the caller's memory.
    while (done < size) {
      long n = ReadHandle(handle_, out + done, size - done);
      if (n < 0) {
        SetError(errno);
        break;
      }
      if (n == 0) {
        eof_ = true;
        break;
      }
      done += static_cast<size_t>(n);
    }
    return done;
  }
  while (done < size) {
    if (pos_ == limit_ && !FillBuffer()) break;
    size_t n = std::min(size - done, limit_ - pos_);
    std::memcpy(out + done, buf_.data() + pos_, n);
    pos_ += n;
    done += n;
  }
  return done;
}

size_t Stream::ReadText(unsigned char* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    if (pos_ == limit_ && !FillBuffer()) break;
    unsigned char c = buf_[pos_];
    if (c == kCtrlZ) {
      eof_ = true;
      break;
    }
    if (c == '\r') {
      // A carriage return at the end of a block: read the next block behind
      // it to see whether a line feed follows.
      if (pos_ + 1 == limit_ && !FillBuffer()) {
        if (error_) break;
        ++pos_;  // the file ends in a lone carriage return
        out[done++] = '\r';
        continue;
      }
      if (buf_[pos_ + 1] == '\n') {
        pos_ += 2;
        out[done++] = '\n';
      } else {
        ++pos_;
        out[done++] = '\r';
      }
      continue;
    }
    // Plain bytes up to the next carriage return or 0x1A.
    const unsigned char* from = buf_.data() + pos_;
    size_t avail = std::min(limit_ - pos_, size - done);
    size_t run = 1;
    while (run < avail && from[run] != '\r' && from[run] != kCtrlZ) ++run;
    std::memcpy(out + done, from, run);
    pos_ += run;
    done += run;
  }
  return done;
}

size_t Stream::Write(const void* buf, size_t size) {
  if (size == 0) return 0;
  if (!StartWriting()) return 0;
  const unsigned char* in = static_cast<const unsigned char*>(buf);
  return text_ ? WriteText(in, size) : WriteBinary(in, size);
}

size_t Stream::WriteBinary(const unsigned char* in, size_t size) {
  if (size >= buf_.size()) {
    // A big write goes straight from the caller's memory.
    if (!FlushBuffer()) return 0;
    long n = WriteHandle(handle_, in, size);
    if (n == static_cast<long>(size)) {
      NoteWritten(size);
      return size;
    }
    write_error_ = n < 0 ? errno : ENOSPC;
    SetError(write_error_);
    return n < 0 ? 0 : static_cast<size_t>(n);
  }
  // Fill the buffer to the brim, so the file is written in whole blocks.
  size_t done = 0;
  if (pos_ + size > buf_.size()) {
    done = buf_.size() - pos_;
    std::memcpy(buf_.data() + pos_, in, done);
    pos_ = buf_.size();
    if (!FlushBuffer()) return 0;
  }
  std::memcpy(buf_.data() + pos_, in + done, size - done);
  pos_ += size - done;
  return size;
}

size_t Stream::WriteText(const unsigned char* in, size_t size) {
  size_t done = 0;
  while (done < size) {
    if (buf_.size() - pos_ < 2 && !FlushBuffer()) break;
    if (in[done] == '\n') {
      buf_[pos_++] = '\r';
      buf_[pos_++] = '\n';
      ++done;
      continue;
    }
    size_t n = std::min(buf_.size() - pos_, size - done);
    const void* nl = std::memchr(in + done, '\n', n);
    if (nl) n = static_cast<size_t>(static_cast<const unsigned char*>(nl) - (in + done));
    std::memcpy(buf_.data() + pos_, in + done, n);
    pos_ += n;
    done += n;
  }
  return done;
}

int Stream::Printf(const char* format, ...) {
  char small[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    SetError(EINVAL);
    return -1;
  }
  std::string large;
  const char* text = small;
  if (static_cast<size_t>(n) >= sizeof small) {
    large.resize(static_cast<size_t>(n) + 1);
    va_start(args, format);
    std::vsnprintf(large.data(), large.size(), format, args);
    va_end(args);
    text = large.data();
  }
  size_t size = static_cast<size_t>(n);
  return Write(text, size) == size ? n : -1;
}

int Stream::GetChar() {
  if (!writing_ && !text_ && pos_ < limit_ && handle_ >= 0 && readable_) return buf_[pos_++];
  unsigned char c;
  return Read(&c, 1) == 1 ? c : -1;
}

char* Stream::GetLine(char* buf, int size) {
  if (buf == nullptr || size <= 0) return nullptr;
  bool had_error = error_;
  int n = 0;
  while (n < size - 1) {
    int c = GetChar();
    if (c < 0) break;
    buf[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buf[n] = '\0';
  if (error_ && !had_error) return nullptr;
  if (n == 0 && size > 1) return nullptr;
  return buf;
}

int Stream::Seek(int64_t offset, int whence) {
  if (handle_ < 0) {
    SetError(EBADF);
    return -1;
  }
  if (whence == SEEK_CUR) {
    int64_t here = Tell();
    if (here < 0) return -1;
    offset += here;
    whence = SEEK_SET;
  }
  if (writing_ && !FlushBuffer()) return -1;
  writing_ = false;
  pos_ = limit_ = 0;
  if (SeekHandle(handle_, offset, whence) < 0) return -1;
  eof_ = false;
  return 0;
}

int64_t Stream::Tell() {
  if (handle_ < 0) {
    errno = EBADF;
    return -1;
  }
  int64_t at = SeekHandle(handle_, 0, SEEK_CUR);
  if (at < 0) return -1;
  return writing_ ? at + static_cast<int64_t>(pos_) : at - static_cast<int64_t>(limit_ - pos_);
}

int Stream::Flush() {
  if (handle_ < 0) {
    errno = EBADF;
    return -1;
  }
  if (writing_ && !FlushBuffer()) return -1;
  return 0;
}

int Stream::Sync() {
  if (Flush() != 0) return -1;
  if (SyncHandle(handle_) != 0) {
    write_error_ = errno;
    SetError(write_error_);
    return -1;
  }
  return 0;
}

int Stream::Close() {
  if (handle_ < 0) {
    errno = EBADF;
    return -1;
  }
  int rc = 0;
  int error = 0;
  if (writing_ && !FlushBuffer()) {
    rc = -1;
    error = errno;
  } else if (write_error_ != 0) {
    rc = -1;
    error = write_error_;
  }
  if (CloseHandle(handle_) != 0 && rc == 0) {
    rc = -1;
    error = errno;
  }
  handle_ = -1;
  writing_ = false;
  pos_ = limit_ = 0;
  if (rc != 0) errno = error;
  return rc;
}

int64_t Stream::Length() {
  if (handle_ < 0) {
    errno = EBADF;
    return -1;
  }
  int64_t length = HandleLength(handle_);
  if (length < 0) return -1;
  if (writing_ && pos_ > 0) {
    int64_t at = SeekHandle(handle_, 0, SEEK_CUR);
    if (at < 0) return -1;
    length = std::max(length, at + static_cast<int64_t>(pos_));
  }
  return length;
}

}  // namespace dos
