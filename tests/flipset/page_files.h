// Page files for the converter's tests: PCX pages, DCX files and CFAX page
// files built in memory, and readers that give back a page's pixels.
//
// Rows are pixmap rows: (width + 7) / 8 bytes, bit 1 = black, leftmost
// pixel in the top bit.
#ifndef FAXGATE_TESTS_FLIPSET_PAGE_FILES_H_
#define FAXGATE_TESTS_FLIPSET_PAGE_FILES_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench/fax_page_generator.h"
#include "dos/endian.h"
#include "flipset/cfax_codec.h"
#include "flipset/cfax_file.h"
#include "flipset/cfax_format.h"
#include "flipset/dcx_format.h"
#include "flipset/pcx_codec.h"
#include "flipset/pcx_file.h"
#include "flipset/pcx_format.h"
#include "flipset/pixmap.h"

namespace flipset::testfiles {

using Row = std::vector<unsigned char>;
using Rows = std::vector<Row>;

// The bytes in hex, for messages that show codes.
inline std::string Hex(const std::vector<unsigned char>& bytes) {
  std::string s;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    s += buf;
  }
  return s;
}

// A zero-filled CFAX or PCX record that works through the buffer.
template <class File>
File RecordOver(std::span<unsigned char> buffer) {
  File f{};
  f.wbuffer = buffer.data();
  f.wbufsize = static_cast<int>(buffer.size());
  return f;
}

struct PcxLayout {
  int width = kFaxLinePixels;
  int pixbits = 1;
  int planes = 1;
  int linelen = 0;  // 0: the even byte count the width needs
  int encoding = 1;
  bool white_is_zero = false;  // palette white at 0, black at 1, bit 0 white
  int header_lines = -1;       // the line count in the header; -1: the rows'
};

inline int RowBytesFor(int width) { return (width + 7) / 8; }

// A PCX file holding the rows (each plane holds the same bits).
inline std::string PcxPage(const Rows& rows, const PcxLayout& layout = {}) {
  pcxfhead h;
  h.manuid = kPcxManufacturer;
  h.version = 5;
  h.encoding = static_cast<uint8_t>(layout.encoding);
  h.pixbits = static_cast<uint8_t>(layout.pixbits);
  h.winminx = 0;
  h.winminy = 0;
  h.winmaxx = static_cast<int16_t>(layout.width - 1);
  const int lines = layout.header_lines >= 0 ? layout.header_lines : static_cast<int>(rows.size());
  h.winmaxy = static_cast<int16_t>(lines - 1);
  h.horires = 204;
  h.vertres = 196;
  h.planes = static_cast<uint8_t>(layout.planes);
  const int linelen = layout.linelen > 0 ? layout.linelen : (layout.width + 15) / 16 * 2;
  h.linelen = static_cast<int16_t>(linelen);
  if (layout.white_is_zero) {
    for (int i = 0; i < 3; ++i) h.palette[static_cast<size_t>(i)] = 0xFF;
  }
  std::string file(kPcxHeadSize, '\0');
  EncodePcxHead(h, reinterpret_cast<unsigned char*>(file.data()));
  Row plane(static_cast<size_t>(linelen));
  std::vector<unsigned char> codes(PcxCodesBound(plane.size()));
  for (const Row& row : rows) {
    std::fill(plane.begin(), plane.end(), 0);
    std::copy_n(row.begin(), std::min(row.size(), plane.size()), plane.begin());
    // BMap2Pcx writes bit 1 white; a page whose bit 0 is white is the inverse.
    if (layout.white_is_zero)
      for (unsigned char& b : plane) b = static_cast<unsigned char>(~b);
    for (int p = 0; p < layout.planes; ++p) {
      size_t n = BMap2Pcx(codes, plane);
      file.append(reinterpret_cast<const char*>(codes.data()), n);
    }
  }
  return file;
}

// A PCX page of more than one bit: every line holds `pattern` repeated
// across the width, pixel values of `pixbits` bits in one plane, or with 3
// planes colours 0xRRGGBB; each byte is coded with a count of 1.
struct ColourLayout {
  int pixbits = 8;
  int planes = 1;
  int width = kFaxLinePixels;
  int lines = 3;
  int linelen = 0;  // 0: the even byte count the width needs
  std::vector<uint32_t> pattern;
  std::array<unsigned char, 48> palette{};  // the header's
  std::string tail;                         // bytes after the image data
};

// Colours whose luminance is, in turn, below and above half: black, white,
// grey 127, grey 128, red, green, blue, yellow. A page of them in turn reads
// as 0xAA bytes.
inline const std::vector<uint32_t> kHalfColours = {0x000000, 0xFFFFFF, 0x7F7F7F, 0x808080,
                                                   0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};

