// Thin file layer of the page-file and PCX modules, in the DOS manner:
// handles are positive, 0 means failure, and PHERR holds the DOS error code
// of the last call that failed (0 after a call that succeeded).
#ifndef FAXGATE_FLIPSET_PHIO_H_
#define FAXGATE_FLIPSET_PHIO_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace flipset {

// DOS error codes PHERR can hold.
inline constexpr int kDosInvalidFunction = 0x01;
inline constexpr int kDosFileNotFound = 0x02;
inline constexpr int kDosPathNotFound = 0x03;
inline constexpr int kDosTooManyOpenFiles = 0x04;
inline constexpr int kDosAccessDenied = 0x05;
inline constexpr int kDosInvalidHandle = 0x06;
inline constexpr int kDosNotEnoughMemory = 0x08;
inline constexpr int kDosInvalidAccess = 0x0C;
inline constexpr int kDosSeekError = 0x19;
inline constexpr int kDosGeneralFailure = 0x1F;
inline constexpr int kDosDiskFull = 0x27;

extern int PHERR;

// Access modes of phopen.
inline constexpr int kPhRead = 0;
inline constexpr int kPhReadWrite = 2;

// Opens an existing file (mode 0 read, 1 write, 2 read and write); the
// handle, or 0.
[[nodiscard]] int phopen(std::string_view name, int mode);
// Creates or empties a file; attribute 0 is a normal file (other DOS
// attributes are accepted and not kept). The handle, or 0.
[[nodiscard]] int phcreat(std::string_view name, int attribute);
// Bytes transferred; 0 on failure (PHERR set) or at the end of the file.
[[nodiscard]] size_t phread(int handle, void* buffer, size_t count);
// Bytes written; fewer than count on a full disk, 0 on failure.
[[nodiscard]] size_t phwrite(int handle, const void* buffer, size_t count);
// Moves the file position (origin 0 start, 1 current, 2 end); the new
// position, or -1.
[[nodiscard]] int32_t phseek(int handle, int32_t offset, int origin);
// 0, or -1.
[[nodiscard]] int phclose(int handle);

// The fixed-size header and buffered lines of the page-file and PCX modules.

// Opens an existing file (mode as phopen) and reads its header: the handle,
// or 0 (the file closed) when it cannot be opened or is shorter.
[[nodiscard]] int phopenhead(std::string_view name, int mode, std::span<unsigned char> head);
// Creates a file and writes its header: the handle, or 0 (the file closed)
// when it cannot be created or the header does not all reach it.
[[nodiscard]] int phcreathead(std::string_view name, std::span<const unsigned char> head);

// Moves the *pending bytes at *next to the buffer's start (*next then
// points there) and reads into the rest: the bytes read, 0 at the end of the
// file or with no room, -1 on an error. With at_end given, a read that finds
// the end sets it, and once it is set the file is not asked again.
[[nodiscard]] long phrefill(int handle, std::span<unsigned char> buffer, unsigned char** next, int* pending,
              bool* at_end = nullptr);
// Writes the *pending bytes at the buffer's start and sets *pending to 0:
// false when they did not all reach the file.
[[nodiscard]] bool phflush(int handle, const unsigned char* buffer, int* pending);

// Appends count bytes to a file made in memory: false (the sink unchanged)
// when it cannot grow.
[[nodiscard]] bool ph_sinkappend(std::vector<unsigned char>* sink, const unsigned char* bytes, size_t count);

// Starts a file made in memory with its header: false when it cannot grow.
[[nodiscard]] inline bool ph_sinkstart(std::vector<unsigned char>* sink, std::span<const unsigned char> head) {
  sink->clear();
  return ph_sinkappend(sink, head.data(), head.size());
}

// Makes a page-file or PCX record read the data after its header from a
// file held whole in memory: the data is the record's buffer, filled once
// and for all (a record that reads never writes into its buffer). The
// caller has checked that the data fits an int.
template <class Record>
void ph_readmemory(Record* f, std::span<const unsigned char> file, size_t head_size) {
  f->wbuffer = const_cast<unsigned char*>(file.data()) + head_size;
  f->wbufsize = static_cast<int>(file.size() - head_size);
  f->_wbptr = f->wbuffer;
  f->_wbytes = f->wbufsize;
  f->_memory = true;
}

// Writes the pending bytes of a page-file or PCX record to its file or its
// sink: false (and no more writing) when they did not all get there.
template <class Record>
[[nodiscard]] bool ph_flushrecord(Record* f) {
  if (!f->_writing) return !f->_failed;
  if (f->_sink) {
    if (!ph_sinkappend(f->_sink, f->wbuffer, static_cast<size_t>(f->_wbytes))) f->_failed = true;
    f->_wbytes = 0;
  } else if (!phflush(f->filehdl, f->wbuffer, &f->_wbytes)) {
    f->_failed = true;
  }
  return !f->_failed;
}

}  // namespace flipset

#endif  // FAXGATE_FLIPSET_PHIO_H_
