// Bitmap descriptor shared by the CFAX and PCX page modules.
//
// Rows are one bit per pixel, leftmost pixel in the most significant bit of
// the first byte; bit 1 = black, 0 = white. Row k starts at k x widthbytes.
#ifndef FAXGATE_FLIPSET_PIXMAP_H_
#define FAXGATE_FLIPSET_PIXMAP_H_

#include <cstddef>
#include <cstdint>
#include <span>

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

}  // namespace flipset

#endif  // FAXGATE_FLIPSET_PIXMAP_H_