// The header's 16-colour palette of the colours (0xRRGGBB) from entry 0 on.
inline std::array<unsigned char, 48> HeaderPalette(const std::vector<uint32_t>& colours) {
  std::array<unsigned char, 48> palette{};
  for (size_t i = 0; i < colours.size() && i < 16; ++i)
    for (int c = 0; c < 3; ++c)
      palette[3 * i + static_cast<size_t>(c)] = static_cast<unsigned char>(colours[i] >> (16 - 8 * c));
  return palette;
}

// The 256-colour palette after the image data, of the colours (0xRRGGBB)
// from entry 0 on, the rest black.
inline std::string TailPalette(const std::vector<uint32_t>& colours) {
  std::string tail(1 + 768, '\0');
  tail[0] = '\x0C';
  for (size_t i = 0; i < colours.size(); ++i)
    for (int c = 0; c < 3; ++c)
      tail[1 + 3 * i + static_cast<size_t>(c)] = static_cast<char>(colours[i] >> (16 - 8 * c));
  return tail;
}

inline std::string ColourPcx(const ColourLayout& layout) {
  pcxfhead h;
  h.manuid = kPcxManufacturer;
  h.version = 5;
  h.encoding = 1;
  h.pixbits = static_cast<uint8_t>(layout.pixbits);
  h.winmaxx = static_cast<int16_t>(layout.width - 1);
  h.winmaxy = static_cast<int16_t>(layout.lines - 1);
  h.horires = h.vertres = 200;
  h.planes = static_cast<uint8_t>(layout.planes);
  const int linelen =
      layout.linelen > 0 ? layout.linelen : (layout.width * layout.pixbits + 15) / 16 * 2;
  h.linelen = static_cast<int16_t>(linelen);
  h.palette = layout.palette;
  std::string file(kPcxHeadSize, '\0');
  EncodePcxHead(h, reinterpret_cast<unsigned char*>(file.data()));
  const size_t n = layout.pattern.size();
  for (int y = 0; y < layout.lines; ++y) {
    for (int p = 0; p < layout.planes; ++p) {
      std::vector<unsigned char> plane(static_cast<size_t>(linelen), 0);
      for (int x = 0; x < layout.width && n > 0; ++x) {
        const uint32_t v = layout.pattern[static_cast<size_t>(x) % n];
        if (layout.planes == 3) {
          plane[static_cast<size_t>(x)] = static_cast<unsigned char>(v >> (16 - 8 * p));
        } else {
          const int bit = x * layout.pixbits;
          plane[static_cast<size_t>(bit / 8)] |=
              static_cast<unsigned char>(v << (8 - layout.pixbits - bit % 8));
        }
      }
      for (unsigned char b : plane) {
        file += '\xC1';
        file += static_cast<char>(b);
      }
    }
  }
  return file + layout.tail;
}

// A DCX file of the pages: magic, table, pages one after the other.
inline std::string Dcx(const std::vector<std::string>& pages) {
  DcxTable table{};
  table[0] = kDcxMagic;
  uint32_t offset = kDcxHeadSize;
  for (size_t k = 0; k < pages.size() && k + 1 < table.size(); ++k) {
    table[k + 1] = offset;
    offset += static_cast<uint32_t>(pages[k].size());
  }
  std::array<unsigned char, kDcxHeadSize> head;
  EncodeDcxTable(table, head);
  std::string file(reinterpret_cast<const char*>(head.data()), head.size());
  for (const std::string& p : pages) file += p;
  return file;
}

// Reads table word i (0 = magic) of a DCX file's bytes.
inline uint32_t DcxWord(const std::string& file, size_t i) {
  if (file.size() < 4 * i + 4) return 0;
  return dos::DecodeU32(reinterpret_cast<const unsigned char*>(file.data()) + 4 * i);
}
// The pages a DCX file's table names: the entries before its first 0.
inline int DcxFilePages(const std::string& file) {
  int n = 0;
  while (n < kDcxTableEntries && DcxWord(file, static_cast<size_t>(n) + 1) != 0) ++n;
  return n;
}
inline void SetDcxWord(std::string* file, size_t i, uint32_t value) {
  dos::EncodeU32(reinterpret_cast<unsigned char*>(file->data()) + 4 * i, value);
}

