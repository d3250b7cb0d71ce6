// PCX file reader and writer.
//
// Reading refills the buffer (unconsumed bytes moved to its start) when
// fewer than one worst-case line are buffered, and again whenever a line's
// data runs out before the line is complete, so no header value ties the
// line size to the buffer size. A 1-bit page is decoded straight into the
// rows; a page of more bits into a line of pixel values first, each pixel
// then black or white by its luminance (thresholded at half, not dithered:
// a fax of a black-and-white source keeps exactly its pixels, and grey
// becomes black where it is darker than half).
#include "flipset/pcx_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "flipset/pcx_codec.h"
#include "flipset/phio.h"

namespace flipset {

namespace {

// Moves the undecoded bytes to the buffer's start and reads into the rest:
// the bytes read, 0 at the end of the file or with no room, -1 on an error.
// Once a read has found the end, the file is not asked again: the last
// lines of a file would otherwise each cost a read that gives nothing.
long pcx_fill(pcxfile* f) {
  if (f->_memory) return 0;  // everything is there already
  long r = phrefill(f->filehdl,
                    std::span<unsigned char>(f->wbuffer, static_cast<size_t>(f->wbufsize)),
                    &f->_wbptr, &f->_wbytes, &f->_eof);
  if (r > 0 && f->_unread >= 0) {  // the palette after the data is no line
    if (r > f->_unread) {
      f->_wbytes -= static_cast<int>(r - f->_unread);
      r = static_cast<long>(f->_unread);
      f->_eof = true;
    }
    f->_unread -= r;
  }
  return r;
}

// Whitens the pixels from `width` to the end of the row.
void pcx_clip(std::span<unsigned char> row, int width) {
  if (width <= 0 || static_cast<size_t>(width) >= row.size() * 8) return;
  size_t byte = static_cast<size_t>(width) / 8;
  int bits = width % 8;
  if (bits) row[byte++] &= static_cast<unsigned char>(0xFF << (8 - bits));
  std::memset(row.data() + byte, 0, row.size() - byte);
}

void pcx_setsizes(pcxfile* f) {
  long long line = static_cast<long long>(f->header.planes) * std::max<int>(f->header.linelen, 0);
  f->_minbytes = line * 2 + 10;
  f->xsize = PcxWidth(f->header);
  f->ysize = PcxHeight(f->header);
}

// The header of a file to be created: 1 bit, 1 plane, the caller's window,
// no lines yet.
pcxfhead pcx_newhead(const pcxfhead& caller) {
  pcxfhead hd = caller;
  hd.manuid = kPcxManufacturer;
  hd.version = kPcxVersion;
  hd.encoding = kPcxRunLength;
  hd.pixbits = 1;
  hd.planes = 1;
  hd.linelen = static_cast<int16_t>((hd.winmaxx - hd.winminx + 16) / 16 * 2);
  hd.winmaxy = static_cast<int16_t>(hd.winminy - 1);
  return hd;
}

// The black pixel values of an indexed page from its palette: the header's
// for 2 and 4 bits, the one after the image data (`tail`, the file's last
// bytes; empty when the file is too short) for 8 bits. A missing palette
// (no marker, or a header palette of nothing but 0) makes the values grey
// levels, 0 black to the highest white. True when the palette after the
// image data was taken.
bool pcx_setpalette(pcxfile* f, std::span<const unsigned char> tail) {
  const int values = 1 << f->header.pixbits;
  const unsigned char* colours = nullptr;
  const bool from_tail =
      f->header.pixbits == 8 && tail.size() == kPcxTailPaletteSize && tail[0] == kPcxPaletteMark;
  if (from_tail) {
    colours = tail.data() + 1;
  } else if (f->header.pixbits != 8 &&
             std::any_of(f->header.palette.begin(), f->header.palette.end(),
                         [](unsigned char c) { return c != 0; })) {
    colours = f->header.palette.data();
  }
  for (int v = 0; v < values; ++v) {
    const unsigned char* c = colours ? colours + 3 * v : nullptr;
    const unsigned grey = static_cast<unsigned>(v * 255 / (values - 1));
    f->_black[static_cast<size_t>(v)] =
        c ? PcxColourIsBlack(c[0], c[1], c[2]) : PcxColourIsBlack(grey, grey, grey);
  }
  return from_tail;
}

// The kind of a page opened for reading, with what reading it needs. True
// when the image data ends before the palette at the end of the file.
bool pcx_setkind(pcxfile* f, std::span<const unsigned char> tail) {
  f->_kind = PcxKindOf(f->header);
  f->_line.clear();
  if (f->_kind == PcxKind::kRgb || f->_kind == PcxKind::kIndexed)
    f->_line.resize(static_cast<size_t>(f->header.planes) *
                    static_cast<size_t>(std::max<int>(f->header.linelen, 0)));
  return f->_kind == PcxKind::kIndexed && pcx_setpalette(f, tail);
}

// Reads the last kPcxTailPaletteSize bytes of an open file, where an 8-bit
// page keeps its palette, and goes back to the image data: false when the
// position cannot be restored. *tail is left empty when there is no such
// palette to read; *data_size is the image data before it.
bool pcx_readtail(int h, std::array<unsigned char, kPcxTailPaletteSize>* bytes,
                  std::span<const unsigned char>* tail, long long* data_size) {
  *tail = {};
  const int32_t end = phseek(h, 0, 2);
  if (end >= static_cast<int32_t>(kPcxHeadSize + kPcxTailPaletteSize) &&
      phseek(h, end - static_cast<int32_t>(kPcxTailPaletteSize), 0) >= 0 &&
      phread(h, bytes->data(), bytes->size()) == bytes->size()) {
    *tail = *bytes;
    *data_size = end - static_cast<long long>(kPcxHeadSize + kPcxTailPaletteSize);
  }
  return phseek(h, static_cast<int32_t>(kPcxHeadSize), 0) == static_cast<int32_t>(kPcxHeadSize);
}

// Makes the pixel values of the decoded line one bit a pixel in the row:
// black where the colour is darker than half. Pixels past the header's
// width, or past what the line holds, are white.
void pcx_tobits(const pcxfile* f, std::span<unsigned char> row) {
  std::memset(row.data(), 0, row.size());
  const int bits = f->header.pixbits;
  const long long linelen = f->header.linelen;
  const long long width = std::min({static_cast<long long>(f->xsize),
                                    static_cast<long long>(row.size()) * 8, linelen * 8 / bits});
  const unsigned char* line = f->_line.data();
  if (f->_kind == PcxKind::kRgb) {
    const unsigned char* green = line + linelen;
    const unsigned char* blue = green + linelen;
    for (long long x = 0; x < width; ++x)
      if (PcxColourIsBlack(line[x], green[x], blue[x])) row[x >> 3] |= 0x80 >> (x & 7);
    return;
  }
  const unsigned mask = (1u << bits) - 1;
  for (long long x = 0; x < width; ++x) {
    const long long bit = x * bits;
    const unsigned v = (line[bit >> 3] >> (8 - bits - (bit & 7))) & mask;
    if (f->_black[v]) row[x >> 3] |= 0x80 >> (x & 7);
  }
}

// Decodes one line into `out` (planes of linelen bytes, merged; file bytes
// as they are when white_is_zero) through the buffer, reading on where the
// line's data runs out. False after a read error; at the end of the data
// the line holds what it gave and the page has ended. *refilled when the
// buffer was read into on the way.
bool pcx_decodeline(pcxfile* f, std::span<unsigned char> out, int planes, int linelen,
                    bool white_is_zero, bool* refilled) {
  PcxLineDecoder d;
  PcxStartLine(&d, out, planes, linelen, white_is_zero);
  *refilled = false;
  while (true) {
    size_t used = PcxDecodeSome(&d, std::span<const unsigned char>(f->_wbptr, f->_wbytes));
    f->_wbptr += used;
    f->_wbytes -= static_cast<int>(used);
    if (PcxLineDone(d)) return true;
    *refilled = true;
    long r = pcx_fill(f);
    if (r <= 0) {  // cut short: the line holds what its data gave
      f->_ended = true;
      return r == 0;
    }
  }
}

// The record's state once its file is open.
void pcx_start(pcxfile* f, int handle, int mode) {
  f->filehdl = handle;
  f->_rdwrmode = mode;
  f->lineno = 0;
  pcx_setsizes(f);
  f->_whitezero = mode != kPcxCreate && PcxWhiteIsZero(f->header);
  f->_wbptr = f->wbuffer;
  f->_wbytes = 0;
  f->_ended = f->_eof = f->_failed = f->_reading = f->_writing = false;
  f->_memory = false;
  f->_sink = nullptr;
  f->_kind = PcxKind::kNone;
  f->_unread = -1;
}

}  // namespace

pcxfile* OpenPCXFile(pcxfile* f, std::string_view name, int mode) {
  if (!f) return nullptr;
  std::array<unsigned char, kPcxHeadSize> bytes{};
  std::array<unsigned char, kPcxTailPaletteSize> tail_bytes;
  std::span<const unsigned char> tail;
  long long data_size = -1;
  int h = 0;
  if (mode == kPcxRead || mode == kPcxReadWrite) {
    h = phopenhead(name, mode, bytes);
    if (!h) return nullptr;
    f->header = DecodePcxHead(bytes.data());
    const bool tail_palette = PcxKindOf(f->header) == PcxKind::kIndexed && f->header.pixbits == 8;
    if (f->header.encoding != kPcxRunLength ||
        (tail_palette && !pcx_readtail(h, &tail_bytes, &tail, &data_size))) {
      (void)phclose(h);
      return nullptr;
    }
  } else if (mode == kPcxCreate) {
    const pcxfhead hd = pcx_newhead(f->header);
    EncodePcxHead(hd, bytes.data());
    h = phcreathead(name, bytes);
    if (!h) return nullptr;
    f->header = hd;
  } else {
    return nullptr;
  }
  pcx_start(f, h, mode);
  if (mode != kPcxCreate && pcx_setkind(f, tail)) f->_unread = data_size;
  return f;
}

pcxfile* OpenPCXMemory(pcxfile* f, std::span<const unsigned char> file) {
  if (!f || file.size() < kPcxHeadSize || file.size() - kPcxHeadSize > INT32_MAX) return nullptr;
  f->header = DecodePcxHead(file.data());
  if (f->header.encoding != kPcxRunLength) return nullptr;
  pcx_start(f, 0, kPcxRead);
  const bool has_tail = file.size() >= kPcxHeadSize + kPcxTailPaletteSize;
  const bool before_tail =
      pcx_setkind(f, has_tail ? file.last(kPcxTailPaletteSize) : std::span<const unsigned char>());
  ph_readmemory(f, before_tail ? file.first(file.size() - kPcxTailPaletteSize) : file,
                kPcxHeadSize);
  f->_eof = true;
  return f;
}

pcxfile* OpenPCXSink(pcxfile* f, std::vector<unsigned char>* sink) {
  if (!f || !sink) return nullptr;
  const pcxfhead hd = pcx_newhead(f->header);
  std::array<unsigned char, kPcxHeadSize> bytes;
  EncodePcxHead(hd, bytes.data());
  if (!ph_sinkstart(sink, bytes)) return nullptr;
  f->header = hd;
  pcx_start(f, 0, kPcxCreate);
  f->_sink = sink;
  return f;
}

int ReadPCXLines(pcxfile* f, const pixmap& pm) {
  if (!f || !f->wbuffer || f->wbufsize <= 0 || f->_ended || f->_writing) return 0;
  const int planes = f->header.planes;
  const int linelen = f->header.linelen;
  if (planes <= 0 || linelen <= 0) return 0;  // no line holds any data
  if (f->_kind == PcxKind::kNone) return 0;
  const bool bilevel = f->_kind == PcxKind::kBilevel;
  const int rows = pm.RowsThatFit();
  f->_reading = true;
  const long long refill = std::min<long long>(f->_minbytes, f->wbufsize);
  // The codes of the row before, while they are still in the buffer: a
  // line coded with the same bytes is the same row (a line's decoding
  // depends on its bytes alone), copied instead of decoded. Rendered text
  // repeats most of its rows.
  const unsigned char* prev = nullptr;
  int prevlen = 0;
  int count = 0;
  while (count < rows) {
    if (f->_wbytes < refill) {
      prev = nullptr;  // a refill moves the bytes
      if (pcx_fill(f) < 0) {
        f->_ended = true;
        break;
      }
    }
    if (f->_wbytes == 0) {  // no more image data
      f->_ended = true;
      break;
    }
    std::span<unsigned char> row = pm.Row(count);
    const unsigned char* start = f->_wbptr;
    if (prev && f->_wbytes >= prevlen &&
        std::memcmp(start, prev, static_cast<size_t>(prevlen)) == 0) {
      std::memcpy(row.data(), pm.Row(count - 1).data(), row.size());
      prev = start;
      f->_wbptr += prevlen;
      f->_wbytes -= prevlen;
      ++count;
      continue;
    }
    bool refilled = false;
    // A page of more bits: the line's planes one after the other, as
    // pixel values.
    const bool complete =
        bilevel ? pcx_decodeline(f, row, planes, linelen, f->_whitezero, &refilled)
                : pcx_decodeline(f, f->_line, 1, planes * linelen, true, &refilled);
    if (!complete) break;
    if (bilevel) {
      pcx_clip(row, f->xsize);
    } else {
      pcx_tobits(f, row);
    }
    prev = refilled ? nullptr : start;
    prevlen = static_cast<int>(f->_wbptr - start);
    ++count;
  }
  return count;
}

int WritePCXLines(pcxfile* f, const pixmap& pm) { return WritePCXLineCopies(f, pm, 1); }

int WritePCXLineCopies(pcxfile* f, const pixmap& pm, int copies) {
  if (!f || f->_rdwrmode == kPcxRead || f->_failed || f->_reading || copies < 1) return 0;
  if (pm.bitsperpixel != f->header.pixbits) return 0;
  const int linelen = f->header.linelen;
  if (linelen <= 0 || pm.widthbytes < linelen) return 0;
  const size_t need = PcxCodesBound(static_cast<size_t>(linelen));
  if (!f->wbuffer || static_cast<size_t>(f->wbufsize) < need) return 0;
  const int rows = pm.RowsThatFit();
  f->_writing = true;
  // The codes of the row before, while they are still in the buffer: a
  // row equal to it is coded the same.
  const unsigned char* prev = nullptr;
  size_t prevlen = 0;
  for (int k = 0; k < rows; ++k) {
    // The row's codes in the buffer once encoded; further copies repeat
    // them (after a flush they are encoded again).
    const unsigned char* coded = nullptr;
    size_t n = 0;
    if (prev &&
        std::memcmp(pm.Row(k).data(), pm.Row(k - 1).data(), static_cast<size_t>(linelen)) == 0) {
      coded = prev;
      n = prevlen;
    }
    for (int c = 0; c < copies; ++c) {
      const size_t want = coded ? n : need;
      if (static_cast<size_t>(f->wbufsize - f->_wbytes) < want) {
        if (!ph_flushrecord(f)) return k;
        coded = nullptr;
      }
      unsigned char* at = f->wbuffer + f->_wbytes;
      if (coded) {
        std::memcpy(at, coded, n);  // the codes end where this copy starts
      } else {
        n = BMap2Pcx(std::span<unsigned char>(at, need),
                     pm.Row(k).first(static_cast<size_t>(linelen)));
        coded = at;
      }
      f->_wbytes += static_cast<int>(n);
      f->header.winmaxy = static_cast<int16_t>(f->header.winmaxy + 1);
      ++f->lineno;
    }
    prev = coded;
    prevlen = n;
  }
  return rows;
}

int UpdPCXHeader(pcxfile* f) {
  if (!f || f->_rdwrmode == kPcxRead || (!f->filehdl && !f->_sink)) return 1;
  if (!ph_flushrecord(f)) return 1;
  if (f->_sink) {
    EncodePcxHead(f->header, f->_sink->data());
    return 0;
  }
  int32_t pos = phseek(f->filehdl, 0, 1);
  if (pos < 0 || phseek(f->filehdl, 0, 0) != 0) return 1;
  std::array<unsigned char, kPcxHeadSize> bytes;
  EncodePcxHead(f->header, bytes.data());
  int rc = phwrite(f->filehdl, bytes.data(), bytes.size()) == bytes.size() ? 0 : 1;
  if (phseek(f->filehdl, pos, 0) != pos) rc = 1;
  return rc;
}

int ClosePCXFile(pcxfile* f) {
  if (!f || (!f->filehdl && !f->_memory && !f->_sink)) return -1;
  int rc = 0;
  if (f->_rdwrmode != kPcxRead && UpdPCXHeader(f) != 0) rc = -1;
  if (f->filehdl && phclose(f->filehdl) != 0) rc = -1;
  f->filehdl = 0;
  f->_memory = false;
  f->_sink = nullptr;
  return rc;
}

}  // namespace flipset
