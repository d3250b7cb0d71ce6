// Bitmap descriptor shared by the CFAX and PCX page modules.
//
// Rows are one bit per pixel, leftmost pixel in the most significant bit of
// the first byte; bit 1 = black, 0 = white. Row k starts at k x widthbytes.
#ifndef FAXGATE_FLIPSET_PIXMAP_H_
#define FAXGATE_FLIPSET_PIXMAP_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// On x86-64 with GCC, a line codec whose run scans count leading zeros has
// a second build for processors with the 2015 instruction set, taken when
// the processor has it; the output is the same either way.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define FLIPSET_NEWER_X86_BUILD 1
#else
#define FLIPSET_NEWER_X86_BUILD 0
#endif

namespace flipset {

// Pixels of a fax line and bytes of its row.
inline constexpr int kFaxLinePixels = 1728;
inline constexpr int kFaxLineBytes = kFaxLinePixels / 8;

struct pixmap {
  int width = 0;         // pixels per row
  int height = 0;        // rows held in bitmap
  int widthbytes = 0;    // bytes per row, (bitsperpixel x width + 7) / 8
  uint8_t bitsperpixel = 0;
  uint8_t planes = 0;
  std::span<unsigned char> bitmap;  // owned by the caller

  // Rows that really fit in bitmap: no reader or writer goes past it, even
  // when height and widthbytes claim more.
  int RowsThatFit() const {
    if (widthbytes <= 0 || height <= 0) return 0;
    size_t fit = bitmap.size() / static_cast<size_t>(widthbytes);
    return fit < static_cast<size_t>(height) ? static_cast<int>(fit) : height;
  }
  std::span<unsigned char> Row(int k) const {
    return bitmap.subspan(static_cast<size_t>(k) * static_cast<size_t>(widthbytes),
                          static_cast<size_t>(widthbytes));
  }
};

// Bytes per row for a width.
inline int RowBytes(int bitsperpixel, int width) {
  long long bytes = (static_cast<long long>(bitsperpixel) * width + 7) / 8;
  return bytes > 0 ? static_cast<int>(bytes) : 0;
}

// True when every byte of the row is 0, all white: 32 bytes a step, up to
// the first step that has a black pixel.
inline bool RowIsWhite(const unsigned char* row, size_t nbytes) {
  size_t i = 0;
  for (; i + 32 <= nbytes; i += 32) {
    uint64_t w[4];
    std::memcpy(w, row + i, sizeof w);
    if ((w[0] | w[1] | w[2] | w[3]) != 0) return false;
  }
  for (; i + 8 <= nbytes; i += 8) {
    uint64_t w;
    std::memcpy(&w, row + i, sizeof w);
    if (w != 0) return false;
  }
  for (; i < nbytes; ++i)
    if (row[i] != 0) return false;
  return true;
}

}  // namespace flipset

#endif  // FAXGATE_FLIPSET_PIXMAP_H_