// A CFAX page file of 216-byte rows.
inline std::string CfaxPage(const Rows& rows, uint8_t resolution) {
  cfxfhead h;
  h.fileid = kCfxFileId;
  h.resolution = resolution;
  std::string file(kCfxHeadSize, '\0');
  EncodeCfxHead(h, reinterpret_cast<unsigned char*>(file.data()));
  std::vector<unsigned char> codes(CfaxCodesBound(kFaxLineBytes));
  for (const Row& row : rows) {
    file += static_cast<char>(kCfaxMarker);
    size_t n = BMap2Cfax(codes, row);
    file.append(reinterpret_cast<const char*>(codes.data()), n);
  }
  file.append(6, static_cast<char>(kCfaxMarker));
  return file;
}

// The rows of a CFAX page file (216 bytes each) and its resolution byte;
// false when it cannot be opened as a page file.
inline bool ReadCfaxPage(std::string_view name, Rows* rows, uint8_t* resolution = nullptr) {
  rows->clear();
  std::vector<unsigned char> buffer(4096);
  cfxfile f = RecordOver<cfxfile>(buffer);
  if (!OpenCFXFile(&f, name, kCfxRead)) return false;
  if (resolution) *resolution = f.header.resolution;
  Row row(kFaxLineBytes);
  pixmap pm{kFaxLinePixels, 1, kFaxLineBytes, 1, 1, row};
  while (ReadCFXLines(&f, pm) == 1) rows->push_back(row);
  (void)CloseCFXFile(&f);
  return true;
}

// The rows of a PCX file as wide as its header says; false when it cannot
// be opened.
inline bool ReadPcxPage(std::string_view name, Rows* rows, pcxfhead* header = nullptr) {
  rows->clear();
  std::vector<unsigned char> buffer(4096);
  pcxfile f = RecordOver<pcxfile>(buffer);
  if (!OpenPCXFile(&f, name, kPcxRead)) return false;
  if (header) *header = f.header;
  Row row(static_cast<size_t>(RowBytes(1, std::max(f.xsize, 1))));
  pixmap pm{f.xsize, 1, static_cast<int>(row.size()), 1, 1, row};
  while (ReadPCXLines(&f, pm) == 1) rows->push_back(row);
  (void)ClosePCXFile(&f);
  return true;
}

// Rows of a text-like page, width pixels wide (cut from the 1728 the
// generator draws, or padded white).
inline Rows TextRows(int lines, int page, int width = kFaxLinePixels) {
  faxgate::bench::FaxPageGenerator gen(0x5eed);
  Rows rows;
  Row full(faxgate::bench::kPageRowBytes);
  // Short pages start at the page's first black line, so that they hold
  // text from their first line on.
  int top = 0;
  for (;; ++top) {
    gen.Row(page, top, full);
    if (std::any_of(full.begin(), full.end(), [](unsigned char b) { return b != 0; })) break;
  }
  for (int y = 0; y < lines; ++y) {
    gen.Row(page, top + y, full);
    Row row(static_cast<size_t>(RowBytesFor(width)), 0);
    std::copy_n(full.begin(), std::min(full.size(), row.size()), row.begin());
    if (width % 8) row.back() &= static_cast<unsigned char>(0xFF << (8 - width % 8));
    rows.push_back(row);
  }
  return rows;
}

// Rows of random pixels.
inline Rows RandomRows(int lines, int width, unsigned seed) {
  std::mt19937 rng(seed);
  Rows rows;
  for (int y = 0; y < lines; ++y) {
    Row row(static_cast<size_t>(RowBytesFor(width)));
    for (unsigned char& b : row) b = static_cast<unsigned char>(rng());
    if (width % 8) row.back() &= static_cast<unsigned char>(0xFF << (8 - width % 8));
    rows.push_back(row);
  }
  return rows;
}

inline Rows WhiteRows(int lines, int width = kFaxLinePixels) {
  return Rows(static_cast<size_t>(lines), Row(static_cast<size_t>(RowBytesFor(width)), 0));
}

// The rows as a fax page holds them: 1728 pixels, a wider row cut, a
// narrower one padded white.
inline Rows AsFaxRows(const Rows& rows) {
  Rows out;
  for (const Row& r : rows) {
    Row f(kFaxLineBytes, 0);
    std::copy_n(r.begin(), std::min(r.size(), f.size()), f.begin());
    out.push_back(f);
  }
  return out;
}

// Every row twice, as a standard page becomes a fine one.
inline Rows Doubled(const Rows& rows) {
  Rows out;
  for (const Row& r : rows) {
    out.push_back(r);
    out.push_back(r);
  }
  return out;
}

}  // namespace flipset::testfiles

#endif  // FAXGATE_TESTS_FLIPSET_PAGE_FILES_H_
