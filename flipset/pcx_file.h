// PCX image files: open or create, read or write lines, rewrite the
// header, close.
//
// The caller zero-fills a pcxfile and gives it an I/O buffer (wbuffer,
// wbufsize); for a file to be created it also sets the header's winminx,
// winmaxx, horires and vertres. A record either reads lines or writes them.
// Written lines collect in the buffer and go to the file in large writes;
// the file holds the same bytes as if every line had been written at once.
#ifndef FAXGATE_FLIPSET_PCX_FILE_H_
#define FAXGATE_FLIPSET_PCX_FILE_H_

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "flipset/pcx_format.h"
#include "flipset/pixmap.h"

namespace flipset {

// Open modes.
inline constexpr int kPcxRead = 0;
inline constexpr int kPcxReadWrite = 2;
inline constexpr int kPcxCreate = 256;

struct pcxfile {
  pcxfhead header;
  int filehdl = 0;
  int lineno = 0;  // lines written so far
  int xsize = 0;   // winmaxx - winminx + 1
  int ysize = 0;   // winmaxy - winminy + 1
  unsigned char* wbuffer = nullptr;
  int wbufsize = 0;
  unsigned char* _wbptr = nullptr;  // reading: first byte not yet decoded
  int _wbytes = 0;                  // reading: bytes not yet decoded; writing: pending bytes
  long long _minbytes = 0;          // planes x linelen x 2 + 10: one line at its worst
  int _rdwrmode = 0;
  bool _whitezero = false;  // the palette makes bit 0 white
  bool _ended = false;      // the image data has run out
  bool _eof = false;        // a read found the end of the file: no more reads
  bool _failed = false;     // a write failed; nothing more is written
  bool _reading = false;    // lines were read: the buffer holds read-ahead
  bool _writing = false;    // lines were written: the buffer holds output
  bool _memory = false;     // reading a file held whole in memory
  std::vector<unsigned char>* _sink = nullptr;  // writing: the file is made in memory
  // Reading a page of more than one bit (PcxKind kIndexed, kRgb): each line
  // is decoded into _line (planes x linelen pixel values), then made one
  // bit a pixel; _black tells the black pixel values of an indexed page.
  PcxKind _kind = PcxKind::kNone;
  std::array<unsigned char, 256> _black{};
  std::vector<unsigned char> _line;
  // Bytes of image data not yet read into the buffer when a palette after
  // it ends the data before the file does; -1: the data runs to the end.
  long long _unread = -1;
};

// Opens (mode 0 or 2) or creates (mode 256) a PCX file; the record, or
// nullptr with the file closed. A file read must have a full header with
// run-length encoding. Creating fills in a 1-bit, 1-plane header for the
// caller's window, with no lines yet. Any buffer size works for reading:
// a line is decoded across buffer refills.
[[nodiscard]] pcxfile* OpenPCXFile(pcxfile* f, std::string_view name, int mode);

// Opens a PCX file held whole in memory for reading, as OpenPCXFile in mode
// 0 would open it: the record, or nullptr. The bytes stay the caller's
// (they are only read) and must outlive the record; no buffer is needed.
[[nodiscard]] pcxfile* OpenPCXMemory(pcxfile* f, std::span<const unsigned char> file);

// Creates a PCX file in memory, as OpenPCXFile in mode 256 would create it
// on disk: *sink is emptied and receives the header, then every block of
// lines; the record needs its buffer as for a file. A sink that cannot grow
// counts as a failed write.
[[nodiscard]] pcxfile* OpenPCXSink(pcxfile* f, std::vector<unsigned char>* sink);

// Decodes up to the pixmap's height lines into its rows and returns how
// many; fewer means the image data has run out (or could not be read).
// Each row is cleared white, then filled from the line's planes: for a
// 1-bit page merged (black where any plane is black), a plane's bytes
// beyond the row dropped; for a page of more bits (PcxKindOf) each pixel is
// black when its colour's luminance is below half, without dithering. The
// pixels beyond the header's width are white. A line cut short by the end
// of the file is decoded as far as its data goes. A record that has
// written lines reads none, and so does one of a kind no writer makes.
// The rows are always one bit a pixel, whatever the page's kind.
[[nodiscard]] int ReadPCXLines(pcxfile* f, const pixmap& pm);

// Encodes the pixmap's rows (linelen bytes each) and returns how many were
// taken; fewer than the height means a write failed. Writes nothing and
// returns 0 when the pixmap's bits per pixel differ from the header's, or
// its rows are narrower than linelen, or the record has read lines. Each
// row adds 1 to winmaxy.
[[nodiscard]] int WritePCXLines(pcxfile* f, const pixmap& pm);

// As WritePCXLines, with each row written `copies` times in a row (each
// copy a line of its own): the file holds the same bytes as when every
// copy is written with WritePCXLines, but a row is encoded only once.
// Returns the count of rows whose copies were all taken; 0 for copies < 1.
[[nodiscard]] int WritePCXLineCopies(pcxfile* f, const pixmap& pm, int copies);

// Writes the pending lines (bytes read ahead are never written back), then
// rewrites the header at the start of the file, keeping the file position:
// 0, or 1 for a file opened for reading or when the writes fall short.
[[nodiscard]] int UpdPCXHeader(pcxfile* f);

// For a file opened for writing, UpdPCXHeader; then closes. 0, or -1 when
// the data or the header did not all reach the file.
[[nodiscard]] int ClosePCXFile(pcxfile* f);

}  // namespace flipset

#endif  // FAXGATE_FLIPSET_PCX_FILE_H_
