// Pages and remote folders for the line tests.
#ifndef FAXGATE_TESTS_BOARDS_LINE_LINE_TEST_SUPPORT_H_
#define FAXGATE_TESTS_BOARDS_LINE_LINE_TEST_SUPPORT_H_

#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "boards/pages/fax_page.h"

namespace faxgate::testing {

// A page of text-like ink: short runs of black in lines of "glyphs", a
// different pattern on every page, so a lost or swapped row shows.
inline boards::FaxPage TextLikePage(int seed, int rows, boards::Resolution resolution) {
  boards::FaxPage page = boards::FaxPage::White(boards::kFaxWidth, rows, resolution);
  const int pitch = resolution == boards::Resolution::kFine ? 32 : 16;
  uint32_t h = 2166136261u ^ static_cast<uint32_t>(seed);
  for (int y = 0; y < rows; ++y) {
    if (y % pitch >= pitch * 5 / 8 || y < pitch) continue;
    for (int glyph = 8; glyph < 120; ++glyph) {
      h = h * 16777619u ^ static_cast<uint32_t>(glyph * 131 + y / pitch);
      if (h % 5 == 0) continue;  // a blank between words
      const int x0 = glyph * 14 + static_cast<int>(h % 3);
      const int width = 2 + static_cast<int>((h >> 8) % 8);
      for (int x = x0; x < x0 + width && x < boards::kFaxWidth; ++x) {
        page.row(y)[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
      }
    }
  }
  return page;
}

// What a TIFF file holds, read with libtiff alone.
struct TiffPageInfo {
  uint16_t compression = 0;
  uint32_t width = 0;
  float y_resolution = 0;
  boards::FaxPage page;
};

inline std::vector<TiffPageInfo> ReadTiffPages(const std::string& path) {
  std::vector<TiffPageInfo> pages;
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (tiff == nullptr) return pages;
  do {
    TiffPageInfo info;
    uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &info.compression);
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &info.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &info.y_resolution);
    info.page = boards::FaxPage::White(static_cast<int>(info.width), static_cast<int>(height),
                                       info.y_resolution > 150 ? boards::Resolution::kFine
                                                               : boards::Resolution::kStandard);
    for (uint32_t y = 0; y < height; ++y) TIFFReadScanline(tiff, info.page.row(static_cast<int>(y)), y, 0);
    pages.push_back(std::move(info));
  } while (TIFFReadDirectory(tiff));
  TIFFClose(tiff);
  return pages;
}

// Rows that differ between two pages of the same size; -1 when the sizes differ.
inline int DifferentRows(const boards::FaxPage& a, const boards::FaxPage& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  int rows = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int i = 0; i < a.row_bytes(); ++i) {
      if (a.row(y)[i] != b.row(y)[i]) {
        ++rows;
        break;
      }
    }
  }
  return rows;
}

// Rows of received that line up with no row of sent. Each row is looked for
// near where it should be, since without ECM a damaged end of line can drop
// or add a row (and a damaged row may come as a copy of the one before).
inline int UnmatchedRows(const boards::FaxPage& received, const boards::FaxPage& sent) {
  constexpr int kWindow = 8;
  int unmatched = 0;
  int next = 0;
  for (int r = 0; r < received.height; ++r) {
    int found = -1;
    // Nearest first: next, next + 1, next - 1, ...
    for (int step = 0; step < 2 * kWindow && found < 0; ++step) {
      const int k = next + (step % 2 == 0 ? step / 2 : -(step + 1) / 2);
      if (k < 0 || k >= sent.height) continue;
      if (std::memcmp(received.row(r), sent.row(k), static_cast<size_t>(sent.row_bytes())) == 0) found = k;
    }
    if (found < 0) ++unmatched;
    next = found < 0 ? next + 1 : found + 1;
  }
  return unmatched;
}

}  // namespace faxgate::testing

#endif  // FAXGATE_TESTS_BOARDS_LINE_LINE_TEST_SUPPORT_H_
