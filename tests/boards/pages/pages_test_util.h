// Pages for the page maker's tests: patterns that exercise the coders,
// libtiff's own reading of a TIFF file, and pixel comparisons.
#ifndef FAXGATE_TESTS_BOARDS_PAGES_PAGES_TEST_UTIL_H_
#define FAXGATE_TESTS_BOARDS_PAGES_PAGES_TEST_UTIL_H_

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "boards/pages/fax_page.h"

namespace faxgate::boards::testing {

inline void SetPixel(FaxPage* p, int x, int y) {
  p->row(y)[x >> 3] = static_cast<unsigned char>(p->row(y)[x >> 3] | (0x80 >> (x & 7)));
}

// A page of blocks, lines and noise: runs of every length from 1 pixel to
// the whole row, black at both edges, isolated pixels.
inline FaxPage PatternPage(int width, int height, uint32_t seed, Resolution res = Resolution::kFine) {
  FaxPage p = FaxPage::White(width, height, res);
  uint32_t s = seed;
  auto next = [&s]() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  };
  for (int y = 0; y < height; ++y) {
    const int kind = y % 7;
    if (kind == 0) continue;  // white row
    if (kind == 1) {          // black row
      for (int x = 0; x < width; ++x) SetPixel(&p, x, y);
      continue;
    }
    if (kind == 2) {  // alternating pixels
      for (int x = y & 1; x < width; x += 2) SetPixel(&p, x, y);
      continue;
    }
    // Random runs, long and short.
    int x = 0;
    bool black = (next() & 1) != 0;
    while (x < width) {
      const int len = 1 + static_cast<int>(next() % (kind == 3 ? 4 : kind == 4 ? 100 : 2600));
      for (int k = 0; k < len && x < width; ++k, ++x)
        if (black) SetPixel(&p, x, y);
      black = !black;
    }
    if (kind == 6) SetPixel(&p, width - 1, y);
  }
  return p;
}

// Every page of a TIFF file as libtiff decodes it, 1 = black.
inline std::vector<FaxPage> LibtiffPages(const std::string& path) {
  std::vector<FaxPage> pages;
  TIFF* t = TIFFOpen(path.c_str(), "r");
  EXPECT_NE(t, nullptr) << path;
  if (!t) return pages;
  do {
    uint32_t w = 0, h = 0;
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    float yres = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres);
    FaxPage p = FaxPage::White(static_cast<int>(w), static_cast<int>(h),
                               yres > 150 ? Resolution::kFine : Resolution::kStandard);
    for (uint32_t y = 0; y < h; ++y) {
      EXPECT_GE(TIFFReadScanline(t, p.row(static_cast<int>(y)), y, 0), 0) << path << " row " << y;
      if (photometric == PHOTOMETRIC_MINISBLACK)
        for (int i = 0; i < p.row_bytes(); ++i) p.row(static_cast<int>(y))[i] ^= 0xFF;
    }
    pages.push_back(std::move(p));
  } while (TIFFReadDirectory(t));
  TIFFClose(t);
  return pages;
}

// The first row and column where two pages differ, or "" when they hold
// the same pixels (and have the same size).
inline std::string FirstDifference(const FaxPage& a, const FaxPage& b) {
  if (a.width != b.width || a.height != b.height)
    return "size " + std::to_string(a.width) + "x" + std::to_string(a.height) + " vs " +
           std::to_string(b.width) + "x" + std::to_string(b.height);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.pixel(x, y) != b.pixel(x, y))
        return "pixel " + std::to_string(x) + "," + std::to_string(y);
  return "";
}

// The image's pixels at the page's top left, white elsewhere.
inline std::string PlacedDifference(const FaxPage& page, const FaxPage& image) {
  if (page.width != kFaxWidth || page.height != image.height)
    return "page " + std::to_string(page.width) + "x" + std::to_string(page.height) + " for image " +
           std::to_string(image.width) + "x" + std::to_string(image.height);
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < kFaxWidth; ++x) {
      const bool want = x < image.width && image.pixel(x, y);
      if (page.pixel(x, y) != want) return "pixel " + std::to_string(x) + "," + std::to_string(y);
    }
  return "";
}

// Black pixels in a rectangle of a page.
inline int Ink(const FaxPage& p, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(y1, p.height); ++y)
    for (int x = std::max(0, x0); x < std::min(x1, p.width); ++x) n += p.pixel(x, y);
  return n;
}

}  // namespace faxgate::boards::testing

#endif  // FAXGATE_TESTS_BOARDS_PAGES_PAGES_TEST_UTIL_H_
