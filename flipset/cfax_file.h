// CFAX page files: open or create, read or write lines, close.
//
// The caller zero-fills a cfxfile, gives it an I/O buffer (wbuffer,
// wbufsize) and, for a file to be created, the header's resolution, then
// calls OpenCFXFile. A record either reads lines or writes them. Written
// lines collect in the buffer and go to the file in large writes; the file
// holds the same bytes as if every line had been written at once.
#ifndef FAXGATE_FLIPSET_CFAX_FILE_H_
#define FAXGATE_FLIPSET_CFAX_FILE_H_

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "flipset/cfax_codec.h"
#include "flipset/cfax_format.h"
#include "flipset/pixmap.h"

namespace flipset {

// Open modes.
inline constexpr int kCfxRead = 0;
inline constexpr int kCfxReadWrite = 2;
inline constexpr int kCfxCreate = 256;

// Smallest buffer WriteCFXLines works with: one line's marker and codes.
inline constexpr int kCfxMinWriteBuffer = 1 + static_cast<int>(CfaxCodesBound(kFaxLineBytes));

struct cfxfile {
  cfxfhead header;
  int filehdl = 0;
  int lines = 0;      // 0 at open; not maintained
  int xsize = 0;      // 1728 at open
  int ysize = 0;      // 0 at open; not maintained
  unsigned char* wbuffer = nullptr;
  int wbufsize = 0;
  unsigned char* _wbptr = nullptr;  // reading: first unconsumed byte
  int _wbytes = 0;                  // reading: unconsumed bytes; writing: pending bytes
  int _rdwrmode = 0;
  bool _started = false;  // the opening 0x69 has been stepped over
  bool _ended = false;    // the page has ended; nothing more is read
  bool _failed = false;   // a write failed; nothing more is written
  bool _writing = false;  // lines were written: the buffer holds output, not read-ahead
  bool _memory = false;   // reading a file held whole in memory
  unsigned _refills = 0;  // buffer refills so far (each moves the unconsumed bytes)
  std::vector<unsigned char>* _sink = nullptr;  // writing: the file is made in memory
};

// Opens (mode 0 or 2) or creates (mode 256) a page file; the record, or
// nullptr with the file closed. A file opened for reading must have a full
// header with the page-file id. Creating stores the id and a resolution of
// 2 when the record's resolution is non-zero.
[[nodiscard]] cfxfile* OpenCFXFile(cfxfile* f, std::string_view name, int mode);

// Opens a page file held whole in memory for reading, as OpenCFXFile in
// mode 0 would open it: the record, or nullptr. The bytes stay the
// caller's (they are only read) and must outlive the record; no buffer is
// needed.
[[nodiscard]] cfxfile* OpenCFXMemory(cfxfile* f, std::span<const unsigned char> file);

// Creates a page file in memory, as OpenCFXFile in mode 256 would create
// it on disk: *sink is emptied and receives the header, every block of
// lines and at close the end mark; the record needs its buffer as for a
// file. A sink that cannot grow counts as a failed write.
[[nodiscard]] cfxfile* OpenCFXSink(cfxfile* f, std::vector<unsigned char>* sink);

// Decodes the page's next lines into the pixmap's rows, each as a
// 1728-pixel row, and returns how many; fewer than the pixmap's height
// means the page has ended (end mark, end of file, read error, or a line
// longer than the buffer); a record that has written lines reads none. Bad
// codes never reach outside a row: the part of a line that its codes do not
// reach is white.
[[nodiscard]] int ReadCFXLines(cfxfile* f, const pixmap& pm);

// Encodes the pixmap's rows as lines (a row narrower than 1728 pixels is
// padded white) and returns how many were taken; fewer than the height
// means a write failed. A record that has read lines writes none.
[[nodiscard]] int WriteCFXLines(cfxfile* f, const pixmap& pm);

// Writes the pending lines and, for a file opened for writing, the end mark
// (bytes read ahead are never written back), then closes: 0, or -1 when
// the data did not all reach the file.
[[nodiscard]] int CloseCFXFile(cfxfile* f);

}  // namespace flipset

#endif  // FAXGATE_FLIPSET_CFAX_FILE_H_
